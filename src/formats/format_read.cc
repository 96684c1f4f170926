#include "formats/format_read.h"

#include <cmath>
#include <limits>

#include "formats/decimal_number.h"
#include "model/band_values.h"
#include "model/design_limits.h"

namespace qyx {

namespace {

constexpr const char* kMostFrequencyText =
    " must be at most 1.8446743e19 MHz, the most whose band centre single precision holds";

}  // namespace

bool FormatReader::Fail(int line, const std::string& message) {
  if (read_.error.empty()) read_.error = "line " + std::to_string(line) + ": " + message;
  return false;
}

void FormatReader::Warn(int line, const std::string& message) {
  read_.warnings.push_back("line " + std::to_string(line) + ": " + message);
}

void FormatReader::FinishDesign(const FormatOptions& options, Band own) {
  const Band band = options.band ? *options.band : own;
  read_.design.FreqLow = band.low;
  read_.design.FreqHigh = band.high;
  const LimitViolation v = CheckDesignLimits(read_.design);
  if (!v.ok()) {
    const bool frequency = v.field == DesignField::kFreqLow || v.field == DesignField::kFreqHigh;
    const bool overflow = std::isinf(band.low) || std::isinf(band.high);
    read_.error = !frequency ? "a measure of element " + std::to_string(v.element) +
                                   " is too small to be stored"
                  : overflow ? FrequencyLimitText(INFINITY, "the band's frequencies")
                             : std::string("the band's frequencies must be above 0 MHz");
    return;
  }
  // A band whose centre the model cannot compute (a band asked for, or a
  // note of one in the file).
  for (const float edge : {band.low, band.high}) {
    if (const std::string why = FrequencyLimitText(edge, "the band's frequencies"); !why.empty()) {
      read_.error = why;
      return;
    }
  }
  // Two elements the model places together, at some sweep frequency, would
  // meet at distance zero: a band of vanishing frequencies shrinks every
  // spacing in wavelengths to nothing.
  if (int first = 0, second = 0; ElementsAtOnePlace(read_.design, first, second)) {
    read_.error = AtOnePlaceText(first, second);
  }
}

std::string WholeNumberRangeText() { return "from -1000000000 to 1000000000"; }

std::string FrequencyLimitText(double mhz, const std::string& what) {
  const float stored = static_cast<float>(mhz);
  // The band's centre is the square root of the product of its edges, in
  // single precision: the square of the largest frequency must be a float.
  const float square = stored * stored;
  if (!std::isfinite(mhz) || !std::isfinite(square)) return what + kMostFrequencyText;
  if (stored == 0) return what + " must be at least 1.4e-45 MHz, the least a frequency is stored as";
  return {};
}

Band BandAround(double mhz) {
  return {static_cast<float>(mhz * (1 - kDefaultBandShare / 2)),
          static_cast<float>(mhz * (1 + kDefaultBandShare / 2))};
}

std::optional<Band> BandOf(double low, double high) {
  constexpr double kMost = std::numeric_limits<float>::max();
  const Band band{static_cast<float>(low), static_cast<float>(high)};
  // The floats are compared again because rounding can merge two doubles: 145 and 145.000001 both
  // become 145 and give no band.
  if (!(low > 0) || !(high > low) || high > kMost || !(band.low > 0) || !(band.high > band.low)) {
    return std::nullopt;
  }
  return band;
}

std::optional<Band> ParseBand(std::string_view text, std::string& why) {
  // Splits at the first comma, so in "144,146,148" the second part is "146,148", which is no plain
  // number.
  const std::size_t comma = text.find(',');
  std::optional<double> low, high;
  if (comma != std::string_view::npos) {
    low = ParseDecimal(text.substr(0, comma));
    high = ParseDecimal(text.substr(comma + 1));
  }
  if (!low || !high) {
    why = "must be two numbers of MHz, LOW,HIGH";
    return std::nullopt;
  }
  const std::optional<Band> band = BandOf(*low, *high);
  if (!band) why = "must be LOW,HIGH with 0 < LOW < HIGH (MHz)";
  return band;
}

}  // namespace qyx
