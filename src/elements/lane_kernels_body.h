// The elements' vector kernels as templates over the lane width, for the files
// built for one instruction set (lane_kernels_avx2.cc, lane_kernels_avx512.cc).
// Each lane carries the scalar code's operations in the scalar code's order.
#ifndef QYX_ELEMENTS_LANE_KERNELS_BODY_H_
#define QYX_ELEMENTS_LANE_KERNELS_BODY_H_

#include "elements/auxiliary_coefficients.h"
#include "elements/exact_sine_cosine_terms.h"
#include "elements/lanes.h"

namespace qyx::lanes {
namespace {

// y^4 + c[0] y^3 + c[1] y^2 + c[2] y + c[3] by Horner's rule, in double.
template <int W>
[[gnu::always_inline]] inline Doubles<W> Quartic(const float (&c)[4], Doubles<W> y) {
  return (((y + Splat<W>(c[0])) * y + Splat<W>(c[1])) * y + Splat<W>(c[2])) * y + Splat<W>(c[3]);
}

// Si(x) and Ci(x) by the rational branch of sine_cosine_integrals.cc, for
// the n >= W floats x; the indices whose pair the caller must take from SiCi
// (x below 1, which takes the series, and the sine and cosine the vector code
// cannot vouch for) are returned as ForBlocks returns them.
template <int W>
int SiCiRow(const float* x, int n, float* si, float* ci, int* redo) {
  using namespace auxiliary;
  return ForBlocks<W>(n, redo, [&](int start) {
    const Doubles<W> v = Widen<W>(x + start);
    const Doubles<W> y = AsFloat<W>(v * v);
    const Doubles<W> dg = AsFloat<W>(Quartic<W>(kGDen, y) * y);
    const Doubles<W> g = AsFloat<W>(Quartic<W>(kGNum, y) / dg);
    const Doubles<W> df = AsFloat<W>(Quartic<W>(kFDen, y) * v);
    const Doubles<W> f = AsFloat<W>(Quartic<W>(kFNum, y) / df);
    const SinCosLanes<W> sc = SinCos<W>(v);
    const Doubles<W> sin_x = AsFloat<W>(sc.sin), cos_x = AsFloat<W>(sc.cos);
    Narrow<W>(si + start, Splat<W>(kHalfPi) - (cos_x * f + sin_x * g));
    Narrow<W>(ci + start, sin_x * f - cos_x * g);
    return LaneBits<W>(sc.redo | (v < Splat<W>(1.0)));
  });
}

// Runs block(in, out_a, out_b) on n >= 0 doubles W at a time; the last
// block, where W does not divide n, on a copy padded with `pad`, of which
// only the first lanes are handed back.
template <int W, typename Block>
void ForDoubleBlocks(const double* x, int n, double pad, double* a, double* b, Block block) {
  int start = 0;
  for (; start + W <= n; start += W) block(x + start, a + start, b + start);
  if (start == n) return;
  double in[W], out_a[W], out_b[W];
  for (int j = 0; j < W; ++j) in[j] = start + j < n ? x[start + j] : pad;
  block(in, out_a, out_b);
  for (int j = 0; start + j < n; ++j) {
    a[start + j] = out_a[j];
    b[start + j] = out_b[j];
  }
}

template <int W>
[[gnu::always_inline]] inline Doubles<W> LoadDoubles(const double* p) {
  Doubles<W> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
[[gnu::always_inline]] inline void StoreDoubles(double* p, Doubles<W> v) {
  std::memcpy(p, &v, sizeof v);
}

// The series of exact_sine_cosine.cc across lanes: each lane takes the
// scalar steps and keeps its sums from the step at which the scalar loop
// stops, while the other lanes go on.
template <int W>
void ExactSeriesRow(const double* x, int n, double* si_out, double* ci_out) {
  using namespace exact_terms;
  const auto& inv = kReciprocals.of;
  ForDoubleBlocks<W>(x, n, 1.0, si_out, ci_out, [&](const double* at, double* si_at, double* ci_at) {
    const Doubles<W> X = LoadDoubles<W>(at);
    Doubles<W> si = X;
    Doubles<W> ci = Splat<W>(0.0);
    Doubles<W> power = X;
    double sign = 1.0;
    Words<W> going = SplatBits<W>(-1);
    const Doubles<W> tolerance = Splat<W>(kTolerance), one = Splat<W>(1.0);
    for (int m = 2; m < kMostTerms; m += 2) {
      sign = -sign;
      power = power * (X * Splat<W>(inv[m]));
      const Doubles<W> ci_term = Splat<W>(sign) * power * Splat<W>(inv[m]);
      const Doubles<W> ci_next = ci + ci_term;
      power = power * (X * Splat<W>(inv[m + 1]));
      const Doubles<W> si_term = Splat<W>(sign) * power * Splat<W>(inv[m + 1]);
      const Doubles<W> si_next = si + si_term;
      ci = Select<W>(going, ci, ci_next);
      si = Select<W>(going, si, si_next);
      const Words<W> done = (Abs<W>(si_term) < tolerance * Abs<W>(si_next)) &
                            (Abs<W>(ci_term) < tolerance * (Abs<W>(ci_next) + one));
      going &= ~done;
      if (LaneBits<W>(going) == 0) break;
    }
    StoreDoubles<W>(si_at, si);
    StoreDoubles<W>(ci_at, ci);
  });
}

// The continued fraction of exact_sine_cosine.cc (the modified Lentz method
// for E1(jx) e^jx) across lanes, each lane's value kept from the step at
// which the scalar loop stops. Every complex operation is written out as the
// C++ library forms it for finite operands: a product (ac - bd) + j(ad + bc),
// a real times a complex part by part, the squared modulus x x + y y.
template <int W>
void ExactFractionRow(const double* x, int n, double* re_out, double* im_out) {
  using namespace exact_terms;
  struct Z {
    Doubles<W> re, im;
  };
  const auto reciprocal = [](const Z& z) {
    const Doubles<W> inv = Splat<W>(1.0) / (z.re * z.re + z.im * z.im);
    return Z{z.re * inv, -z.im * inv};
  };
  const auto times = [](const Z& p, const Z& q) {
    return Z{p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re};
  };
  ForDoubleBlocks<W>(x, n, 20.0, re_out, im_out, [&](const double* at, double* re_at, double* im_at) {
    const Doubles<W> X = LoadDoubles<W>(at);
    Z b{Splat<W>(0.0) + Splat<W>(1.0), X};
    Z c{Splat<W>(1.0 / kTiny), Splat<W>(0.0)};
    Z d = reciprocal(b);
    Z h = d;
    Words<W> going = SplatBits<W>(-1);
    const Doubles<W> limit = Splat<W>(kTolerance * kTolerance);
    for (int k = 1; k < kMostTerms; ++k) {
      const Doubles<W> a = Splat<W>(-static_cast<double>(k) * k);
      b.re = b.re + Splat<W>(2.0);
      d = reciprocal(Z{a * d.re + b.re, a * d.im + b.im});
      const Z r = reciprocal(c);
      c = Z{b.re + a * r.re, b.im + a * r.im};
      const Z delta = times(c, d);
      const Z next = times(h, delta);
      h = Z{Select<W>(going, h.re, next.re), Select<W>(going, h.im, next.im)};
      const Doubles<W> off = delta.re - Splat<W>(1.0);
      going &= ~(off * off + delta.im * delta.im < limit);
      if (LaneBits<W>(going) == 0) break;
    }
    StoreDoubles<W>(re_at, h.re);
    StoreDoubles<W>(im_at, h.im);
  });
}

}  // namespace
}  // namespace qyx::lanes

#endif  // QYX_ELEMENTS_LANE_KERNELS_BODY_H_
