// The current solver: writes the drive voltages into column N + 1 of the
// impedance matrix and reduces the augmented N x (N + 1) block in place by
// complex Gauss-Jordan elimination, so that column N + 1 ends up holding the
// element currents (amperes for a 10-volt drive with impedances in ohms).
//
// Element 3 is driven directly with 10 V; element 2 is fed from element 3
// through the phasing line of electrical length L with reversed polarity,
// which with the line term TransZo tan L on Z(2,2) gives it -10 / cos L;
// every other element is parasitic. A single-fed design has the same 10 V on
// its one driven element and no line.
//
// Arithmetic: every entry is a pair of floats. Each complex product,
// reciprocal and updated entry is formed in double from the float inputs and
// each part is rounded to float once, where it is stored.
#include "array/current_solver.h"

#include <cmath>
#include <utility>

namespace qyx {
namespace {

// Entries of modulus at or below this are set to exactly zero. It is absolute,
// not scaled to the entries: the impedances are tens of ohms and a normalised
// row is of order one, so a fixed floor tells a cancelled entry from a live
// one (a cancelled entry of 64 ohms or more can stay just above it, which the
// pivot search below allows for).
constexpr float kCleanUpThreshold = 1.0e-5f;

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

// The row factor F of the elimination, widened once and laid out for the
// product Z(s, c) F: (re, im) is what the real part a of Z(s, c) multiplies,
// (-im, re) what its imaginary part b multiplies, so that
//   a re + b (-im) = a re - b im,   a im + b re,
// the two parts of the product, term for term.
struct Factor {
  double re;
  double im;
  double minus_im;
  double re_again;
};

// Only an entry whose real part is at most the threshold in size can have a
// modulus at most the threshold (the square of a float is exact in double,
// and rounding and the square root are monotonic): the cheap test in front
// of the clean-up, which decides exactly.
bool MayBeCleaned(const Complex& z) { return std::fabs(z.re) <= kCleanUpThreshold; }

// Z(r, c) - Z(s, c) F: the product rounded to float, then each part of the
// difference, then the clean-up.
void Eliminate(Complex& z, double a, double b, const Factor& F) {
  const float sf_re = static_cast<float>(a * F.re + b * F.minus_im);
  const float sf_im = static_cast<float>(a * F.im + b * F.re_again);
  z.re = static_cast<float>(double{z.re} - sf_re);
  z.im = static_cast<float>(double{z.im} - sf_im);
  if (MayBeCleaned(z)) CleanUp(z);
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

// The reduction of the augmented N x (N + 1) block, whatever the drive.
void Reduce(ImpedanceMatrix& Z, int N) {
  const int n = N;  // a local copy: the matrix stores cannot touch it

  for (int s = 1; s <= n; ++s) {
    // The search starts at the diagonal column s, not at column 1. Eliminating
    // an entry leaves a residual of about one unit in its last place; for an
    // impedance whose parts lie between 64 and 128 ohms that is about 1.1e-5,
    // above the clean-up threshold. Such a residual sits left of the diagonal
    // in a column that is already reduced; taken as a pivot it would wreck the
    // currents. Starting at column s skips those columns; wherever a search
    // from column 1 would have found the diagonal anyway, nothing changes.
    const int p = FindPivot(Z, n, s, s);
    if (p == 0) return;  // no usable pivot: leave the block partly reduced

    const Complex R = Reciprocal(Z(s, p));
    for (int c = 1; c <= n + 1; ++c) {
      Z(s, c) = Product(Z(s, c), R);
      if (MayBeCleaned(Z(s, c))) CleanUp(Z(s, c));
    }

    // Every other row r loses F = Z(r, p) times row s, from column p on.
    // Row s stays fixed meanwhile and each F is taken before its row
    // changes, so the entries are independent of one another: they are
    // updated column by column, down the storage, which gives every entry
    // the same value as a row-by-row pass.
    Vec<Factor, 1, kMaxElements> F;
    for (int r = 1; r <= n; ++r) {
      const double re = Z(r, p).re, im = Z(r, p).im;
      F(r) = {re, im, -im, re};
    }
    for (int c = p; c <= n + 1; ++c) {
      const double a = Z(s, c).re, b = Z(s, c).im;
      for (int r = 1; r < s; ++r) Eliminate(Z(r, c), a, b, F(r));
      for (int r = s + 1; r <= n; ++r) Eliminate(Z(r, c), a, b, F(r));
    }
  }
}

}  // namespace

void SolveCurrents(ImpedanceMatrix& Z, int N, float L) {
  WriteExcitation(Z, N, L);
  Reduce(Z, N);
}

void SolveCurrentsSingle(ImpedanceMatrix& Z, int N, int Driven) {
  for (int r = 1; r <= N; ++r) Z(r, N + 1) = Complex{};
  Z(Driven, N + 1) = Complex{kDriveVolts, 0.0f};
  Reduce(Z, N);
}

}  // namespace qyx
