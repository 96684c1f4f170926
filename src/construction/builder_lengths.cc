/*
 * Turns lengths held in inches into text in the design's unit, and figures into text that fits a
 * column. BuilderLengthText converts the value, narrows it to a float and has RoundedDecimal round
 * its digits as text; an empty result from that sends it to FixedText instead. BuilderLength adds
 * the unit's key, and FittedBuilderLength hands a text that is too wide to FittedFigure, which
 * starts again from the double.
 */
#include "construction/builder_lengths.h"

#include <cmath>

#include "io/float_text.h"

namespace qyx {

std::string RoundedDecimal(const std::string& decimal, int decimals) {
  std::string text = decimal;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  const std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  auto digits = [](const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) || decimals < 0) return {};
  // The resize below cuts the deciding digit off, so it is read first. It alone settles the
  // rounding: 6.35 to one place looks at the 5 and goes up, 6.349 looks at the 4 and does not.
  const bool up = fraction.size() > static_cast<std::size_t>(decimals) &&
                  fraction[static_cast<std::size_t>(decimals)] >= '5';
  fraction.resize(static_cast<std::size_t>(decimals), '0');
  // The kept digits as one number, carried from the last one on rounding up.
  std::string kept = whole + fraction;
  if (up) {
    // 99.96 to one place keeps 999, which the carry turns into 000 with i at 0. The 1 put in front
    // makes 1000, and counting the whole digits back from the right end gives 100.0.
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) kept.insert(0, "1");
    else ++kept[i - 1];
  }
  const std::size_t whole_digits = kept.size() - static_cast<std::size_t>(decimals);
  std::string out = kept.substr(0, whole_digits);
  if (decimals > 0) out += "." + kept.substr(whole_digits);
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  return (negative && !zero ? "-" : "") + out;
}

std::string BuilderLengthText(double inches, const LengthUnit& unit) {
  const int decimals = BuilderDecimals(unit);
  const double value = inches * unit.per_inch;
  const float stored = static_cast<float>(value);
  if (std::isfinite(stored)) {
    const std::string rounded = RoundedDecimal(ShortestFloatText(stored), decimals);
    if (!rounded.empty()) return rounded;
  }
  // Too small or too large for plain digits: the double's own rounding.
  return FixedText(value, decimals);
}

std::string BuilderLength(double inches, const LengthUnit& unit) {
  return BuilderLengthText(inches, unit) + " " + std::string(unit.key);
}

std::string FittedFigure(double value, int decimals, std::size_t room) {
  std::string text = FixedText(value, decimals);
  if (text.size() <= room) return text;
  // Too wide for its column: the most digits of the exponent form that fit
  // ("1.18e+08"), the mantissa rounded as the fixed form rounds.
  if (std::isfinite(value) && value != 0) {
    // In 8 characters 117800000 ends at precision 2, as 1.18e+08. The exponent is worked afresh on
    // each pass because the step for a mantissa of 10 raises it.
    for (int precision = 6; precision >= 0; --precision) {
      int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
      std::string mantissa = FixedText(value / std::pow(10.0, exponent), precision);
      // 9.996 to two places is 10.00: one more in the exponent.
      if (mantissa.find("10") == (mantissa[0] == '-' ? 1u : 0u)) {
        ++exponent;
        mantissa = FixedText(value / std::pow(10.0, exponent), precision);
      }
      const int magnitude = std::abs(exponent);
      text = mantissa + (exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") +
             std::to_string(magnitude);
      if (text.size() <= room) return text;
    }
  }
  // Zero and values that are not finite skip the exponent form and end here too when their fixed
  // text is too wide.
  return std::string(room, '*');
}

std::string FittedBuilderLength(double inches, const LengthUnit& unit, std::size_t room) {
  const std::string text = BuilderLengthText(inches, unit);
  if (text.size() <= room) return text;
  return FittedFigure(inches * unit.per_inch, BuilderDecimals(unit), room);
}

}  // namespace qyx
