// The elements' vector kernels for AVX-512, eight double lanes; this file is built
// with -mavx512f (and nothing at all where the build has no vector files).
#include "elements/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX512F__)
#include "elements/lane_kernels_body.h"

namespace qyx::lane_kernels::avx512 {

constexpr int kWidth = 8;

int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo) {
  return lanes::SinCosRow<kWidth>(x, n, sin_x, cos_x, redo);
}

int SiCiRow(const float* x, int n, float* si, float* ci, int* redo) {
  return lanes::SiCiRow<kWidth>(x, n, si, ci, redo);
}

}  // namespace qyx::lane_kernels::avx512
#endif
