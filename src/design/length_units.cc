#include "design/length_units.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chars/number_chars.h"

namespace qyx {
namespace {

// Inches() and Feet() pick their entries by position, 0 and 4, so a reordering here must change
// them too.
constexpr std::array<LengthUnit, 5> kUnits{{
    {"in", "inches", 1.0},
    {"mm", "millimetres", 25.4},
    {"cm", "centimetres", 2.54},
    {"m", "metres", 0.0254},
    {"ft", "feet", 1.0 / 12.0},
}};

// Compares representations, not values: 0.0 and -0.0 differ here though == calls them equal.
bool SameBits(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

std::optional<double> Parsed(std::string_view text) {
  double value = 0;
  const auto [end, ec] = FromChars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so trailing characters give nothing, as do infinities
  // and NaN.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string ShortestFloatText(float value) {
  std::array<char, 64> buffer;
  const std::to_chars_result shortest =
      ToChars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), shortest.ptr);
  const std::optional<double> back = Parsed(text);
  // Narrowing the reread double can land on a neighbouring float. The double's own text avoids
  // this, since widening a float is exact.
  if (!back || !SameBits(static_cast<float>(*back), value)) {
    const std::to_chars_result wide =
        ToChars(buffer.data(), buffer.data() + buffer.size(), double{value});
    text.assign(buffer.data(), wide.ptr);
  }
  return text;
}

std::span<const LengthUnit> LengthUnits() { return kUnits; }
const LengthUnit& Inches() { return kUnits[0]; }
const LengthUnit& Feet() { return kUnits[4]; }

const LengthUnit* LengthUnitNamed(std::string_view key) {
  for (const LengthUnit& u : kUnits) {
    if (u.key == key) return &u;
  }
  return nullptr;
}

float InchesFrom(double value, const LengthUnit& unit) {
  return static_cast<float>(value / unit.per_inch);
}

double InUnit(float inches, const LengthUnit& unit) { return double{inches} * unit.per_inch; }

std::string LengthText(float inches, const LengthUnit& unit) {
  if (unit.per_inch == 1.0) return ShortestFloatText(inches);
  const double value = InUnit(inches, unit);
  std::array<char, 400> buffer;
  // The fewest decimals that read back; a value too small or too large for
  // plain decimals takes the double's shortest text.
  for (int decimals = 0; decimals <= 12; ++decimals) {
    // For 7.9 mm, no decimals gives "8", which divides back to another float; one decimal gives
    // "7.9", which matches and is returned.
    const std::to_chars_result r =
        ToCharsFixed(buffer.data(), buffer.data() + buffer.size(), value, decimals);
    if (r.ec != std::errc()) break;
    const std::string text(buffer.data(), r.ptr);
    const std::optional<double> back = Parsed(text);
    if (back && SameBits(InchesFrom(*back, unit), inches)) return text;
  }
  const std::to_chars_result r = ToChars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), r.ptr);
}

double ShortestFloatValue(float value) {
  return Parsed(ShortestFloatText(value)).value_or(double{value});
}

double LengthValue(float inches, const LengthUnit& unit) {
  return Parsed(LengthText(inches, unit)).value_or(InUnit(inches, unit));
}

double LengthSum(std::span<const float> inches, const LengthUnit& unit) {
  double sum = 0;
  for (const float length : inches) sum += LengthValue(length, unit);
  return ShortestFloatValue(static_cast<float>(sum));
}

double BoomLength(const YagiDesign& design, const LengthUnit& unit) {
  std::vector<float> spacings;
  for (int i = 1; i < design.Numel; ++i) spacings.push_back(design.ElSpace(i));
  return LengthSum(spacings, unit);
}

int BuilderDecimals(const LengthUnit& unit) {
  if (unit.key == "mm") return 1;
  if (unit.key == "cm") return 2;
  if (unit.key == "in") return 3;
  return 4;  // m, ft
}

std::string ShownLength(double inches, const LengthUnit& unit) {
  const int decimals = unit.key == "mm" ? 0 : unit.key == "m" ? 2 : 1;
  // The largest double has 309 digits before its point, so 400 characters leave room for sign and
  // decimals.
  std::array<char, 400> buffer;
  const std::to_chars_result r =
      ToCharsFixed(buffer.data(), buffer.data() + buffer.size(), inches * unit.per_inch,
                   decimals);
  return std::string(buffer.data(), r.ptr) + " " + std::string(unit.key);
}

std::optional<double> ParseLength(std::string_view text, const LengthUnit& bare) {
  const LengthUnit* unit = &bare;
  std::string_view number = text;
  // The longest unit name that ends the text ("mm" before "m").
  std::size_t matched = 0;
  for (const LengthUnit& u : kUnits) {
    // The text must be longer than the key, leaving at least one character for the number.
    if (u.key.size() > matched && text.size() > u.key.size() && text.ends_with(u.key)) {
      unit = &u;
      matched = u.key.size();
    }
  }
  // With no unit matched this is the whole text, measured in `bare`. Spaces before the unit are
  // dropped: "2 m" leaves "2", about 78.74 inches.
  number = text.substr(0, text.size() - matched);
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
  const std::optional<double> value = Parsed(number);
  if (!value) return std::nullopt;
  const double inches = *value / unit->per_inch;
  // A finite number can still overflow in the division, as 1e307 m does. Zero and negative lengths
  // pass.
  if (!std::isfinite(inches)) return std::nullopt;
  return inches;
}

}  // namespace qyx
