// Induced-EMF mutual impedance R + jX of two parallel, side-by-side,
// centre-fed half-wave elements d wavelengths apart (eta / 4 pi = 30 ohms).
#ifndef QYX_ELEMENTS_MUTUAL_IMPEDANCE_H_
#define QYX_ELEMENTS_MUTUAL_IMPEDANCE_H_

#include "model/model.h"

namespace qyx {

// The three integral arguments 2 pi d and 2 pi (sqrt(d^2 + 1/4) +- 1/2) that
// MutualR leaves for MutualX. Ci may have replaced u0 or u2 by 0.0001. The
// area is owned by the caller (one per sweep) rather than being static, so
// that sweeps of different designs can run side by side.
struct MutualArgs {
  float u0 = 0;
  float u1 = 0;
  float u2 = 0;
};

float MutualR(float d, MutualArgs& args);

// Works on the arguments MutualR left; d is accepted but not used.
float MutualX(float d, MutualArgs& args);

// MutualR(d) followed by MutualX(d), as one call: R + jX with the bits of the
// two routines, and the same arguments left in `args`. Each of the three
// integral arguments yields its Si and Ci from one evaluation.
Complex MutualZ(float d, MutualArgs& args);

// The most spacings one MutualZAcross call takes: every pair of the largest
// design.
inline constexpr int kMutualAcrossMost = kMaxElements * (kMaxElements - 1) / 2;

// What MutualZ gives for one spacing and the arguments it leaves; plain
// floats, for arrays written before they are read.
struct MutualResult {
  float R;
  float X;
  float u0;
  float u1;
  float u2;
};

// MutualZ(d[m], ...) for m < n <= kMutualAcrossMost into out[m], bit for bit,
// the rational branch of the integrals taken across lanes where the
// processor has them (elements/lane_paths.h).
void MutualZAcross(const float d[], int n, MutualResult out[]);

}  // namespace qyx

#endif  // QYX_ELEMENTS_MUTUAL_IMPEDANCE_H_
