// Writes the fixed excitation into column N + 1 of the impedance matrix and
// reduces the augmented matrix in place by complex Gauss-Jordan elimination;
// afterwards column N + 1 holds the element currents.
#ifndef QYX_ARRAY_CURRENT_SOLVER_H_
#define QYX_ARRAY_CURRENT_SOLVER_H_

#include "model/model.h"

namespace qyx {

void SolveCurrents(ImpedanceMatrix& Z, int N, float L);

// The same reduction with the drive of a single-fed design: kDriveVolts on
// element `Driven` (1..N), every other element parasitic, no phasing line.
// Only rows 1..N of column N + 1 are written.
void SolveCurrentsSingle(ImpedanceMatrix& Z, int N, int Driven);

}  // namespace qyx

#endif  // QYX_ARRAY_CURRENT_SOLVER_H_
