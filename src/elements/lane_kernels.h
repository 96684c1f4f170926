// The elements' vector kernels, one set per instruction set, on plain arrays.
// They are defined in the files built for that instruction set
// (lane_kernels_avx2.cc, lane_kernels_avx512.cc) and called only on a processor
// that has it; everything else reaches them through elements/lane_paths.h.
#ifndef QYX_ELEMENTS_LANE_KERNELS_H_
#define QYX_ELEMENTS_LANE_KERNELS_H_

namespace qyx::lane_kernels {

// sin x and cos x of n >= 8 floats, each rounded to float (elements/lanes.h);
// the indices whose pair must come from the C library go to `redo`, in
// increasing order, and their number is returned.
// Si(x) and Ci(x) of n >= 8 floats x >= 1 as SiCi gives them; the indices
// whose pair must come from SiCi itself (an x below 1 among them, or a sine
// and cosine the vector code cannot vouch for) go to `redo` likewise.
using SiCiRowKernel = int (*)(const float* x, int n, float* si, float* ci, int* redo);

namespace avx2 {
int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo);
int SiCiRow(const float* x, int n, float* si, float* ci, int* redo);
}  // namespace avx2
namespace avx512 {
int SinCosRow(const float* x, int n, float* sin_x, float* cos_x, int* redo);
int SiCiRow(const float* x, int n, float* si, float* ci, int* redo);
}  // namespace avx512

}  // namespace qyx::lane_kernels

#endif  // QYX_ELEMENTS_LANE_KERNELS_H_
