// The current solver: writes the drive voltages into column N + 1 of the
// impedance matrix and reduces the augmented N x (N + 1) block in place by
// complex Gauss-Jordan elimination, so that column N + 1 ends up holding the
// element currents (amperes for a 10-volt drive with impedances in ohms).
//
// Element 3 is driven directly with 10 V; element 2 is fed from element 3
// through the phasing line of electrical length L with reversed polarity,
// which with the line term TransZo tan L on Z(2,2) gives it -10 / cos L;
// every other element is parasitic.
//
// Arithmetic: every entry is a pair of floats. Each complex product,
// reciprocal and updated entry is formed in double from the float inputs and
// each part is rounded to float once, where it is stored.
#include "reference_sweep.h"

#include <cmath>
#include <utility>

namespace qyx::reference {
namespace {

// Entries of modulus at or below this are set to exactly zero. It is absolute,
// not scaled to the entries: the impedances are tens of ohms and a normalised
// row is of order one, so a fixed floor tells a cancelled entry from a live
// one (a cancelled entry of 64 ohms or more can stay just above it, which the
// pivot search below allows for).
constexpr float kCleanUpThreshold = 1.0e-5f;

constexpr float kDriveVolts = 10.0f;

Complex Product(const Complex& a, const Complex& b) {
  const double ar = a.re, ai = a.im, br = b.re, bi = b.im;
  return {static_cast<float>(ar * br - ai * bi),
          static_cast<float>(ar * bi + ai * br)};
}

// (1 + 0j) / p.
Complex Reciprocal(const Complex& p) {
  const double c = p.re, d = p.im;
  const double norm = c * c + d * d;
  return {static_cast<float>((1.0 * c + 0.0 * d) / norm),
          static_cast<float>((0.0 * c - 1.0 * d) / norm)};
}

void CleanUp(Complex& z) {
  const double re = z.re, im = z.im;
  if (std::sqrt(re * re + im * im) <= kCleanUpThreshold) z = Complex{};
}

void WriteExcitation(ImpedanceMatrix& Z, int N, float L) {
  for (int r = 1; r <= N; ++r) Z(r, N + 1) = Complex{};
  Z(3, N + 1) = Complex{kDriveVolts, 0.0f};
  const float cos_l = static_cast<float>(std::cos(double{L}));
  Z(2, N + 1) = Complex{-static_cast<float>(kDriveVolts / double{cos_l}), 0.0f};
}

// Looks in row s, from column `first` to N + 1, for an entry whose real part
// is not exactly zero; where row s has none in a column, the first row below
// that has one is exchanged with row s over all N + 1 columns. Returns the
// pivot column, or 0 when no column yields a pivot.
int FindPivot(ImpedanceMatrix& Z, int N, int s, int first) {
  for (int p = first; p <= N + 1; ++p) {
    if (Z(s, p).re != 0.0f) return p;
    for (int l = s + 1; l <= N; ++l) {
      if (Z(l, p).re != 0.0f) {
        for (int c = 1; c <= N + 1; ++c) std::swap(Z(s, c), Z(l, c));
        return p;
      }
    }
  }
  return 0;
}

}  // namespace

void SolveCurrents(ImpedanceMatrix& Z, const int& N, const float& L) {
  WriteExcitation(Z, N, L);

  for (int s = 1; s <= N; ++s) {
    // The search starts at the diagonal column s, not at column 1. Eliminating
    // an entry leaves a residual of about one unit in its last place; for an
    // impedance whose parts lie between 64 and 128 ohms that is about 1.1e-5,
    // above the clean-up threshold. Such a residual sits left of the diagonal
    // in a column that is already reduced; taken as a pivot it would wreck the
    // currents. Starting at column s skips those columns; wherever a search
    // from column 1 would have found the diagonal anyway, nothing changes.
    const int p = FindPivot(Z, N, s, s);
    if (p == 0) return;  // no usable pivot: leave the block partly reduced

    const Complex R = Reciprocal(Z(s, p));
    for (int c = 1; c <= N + 1; ++c) {
      Z(s, c) = Product(Z(s, c), R);
      CleanUp(Z(s, c));
    }

    for (int r = 1; r <= N; ++r) {
      if (r == s) continue;
      const Complex F = Z(r, p);
      for (int c = p; c <= N + 1; ++c) {
        const Complex sf = Product(Z(s, c), F);
        Z(r, c).re = static_cast<float>(double{Z(r, c).re} - sf.re);
        Z(r, c).im = static_cast<float>(double{Z(r, c).im} - sf.im);
        CleanUp(Z(r, c));
      }
    }
  }
}

}  // namespace qyx::reference
