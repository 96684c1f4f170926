// The array's vector kernels for AVX-512, eight double lanes; this file is built
// with -mavx512f (and to nothing at all where the build has no vector files).
#include "array/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX512F__)
#include "array/lane_kernels_body.h"

namespace qyx::lane_kernels::avx512 {

constexpr int kWidth = 8;

int ReduceAcross(float* re, float* im, int n, int first, unsigned live, float threshold,
                 unsigned* stopped) {
  return lanes::ReduceAcross<kWidth>(re, im, n, first, live, threshold, stopped);
}

int FieldRow(float D, float phi, float A, const float* cos_tab, int n, float* psi, float* re,
             float* im, int* redo) {
  return lanes::FieldRow<kWidth>(D, phi, A, cos_tab, n, psi, re, im, redo);
}

}  // namespace qyx::lane_kernels::avx512
#endif
