// The elements' vector kernels for AVX2, four double lanes; this file is built
// with -mavx2 (and to nothing at all where the build has no vector files).
#include "elements/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include "elements/lanes.h"

namespace qyx::lane_kernels::avx2 {

int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo) {
  return lanes::SinCosRow<4>(x, n, sin_x, cos_x, redo);
}

}  // namespace qyx::lane_kernels::avx2
#endif
