// The values the dialogue derives from the band edges and the spacings: the
// sweep step, the geometric centre of the band, the wavelength there and the
// boom length. Each is stored in single precision.
#ifndef QYX_MODEL_BAND_VALUES_H_
#define QYX_MODEL_BAND_VALUES_H_

#include <string>

#include "model/model.h"

namespace qyx {

struct BandValues {
  float FreqStep = 0;  // MHz, (FreqHigh - FreqLow) / 18
  float FreqMid = 0;   // MHz, sqrt(FreqHigh * FreqLow)
  float WaveLen = 0;   // inches, at FreqMid
};

BandValues DeriveBandValues(float FreqLow, float FreqHigh);

// The frequency of every sweep point: FreqLow, then FreqStep added once per
// point in single precision (never recomputed from the point number).
using SweepFrequencies = Vec<float, 1, kSweepPoints>;
SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep);

// Sum of ElSpace(1..Numel) / 12, the partial sums in single precision.
float BoomFtOf(const YagiDesign& design);

// The places of the elements along the boom at f MHz, in wavelengths, as the
// model takes them: element 1 at 0, each next one the last plus its spacing
// over the wavelength, every sum in single precision.
void PlaceElements(int Numel, const ElementVec& ElSpace, float f, ElementVec& ElPos);

// Two elements that the model puts at one place on the boom at some sweep
// frequency (where their mutual impedance has no value), however far apart
// the spacings put them in exact arithmetic: the later one's number in
// `second` and the earlier one's in `first`; false when there are none.
bool ElementsAtOnePlace(const YagiDesign& design, int& first, int& second);
// The refusal of such a design, as every reader words it.
std::string AtOnePlaceText(int first, int second);

}  // namespace qyx

#endif  // QYX_MODEL_BAND_VALUES_H_
