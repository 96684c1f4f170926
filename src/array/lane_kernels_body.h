// The array's vector kernels as templates over the lane width, for the files
// built for one instruction set (lane_kernels_avx2.cc, lane_kernels_avx512.cc).
// Each lane carries the scalar code's operations in the scalar code's order.
#ifndef QYX_ARRAY_LANE_KERNELS_BODY_H_
#define QYX_ARRAY_LANE_KERNELS_BODY_H_

#include "elements/lanes.h"

namespace qyx::lanes {
namespace {

// ComputeGain's field loop for one element, across angle steps.
//
// The scalar code forms cos psi A in double of two floats and rounds it to
// float; the lanes multiply in float. The two are the same bits: the product
// of two floats is exact in double, so it is rounded once either way.
template <int W>
int FieldRow(float D, float phi, float A, const float* cos_tab, int n, float* psi, float* re,
             float* im, int* redo) {
  const Doubles<W> distance = Splat<W>(D);
  const Doubles<W> phase = Splat<W>(phi);
  const Floats<W> amplitude = SplatFloats<W>(A);
  return ForBlocks<W>(n, redo, [&](int start) {
    const Floats<W> p = ToFloats<W>(distance * Widen<W>(cos_tab + start) + phase);
    StoreFloats<W>(psi + start, p);
    const SinCosLanes<W> sc = SinCos<W>(ToDoubles<W>(p));
    StoreFloats<W>(re + start, ToFloats<W>(sc.cos) * amplitude);
    StoreFloats<W>(im + start, ToFloats<W>(sc.sin) * amplitude);
    return LaneBits<W>(sc.redo);
  });
}

// The solver's complex entries of W matrices, a pair of float lanes.
template <int W>
struct ComplexLanes {
  Floats<W> re;
  Floats<W> im;
};

// The entries of W matrices packed lane by lane (lane_kernels.h).
template <int W>
class PackedMatrices {
 public:
  PackedMatrices(float* re, float* im, int n) : re_(re), im_(im), n_(n) {}

  ComplexLanes<W> Load(int r, int c) const {
    return {LoadFloats<W>(re_ + At(r, c)), LoadFloats<W>(im_ + At(r, c))};
  }
  void Store(int r, int c, const ComplexLanes<W>& z) {
    StoreFloats<W>(re_ + At(r, c), z.re);
    StoreFloats<W>(im_ + At(r, c), z.im);
  }

 private:
  int At(int r, int c) const { return ((c - 1) * n_ + (r - 1)) * W; }
  float* re_;
  float* im_;
  int n_;
};

// The solver's clean-up of a stored entry: one whose real part is at most
// the threshold in size and whose modulus, formed in double, is at most the
// threshold becomes exactly zero.
template <int W>
[[gnu::always_inline]] inline ComplexLanes<W> CleanUpSome(ComplexLanes<W> z, FloatWords<W> small,
                                                          float threshold) {
  const Doubles<W> re = ToDoubles<W>(z.re), im = ToDoubles<W>(z.im);
  const Words<W> cleaned = (Sqrt<W>(re * re + im * im) <= Splat<W>(threshold)) &
                           __builtin_convertvector(small, Words<W>);
  return {ToFloats<W>(Select<W>(cleaned, re, Splat<W>(0.0))),
          ToFloats<W>(Select<W>(cleaned, im, Splat<W>(0.0)))};
}

template <int W>
[[gnu::always_inline]] inline ComplexLanes<W> CleanedUp(ComplexLanes<W> z, Floats<W> limit,
                                                        float threshold) {
  const FloatWords<W> small = (z.re <= limit) & (-z.re <= limit);
  if (LaneBits<W>(small) == 0) [[likely]]
    return z;
  return CleanUpSome<W>(z, small, threshold);
}

// The solver's Gauss-Jordan reduction on W matrices at once, one lane per
// matrix, from step `first` on, as long as every live lane finds its pivot
// on the diagonal (see lane_kernels.h).
//
// Where the scalar code forms x - y in double of two floats and rounds the
// difference to float, the lanes subtract in float: the two are the same
// bits, since a double carries more than twice a float's significand plus
// two bits, so rounding the exact difference first to double and then to
// float gives the float nearest it.
template <int W>
int ReduceAcross(float* re, float* im, int n, int first, unsigned live, float threshold,
                 unsigned* stopped) {
  constexpr int kMaxRows = 35;
  PackedMatrices<W> Z(re, im, n);
  const Floats<W> limit = SplatFloats<W>(threshold);
  for (int s = first; s <= n; ++s) {
    const ComplexLanes<W> pivot = Z.Load(s, s);
    const unsigned off_diagonal = LaneBits<W>(pivot.re == Floats<W>{}) & live;
    if (off_diagonal != 0) {
      *stopped = off_diagonal;
      return s;
    }

    // R = (1 + 0j) / pivot, then row s times R.
    const Doubles<W> c = ToDoubles<W>(pivot.re), d = ToDoubles<W>(pivot.im);
    const Doubles<W> norm = c * c + d * d;
    const Doubles<W> one = Splat<W>(1.0), zero = Splat<W>(0.0);
    const Doubles<W> R_re = AsFloat<W>((one * c + zero * d) / norm);
    const Doubles<W> R_im = AsFloat<W>((zero * c - one * d) / norm);
    for (int col = 1; col <= n + 1; ++col) {
      const ComplexLanes<W> z = Z.Load(s, col);
      const Doubles<W> a = ToDoubles<W>(z.re), b = ToDoubles<W>(z.im);
      Z.Store(s, col,
              CleanedUp<W>({ToFloats<W>(a * R_re - b * R_im), ToFloats<W>(a * R_im + b * R_re)},
                           limit, threshold));
    }

    // Every other row r loses F = Z(r, s) times row s, from column s on;
    // each F is taken before its row changes.
    Doubles<W> F_re[kMaxRows + 1];
    Doubles<W> F_im[kMaxRows + 1];
    Doubles<W> F_minus_im[kMaxRows + 1];
    for (int r = 1; r <= n; ++r) {
      const ComplexLanes<W> f = Z.Load(r, s);
      F_re[r] = ToDoubles<W>(f.re);
      F_im[r] = ToDoubles<W>(f.im);
      F_minus_im[r] = -F_im[r];
    }
    for (int col = s; col <= n + 1; ++col) {
      const ComplexLanes<W> row_s = Z.Load(s, col);
      const Doubles<W> a = ToDoubles<W>(row_s.re), b = ToDoubles<W>(row_s.im);
      for (int r = 1; r <= n; ++r) {
        if (r == s) continue;
        const Floats<W> sf_re = ToFloats<W>(a * F_re[r] + b * F_minus_im[r]);
        const Floats<W> sf_im = ToFloats<W>(a * F_im[r] + b * F_re[r]);
        const ComplexLanes<W> z = Z.Load(r, col);
        Z.Store(r, col, CleanedUp<W>({z.re - sf_re, z.im - sf_im}, limit, threshold));
      }
    }
  }
  return n + 1;
}

}  // namespace
}  // namespace qyx::lanes

#endif  // QYX_ARRAY_LANE_KERNELS_BODY_H_
