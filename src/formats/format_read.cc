#include "formats/format_read.h"

#include <cmath>
#include <limits>

#include "formats/decimal_number.h"

namespace qyx {

Band BandAround(double mhz) {
  return {static_cast<float>(mhz * (1 - kDefaultBandShare / 2)),
          static_cast<float>(mhz * (1 + kDefaultBandShare / 2))};
}

std::optional<Band> ParseBand(std::string_view text, std::string& why) {
  const std::size_t comma = text.find(',');
  std::optional<double> low, high;
  if (comma != std::string_view::npos) {
    low = ParseDecimal(text.substr(0, comma));
    high = ParseDecimal(text.substr(comma + 1));
  }
  constexpr double kMost = std::numeric_limits<float>::max();
  if (!low || !high) {
    why = "must be two numbers of MHz, LOW,HIGH";
    return std::nullopt;
  }
  if (!(*low > 0) || !(*high > *low) || *high > kMost ||
      !(static_cast<float>(*high) > static_cast<float>(*low))) {
    why = "must be LOW,HIGH with 0 < LOW < HIGH (MHz)";
    return std::nullopt;
  }
  return Band{static_cast<float>(*low), static_cast<float>(*high)};
}

}  // namespace qyx
