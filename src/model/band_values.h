// The values the dialogue derives from the band edges and the spacings: the
// sweep step, the geometric centre of the band, the wavelength there and the
// boom length. Each is stored in single precision.
#ifndef QYX_MODEL_BAND_VALUES_H_
#define QYX_MODEL_BAND_VALUES_H_

#include "model/model.h"

namespace qyx {

struct BandValues {
  float FreqStep = 0;  // MHz, (FreqHigh - FreqLow) / 18
  float FreqMid = 0;   // MHz, sqrt(FreqHigh * FreqLow)
  float WaveLen = 0;   // inches, at FreqMid
};

BandValues DeriveBandValues(float FreqLow, float FreqHigh);

// Sum of ElSpace(1..Numel) / 12, the partial sums in single precision.
float BoomFtOf(const YagiDesign& design);

}  // namespace qyx

#endif  // QYX_MODEL_BAND_VALUES_H_
