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

#include <cassert>
#include <cmath>
#include <utility>

#include "array/lane_kernels.h"
#include "elements/lane_paths.h"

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

void WriteSingleExcitation(ImpedanceMatrix& Z, int N, int Driven) {
  for (int r = 1; r <= N; ++r) Z(r, N + 1) = Complex{};
  Z(Driven, N + 1) = Complex{kDriveVolts, 0.0f};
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

// The reduction of the augmented N x (N + 1) block, whatever the drive, from
// step `first` on (the steps before it done).
void Reduce(ImpedanceMatrix& Z, int N, int first = 1) {
  const int n = N;  // a local copy: the matrix stores cannot touch it

  for (int s = first; s <= n; ++s) {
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

// Moves the N x (N + 1) blocks of Z[0..count) into the packed lanes and back;
// lanes beyond count are filled with matrix 0.
void Pack(ImpedanceMatrix* const Z[], int count, int width, int N, PackedMatrices& work) {
  int at = 0;
  for (int c = 1; c <= N + 1; ++c) {
    for (int r = 1; r <= N; ++r, at += width) {
      for (int j = 0; j < width; ++j) {
        const Complex& z = (*Z[j < count ? j : 0])(r, c);
        work.re[at + j] = z.re;
        work.im[at + j] = z.im;
      }
    }
  }
}

void Unpack(const PackedMatrices& work, int width, int N, int lane, ImpedanceMatrix& Z) {
  int at = lane;
  for (int c = 1; c <= N + 1; ++c) {
    for (int r = 1; r <= N; ++r, at += width) Z(r, c) = {work.re[at], work.im[at]};
  }
}

// Reduces up to `width` matrices side by side with `kernel`.
void ReduceGroup(lane_kernels::ReduceKernel kernel, int width, ImpedanceMatrix* const Z[],
                 int count, int N, PackedMatrices& work) {
  Pack(Z, count, width, N, work);
  unsigned live = (1u << count) - 1;
  int step = 1;
  while (live != 0) {
    unsigned stopped = 0;
    step = kernel(work.re.data(), work.im.data(), N, step, live, kCleanUpThreshold, &stopped);
    if (step > N) break;
    // These go on without lanes, from the step that needs a row exchange.
    for (int j = 0; j < count; ++j) {
      if ((stopped >> j & 1u) == 0) continue;
      Unpack(work, width, N, j, *Z[j]);
      Reduce(*Z[j], N, step);
    }
    live &= ~stopped;
  }
  for (int j = 0; j < count; ++j) {
    if ((live >> j & 1u) != 0) Unpack(work, width, N, j, *Z[j]);
  }
}

void ReduceAcross(ImpedanceMatrix* const Z[], int count, int N, PackedMatrices& work) {
  assert(count >= 0 && count <= kMaxLanes);
  const LanePath path = ActiveLanePath();
  const lane_kernels::ArrayKernels* kernels = lane_kernels::ArrayKernelsFor(path);
  const lane_kernels::ReduceKernel kernel = kernels ? kernels->reduce : nullptr;
  const int width = LaneWidth(path);
  for (int first = 0; first < count; first += width) {
    const int group = count - first < width ? count - first : width;
    if (kernel == nullptr || group == 1) {
      for (int j = first; j < first + group; ++j) Reduce(*Z[j], N);
    } else {
      ReduceGroup(kernel, width, Z + first, group, N, work);
    }
  }
}

}  // namespace

void SolveCurrentsAcross(ImpedanceMatrix* const Z[], int count, int N, const float L[],
                         PackedMatrices& work) {
  for (int j = 0; j < count; ++j) WriteExcitation(*Z[j], N, L[j]);
  ReduceAcross(Z, count, N, work);
}

void SolveCurrentsSingleAcross(ImpedanceMatrix* const Z[], int count, int N, int Driven,
                               PackedMatrices& work) {
  for (int j = 0; j < count; ++j) WriteSingleExcitation(*Z[j], N, Driven);
  ReduceAcross(Z, count, N, work);
}

void SolveCurrents(ImpedanceMatrix& Z, int N, float L) {
  WriteExcitation(Z, N, L);
  Reduce(Z, N);
}

void SolveCurrentsSingle(ImpedanceMatrix& Z, int N, int Driven) {
  WriteSingleExcitation(Z, N, Driven);
  Reduce(Z, N);
}

}  // namespace qyx
