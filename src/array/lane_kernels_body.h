// The array's vector kernels as templates over the lane width, for the files
// built for one instruction set (lane_kernels_avx2.cc, lane_kernels_avx512.cc).
// Each lane carries the scalar code's operations in the scalar code's order.
#ifndef QYX_ARRAY_LANE_KERNELS_BODY_H_
#define QYX_ARRAY_LANE_KERNELS_BODY_H_

#include "elements/lanes.h"

namespace qyx::lanes {
namespace {

// ComputeGain's field loop for one element, across angle steps.
template <int W>
int FieldRow(float D, float phi, float A, const float* cos_tab, int n, float* psi, float* re,
             float* im, int* redo) {
  const Doubles<W> distance = Splat<W>(D);
  const Doubles<W> phase = Splat<W>(phi);
  const Doubles<W> amplitude = Splat<W>(A);
  return ForBlocks<W>(n, redo, [&](int start) {
    const Doubles<W> p = AsFloat<W>(distance * Widen<W>(cos_tab + start) + phase);
    Narrow<W>(psi + start, p);
    const SinCosLanes<W> sc = SinCos<W>(p);
    Narrow<W>(re + start, AsFloat<W>(sc.cos) * amplitude);
    Narrow<W>(im + start, AsFloat<W>(sc.sin) * amplitude);
    return LaneBits<W>(sc.redo);
  });
}

}  // namespace
}  // namespace qyx::lanes

#endif  // QYX_ARRAY_LANE_KERNELS_BODY_H_
