// Far field of one sweep point: per-element contributions at the 180 angle
// steps, the forward gain over isotropic, the E- and H-plane power patterns
// and the front-to-back ratio.
#ifndef QYX_ARRAY_FAR_FIELD_H_
#define QYX_ARRAY_FAR_FIELD_H_

#include "model/model.h"

namespace qyx {

// Decibels per decade of a power ratio: dB = 10 log10(ratio).
inline constexpr double kDbPerDecade = 10.0;

// Writes FieldRe, FieldIm and GainDb. An element current that is exactly zero
// marks the point as failed: only GainDb = FbDb = 0 are written.
void ComputeGain(const ImpedanceMatrix& Z, const ElementVec& ElPos,
                 int N, CommonArea& common);

// The mark ComputeGain leaves on a failed point: GainDb and FbDb both 0.
// Read before ComputePattern, which writes FbDb on every other point.
bool PointFailed(const CommonArea& common);

// Writes HPlane, EPlane and FbDb; does nothing on a failed point.
void ComputePattern(int N, CommonArea& common);

// ComputeGain and then, unless PointFailed, ComputePattern, the field sums
// formed once for both: the same records. False where the point failed.
bool ComputeFarField(const ImpedanceMatrix& Z, const ElementVec& ElPos, int N,
                     CommonArea& common);

// The level in dB of `power` relative to the forward power `forward`:
// -10 log10(forward / power), the quotient rounded to float first.
float RelativeLevel(float forward, float power);

}  // namespace qyx

#endif  // QYX_ARRAY_FAR_FIELD_H_
