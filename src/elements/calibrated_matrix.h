// Impedance-matrix assembly of the calibrated model at one frequency: the
// equivalent uniform elements of TaperEquiv as sinusoidal elements of their
// own calibrated lengths (elements/calibration.h), every impedance referred
// to the centre currents (elements/sinusoidal_impedance.h), the self
// resistances and the mutual impedances scaled by their calibration factors.
//
// The drive is the specified model's: the same PhaseLen, and element 2
// carries the same line reactance TransZo tan(PhaseLen), so that the current
// solver and the feed impedance of the specified model serve this matrix as
// they stand. Each entry is computed in double and rounded to float where it
// is stored into Z; the radiation resistances are kept in double.
#ifndef QYX_ELEMENTS_CALIBRATED_MATRIX_H_
#define QYX_ELEMENTS_CALIBRATED_MATRIX_H_

#include <array>

#include "model/model.h"

namespace qyx {

// What the far field of a calibrated point needs beside the currents.
struct CalibratedElements {
  // Half-length of each element of the model, wavelengths, calibrated.
  std::array<double, kMaxElements> h{};
  // The unscaled resistances Re Z(i, j) referred to the centre currents,
  // row i - 1, column j - 1: the power the currents radiate is
  // 1/2 Re(I^H R I), the far fields' cross-powers integrated over the sphere.
  std::array<std::array<double, kMaxElements>, kMaxElements> R{};
};

void FillCalibratedZMatrix(ImpedanceMatrix& Z, const ElementVec& EqLen, const ElementVec& ElPos,
                           float StdDia, float Freq, int Numel, float TransZo, float& PhaseLen,
                           CalibratedElements& elements);

}  // namespace qyx

#endif  // QYX_ELEMENTS_CALIBRATED_MATRIX_H_
