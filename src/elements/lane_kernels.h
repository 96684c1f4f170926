// The elements' vector kernels, one set per instruction set, on plain arrays.
// They are defined in the files built for that instruction set
// (lane_kernels_avx2.cc, lane_kernels_avx512.cc, lane_kernels_simd128.cc) and
// called only on a processor that has it; everything else reaches them through elements/lane_paths.h.
#ifndef QYX_ELEMENTS_LANE_KERNELS_H_
#define QYX_ELEMENTS_LANE_KERNELS_H_

namespace qyx {

enum class LanePath;  // elements/lane_paths.h

namespace lane_kernels {

// sin x and cos x of n >= 8 floats, each rounded to float (elements/lanes.h);
// the indices whose pair must come from the C library go to `redo`, in
// increasing order, and their number is returned.
using SinCosRowKernel = int (*)(const float* x, int n, float* sin_x, float* cos_x, int* redo);

// Si(x) and Ci(x) of n >= 8 floats x >= 1 as SiCi gives them; the indices
// whose pair must come from SiCi itself (an x below 1 among them, or a sine
// and cosine the vector code cannot vouch for) go to `redo` likewise.
using SiCiRowKernel = int (*)(const float* x, int n, float* si, float* ci, int* redo);

// The double-precision integrals' series for n >= 0 arguments 0 < x <= 12:
// Si(x) into si, and Ci(x) less gamma + ln x into ci, each the very sums of
// the scalar series (elements/exact_sine_cosine.cc).
using ExactSeriesKernel = void (*)(const double* x, int n, double* si, double* ci);

// The same integrals' continued fraction for n >= 0 arguments x > 12: its
// value E1(jx) e^jx, real and imaginary parts.
using ExactFractionKernel = void (*)(const double* x, int n, double* re, double* im);

// The elements' kernels of one instruction set.
struct ElementKernels {
  SinCosRowKernel sin_cos_row;
  SiCiRowKernel si_ci_row;
  ExactSeriesKernel exact_series_row;
  ExactFractionKernel exact_fraction_row;
};

namespace avx2 {
extern const ElementKernels kElementKernels;
}
namespace avx512 {
extern const ElementKernels kElementKernels;
}
namespace simd128 {
extern const ElementKernels kElementKernels;
}

// The kernels of `path`, or null for the scalar path and in a build without
// the vector files (defined in lane_paths.cc).
const ElementKernels* ElementKernelsFor(LanePath path);

}  // namespace lane_kernels
}  // namespace qyx

#endif  // QYX_ELEMENTS_LANE_KERNELS_H_
