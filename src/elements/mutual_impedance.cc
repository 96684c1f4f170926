// Induced-EMF mutual impedance of two parallel, side-by-side, centre-fed
// half-wave elements whose centres lie d wavelengths apart:
//   R = 30 (2 Ci(u0) - Ci(u1) - Ci(u2)),   X = -30 (2 Si(u0) - Si(u1) -
//   Si(u2)),
// with u0 = 2 pi d and u1, u2 = 2 pi (sqrt(d^2 + 1/4) +- 1/2); 30 ohms is the
// free-space factor eta / 4 pi. Only the spacing enters: for the mutual
// terms every element counts as exactly half a wavelength long.
//
// MutualR leaves u0, u1, u2 in MutualArgs and MutualX works on them. Ci is
// called on those very variables, so an argument of zero (u0 at d = 0, u2 for
// spacings up to about 2.11e-4 wavelength, where sqrt(d^2 + 1/4) rounds to
// exactly 1/2) is replaced there by 0.0001 and MutualX takes Si(0.0001).
//
// d^2 + 1/4, its square root, u0, u1, u2, R and X are rounded to float.
//
// MutualZ is the pair MutualR(d), MutualX(d) in one pass, each argument's Si
// and Ci taken together (SiCi); it gives the same R, X and leaves the same
// MutualArgs.
#include "elements/mutual_impedance.h"

#include <cassert>
#include <cmath>

#include "elements/lane_kernels.h"
#include "elements/lane_paths.h"
#include "elements/sine_cosine_integrals.h"

namespace qyx {
namespace {

constexpr float kQuarter = 0.25f;
constexpr float kHalf = 0.5f;
constexpr float kFreeSpaceFactor = 30.0f;  // eta / 4 pi, ohms

// u0 = 2 pi d and u1, u2 = 2 pi (sqrt(d^2 + 1/4) +- 1/2), stored.
void StoreArguments(float d, MutualArgs& args) {
  const float q = static_cast<float>(static_cast<double>(d) * d + kQuarter);
  const float s = static_cast<float>(std::sqrt(static_cast<double>(q)));
  args.u0 = static_cast<float>(static_cast<double>(kTwoPi) * d);
  args.u1 = static_cast<float>((static_cast<double>(s) + kHalf) * kTwoPi);
  args.u2 = static_cast<float>((static_cast<double>(s) - kHalf) * kTwoPi);
}

float Resistance(float c0, float c1, float c2) {
  return static_cast<float>(((2.0 * c0 - static_cast<double>(c1)) - c2) *
                            kFreeSpaceFactor);
}

float Reactance(float t0, float t1, float t2) {
  return static_cast<float>(
      -(((2.0 * t0 - static_cast<double>(t1)) - t2) * kFreeSpaceFactor));
}

}  // namespace

float MutualR(float d, MutualArgs& args) {
  StoreArguments(d, args);
  // In this order, on the stored variables: Ci writes its zero replacement
  // back into u2 and u0 for MutualX.
  const float c2 = Ci(args.u2);
  const float c1 = Ci(args.u1);
  const float c0 = Ci(args.u0);
  return Resistance(c0, c1, c2);
}

float MutualX(float /*d*/, MutualArgs& args) {
  const float t2 = Si(args.u2);
  const float t1 = Si(args.u1);
  const float t0 = Si(args.u0);
  return Reactance(t0, t1, t2);
}

Complex MutualZ(float d, MutualArgs& args) {
  StoreArguments(d, args);
  // Each SiCi writes the zero replacement back before it takes Si, as the
  // Ci of MutualR does before MutualX reads the variable.
  const SiCiPair a2 = SiCi(args.u2);
  const SiCiPair a1 = SiCi(args.u1);
  const SiCiPair a0 = SiCi(args.u0);
  return {Resistance(a0.ci, a1.ci, a2.ci), Reactance(a0.si, a1.si, a2.si)};
}

void MutualZAcross(const float d[], int n, MutualResult out[]) {
  const lane_kernels::ElementKernels* kernels = lane_kernels::ElementKernelsFor(ActiveLanePath());
  constexpr int kWidest = 8;
  if (kernels == nullptr || 3 * n < kWidest) {
    for (int m = 0; m < n; ++m) {
      MutualArgs args;
      const Complex z = MutualZ(d[m], args);
      out[m] = {z.re, z.im, args.u0, args.u1, args.u2};
    }
    return;
  }
  // The three arguments of every spacing in one row, u2, u1, u0 of spacing m
  // at 3m, 3m + 1, 3m + 2; the lanes the row hands back are taken by SiCi on
  // the stored variable itself, zero replacement included.
  constexpr int kMost = 3 * kMutualAcrossMost;
  assert(n <= kMutualAcrossMost);
  float u[kMost];
  float si[kMost];
  float ci[kMost];
  int redo[kMost];
  for (int m = 0; m < n; ++m) {
    MutualArgs args;
    StoreArguments(d[m], args);
    u[3 * m] = args.u2;
    u[3 * m + 1] = args.u1;
    u[3 * m + 2] = args.u0;
  }
  const int redone = kernels->si_ci_row(u, 3 * n, si, ci, redo);
  for (int r = 0; r < redone; ++r) {
    const int at = redo[r];
    const SiCiPair pair = SiCi(u[at]);
    si[at] = pair.si;
    ci[at] = pair.ci;
  }
  for (int m = 0; m < n; ++m) {
    out[m] = {Resistance(ci[3 * m + 2], ci[3 * m + 1], ci[3 * m]),
              Reactance(si[3 * m + 2], si[3 * m + 1], si[3 * m]), u[3 * m + 2], u[3 * m + 1],
              u[3 * m]};
  }
}

}  // namespace qyx
