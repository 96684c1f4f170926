// One sweep point of the calibrated model ("calibrated to NEC-2"): the
// tapered elements reduced to uniform ones by TaperEquiv as in the specified
// model, the matrix of elements/calibrated_matrix.h, the currents by the
// specified model's solver and drive, and the far field of sinusoidal
// elements of their own lengths:
//
// - each element's field is its centre current times
//   (cos(kh cos t) - cos kh) / (sin t sin kh), t the angle from its axis,
//   which along the boom is tan(kh / 2);
// - the forward gain is 60 |sum of w_i e^(jk x_i)|^2 / P, w_i the centre
//   current times tan(kh_i / 2), P = 1/2 Re(I^H R I) the power radiated,
//   the pattern integrated over the sphere in closed form (the scaled matrix
//   no longer makes the input power equal it);
// - the front-to-back ratio is that of the two directions exactly along the
//   boom, as nec2c's theta 90, phi 0 and 180;
// - the H-plane pattern (square to the elements) and the E-plane pattern
//   (the plane of the elements and the boom, each element with its own
//   pattern) at the 180 angle steps of (k - 0.5) degrees, as the specified
//   model's, so that every figure read off them is read alike.
//
// The point writes ElectricalModel, Z with the currents in column N + 1, and
// in CommonArea GainDb, FbDb, HPlane and EPlane; FieldRe and FieldIm, the
// specified model's per-element contributions, are left as they were.
#ifndef QYX_ARRAY_CALIBRATED_POINT_H_
#define QYX_ARRAY_CALIBRATED_POINT_H_

#include "elements/calibrated_matrix.h"
#include "model/model.h"

namespace qyx {

// False where an element current came out exactly zero: GainDb = FbDb = 0
// and the patterns keep the previous point's values, as in the specified
// model.
bool RunCalibratedPoint(const YagiDesign& design, float Freq, ElectricalModel& model,
                        ImpedanceMatrix& Z, CommonArea& common, CalibratedElements& elements);

// The far field of solved currents (column N + 1 of Z).
bool CalibratedFarField(const ImpedanceMatrix& Z, const ElementVec& ElPos, int N,
                        const CalibratedElements& elements, CommonArea& common);

}  // namespace qyx

#endif  // QYX_ARRAY_CALIBRATED_POINT_H_
