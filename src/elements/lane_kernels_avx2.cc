// The elements' vector kernels for AVX2, four double lanes; this file is built
// with -mavx2 (and to nothing at all where the build has no vector files).
#include "elements/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include "elements/lane_kernels_body.h"

namespace qyx::lane_kernels::avx2 {

constexpr int kWidth = 4;

int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo) {
  return lanes::SinCosRow<kWidth>(x, n, sin_x, cos_x, redo);
}

int SiCiRow(const float* x, int n, float* si, float* ci, int* redo) {
  return lanes::SiCiRow<kWidth>(x, n, si, ci, redo);
}

}  // namespace qyx::lane_kernels::avx2
#endif
