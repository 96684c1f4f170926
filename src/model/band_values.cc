#include "model/band_values.h"

#include <cmath>

namespace qyx {

BandValues DeriveBandValues(float FreqLow, float FreqHigh) {
  BandValues band;
  band.FreqStep = static_cast<float>((static_cast<double>(FreqHigh) - FreqLow) / 18.0);
  // The centre is the geometric mean; the product is stored before the root.
  const float p = static_cast<float>(static_cast<double>(FreqHigh) * FreqLow);
  band.FreqMid = static_cast<float>(std::sqrt(static_cast<double>(p)));
  band.WaveLen = static_cast<float>(static_cast<double>(kInchesPerWavelength) / band.FreqMid);
  return band;
}

float BoomFtOf(const YagiDesign& design) {
  float s = 0;
  for (int i = 1; i <= design.Numel; ++i) s = s + design.ElSpace(i);
  return static_cast<float>(static_cast<double>(s) / 12.0);
}

}  // namespace qyx
