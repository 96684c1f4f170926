#include "construction/cut_step.h"

#include <cmath>

#include "chars/number_chars.h"
#include "construction/builder_lengths.h"
#include "design/length_units.h"
#include "io/float_text.h"
#include "io/shown_text.h"

namespace qyx {
namespace {

// A plain positive decimal, digits with at most one point.
std::optional<double> PlainNumber(std::string_view text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.') ++points;
    else if (c >= '0' && c <= '9') ++digits;
    else return std::nullopt;
  }
  if (points > 1 || digits == 0) return std::nullopt;
  double value = 0;
  const auto [end, ec] = FromChars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

CutStep DefaultCutStep(const LengthUnit& unit) {
  if (unit.key == "in" || unit.key == "ft") return {1.0 / 32, "1/32 in"};
  return {0.5 / 25.4, "0.5 mm"};
}

std::optional<CutStep> ParseCutStep(std::string_view text, const LengthUnit& bare) {
  if (text == "none") return CutStep{};
  std::string_view rest = text;
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  // The unit's name after the figure: the longest that ends the text.
  const LengthUnit* unit = &bare;
  std::size_t matched = 0;
  for (const LengthUnit& u : LengthUnits()) {
    if (u.key.size() > matched && rest.size() > u.key.size() && rest.ends_with(u.key)) {
      unit = &u;
      matched = u.key.size();
    }
  }
  std::string_view figure = rest.substr(0, rest.size() - matched);
  while (!figure.empty() && figure.back() == ' ') figure.remove_suffix(1);
  // A whole figure, or a fraction of two: "1/16".
  const std::size_t slash = figure.find('/');
  const std::optional<double> top = PlainNumber(figure.substr(0, slash));
  const std::optional<double> bottom =
      slash == std::string_view::npos ? std::optional<double>(1) : PlainNumber(figure.substr(slash + 1));
  if (!top || !bottom || !(*bottom > 0)) return std::nullopt;
  // The unit's size through the program's own reading of lengths.
  const std::optional<double> one = ParseLength("1" + std::string(unit->key), bare);
  if (!one) return std::nullopt;
  const double inches = *top / *bottom * *one;
  if (!(inches > 0) || !std::isfinite(inches) || inches > kCoarsestCutStep) return std::nullopt;
  return CutStep{inches, std::string(figure) + " " + std::string(unit->key)};
}

std::string CutStepFault(std::string_view text) {
  return "'" + ShownText(std::string(text)) +
         "' is not a cut step: give a length above 0 and at most 100 mm with its unit (\"0.5mm\", "
         "\"1/16in\"; a bare number in the design's unit), or \"none\"";
}

std::string CutLengthText(double inches, const CutStep& step, const LengthUnit& unit) {
  if (!(step.inches > 0)) return BuilderLengthText(inches, unit);
  // The decimal the designer wrote (or the sum's shortest), as the sheet's
  // other figures are taken, so that 6.25 mm is half of 12.5 steps.
  const float stored = static_cast<float>(inches * unit.per_inch);
  if (!std::isfinite(stored)) return BuilderLengthText(inches, unit);
  const double value = ShortestFloatValue(stored);
  const double size = step.inches * unit.per_inch;
  const double steps = value / size;
  // Half away from zero, a half that the step's own decimal misses by a
  // rounding of its double taken as a half.
  double whole = std::floor(std::fabs(steps));
  if (std::fabs(steps) - whole >= 0.5 - 1e-9) whole += 1;
  const double rounded = std::copysign(whole * size, steps);
  // The builder's decimals, or more where the step is finer than their last
  // digit (0.01 mm), so that every step reads apart from the next.
  int decimals = BuilderDecimals(unit);
  while (decimals < 6 && std::pow(10.0, -decimals) > size * (1 + 1e-9)) ++decimals;
  if (whole == 0) return RoundedDecimal("0", decimals);
  const std::string text =
      RoundedDecimal(ShortestFloatText(static_cast<float>(rounded)), decimals);
  return text.empty() ? FixedText(rounded, decimals) : text;
}

std::string FittedCutLength(double inches, const CutStep& step, const LengthUnit& unit,
                            std::size_t room) {
  const std::string text = CutLengthText(inches, step, unit);
  if (text.size() <= room) return text;
  const std::size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  double value = 0;
  FromChars(text.data(), text.data() + text.size(), value);
  return FittedFigure(value, decimals, room);
}

}  // namespace qyx
