// Fills the N x N self- and mutual-impedance block of the array at one
// frequency, with the phasing-line reactance added to element 2, and the
// electrical length of the phasing line.
#ifndef QYX_ELEMENTS_IMPEDANCE_MATRIX_H_
#define QYX_ELEMENTS_IMPEDANCE_MATRIX_H_

#include "model/model.h"
#include "elements/mutual_impedance.h"

namespace qyx {

void FillZMatrix(ImpedanceMatrix& Z, const ElementVec& EqLen,
                 const ElementVec& ElPos, float StdDia,
                 float Freq, int Numel, float TransZo,
                 float& PhaseLen, MutualArgs& mutual);

}  // namespace qyx

#endif  // QYX_ELEMENTS_IMPEDANCE_MATRIX_H_
