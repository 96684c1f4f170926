// The elements' vector kernels for AVX-512, eight double lanes; this file is built
// with -mavx512f (and nothing at all where the build has no vector files).
#include "elements/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX512F__)
#include "elements/lanes.h"

namespace qyx::lane_kernels::avx512 {

int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo) {
  return lanes::SinCosRow<8>(x, n, sin_x, cos_x, redo);
}

}  // namespace qyx::lane_kernels::avx512
#endif
