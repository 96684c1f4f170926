// Writes the fixed excitation into column N + 1 of the impedance matrix and
// reduces the augmented matrix in place by complex Gauss-Jordan elimination;
// afterwards column N + 1 holds the element currents.
#ifndef QYX_ARRAY_CURRENT_SOLVER_H_
#define QYX_ARRAY_CURRENT_SOLVER_H_

#include <array>

#include "model/model.h"

namespace qyx {

void SolveCurrents(ImpedanceMatrix& Z, int N, float L);

// The most matrices one call below reduces side by side.
inline constexpr int kMaxLanes = 8;

// The matrices of SolveCurrentsAcross packed lane by lane, its workspace.
struct PackedMatrices {
  std::array<float, kMaxElements * (kMaxElements + 1) * kMaxLanes> re;
  std::array<float, kMaxElements * (kMaxElements + 1) * kMaxLanes> im;
};

// SolveCurrents(*Z[j], N, L[j]) for j < count <= kMaxLanes: the matrices of
// one design at several frequencies, reduced side by side, one double lane
// per matrix, where the processor has lanes (elements/lane_paths.h). Every
// float ends as the separate calls leave it; a matrix that needs a pivot off
// the diagonal finishes on the scalar path from that step on.
void SolveCurrentsAcross(ImpedanceMatrix* const Z[], int count, int N, const float L[],
                         PackedMatrices& work);

// The same reduction with the drive of a single-fed design: kDriveVolts on
// element `Driven` (1..N), every other element parasitic, no phasing line.
// Only rows 1..N of column N + 1 are written.
void SolveCurrentsSingle(ImpedanceMatrix& Z, int N, int Driven);

// SolveCurrentsSingle(*Z[j], N, Driven) for j < count, as SolveCurrentsAcross.
void SolveCurrentsSingleAcross(ImpedanceMatrix* const Z[], int count, int N, int Driven,
                               PackedMatrices& work);

}  // namespace qyx

#endif  // QYX_ARRAY_CURRENT_SOLVER_H_
