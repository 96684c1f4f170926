// The elements' vector kernels as templates over the lane width, for the files
// built for one instruction set (lane_kernels_avx2.cc, lane_kernels_avx512.cc).
// Each lane carries the scalar code's operations in the scalar code's order.
#ifndef QYX_ELEMENTS_LANE_KERNELS_BODY_H_
#define QYX_ELEMENTS_LANE_KERNELS_BODY_H_

#include "elements/auxiliary_coefficients.h"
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

}  // namespace
}  // namespace qyx::lanes

#endif  // QYX_ELEMENTS_LANE_KERNELS_BODY_H_
