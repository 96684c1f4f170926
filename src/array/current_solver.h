// Writes the fixed excitation into column N + 1 of the impedance matrix and
// reduces the augmented matrix in place by complex Gauss-Jordan elimination;
// afterwards column N + 1 holds the element currents.
#ifndef QYX_ARRAY_CURRENT_SOLVER_H_
#define QYX_ARRAY_CURRENT_SOLVER_H_

#include "model/model.h"

namespace qyx {

void SolveCurrents(ImpedanceMatrix& Z, int N, float L);

}  // namespace qyx

#endif  // QYX_ARRAY_CURRENT_SOLVER_H_
