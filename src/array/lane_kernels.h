// The array's vector kernels, one set per instruction set, on plain arrays.
// They are defined in the files built for that instruction set
// (lane_kernels_avx2.cc, lane_kernels_avx512.cc, lane_kernels_simd128.cc) and
// called only on a processor that has it (elements/lane_paths.h chooses).
#ifndef QYX_ARRAY_LANE_KERNELS_H_
#define QYX_ARRAY_LANE_KERNELS_H_

namespace qyx {

enum class LanePath;  // elements/lane_paths.h

namespace lane_kernels {

// One element's field contributions at n >= 8 angle steps k, as ComputeGain
// forms them: psi(k) = D cos_tab(k) + phi rounded to float, then the cosine
// and sine of psi each rounded to float and times A, rounded to float. The
// steps whose cosine and sine must come from the C library go to `redo`, in
// increasing order, and their number is returned; their psi is stored, their
// contributions are not.
using FieldRowKernel = int (*)(float D, float phi, float A, const float* cos_tab, int n, float* psi,
                               float* re, float* im, int* redo);

// Steps first..n of the current solver's reduction (current_solver.cc) on W
// matrices at once, W the width of the instruction set: entry (r, c) of
// matrix j, 1-based, stands at index ((c - 1) n + r - 1) W + j of re and im.
// Matrices whose bit is clear in `live` are carried along but not looked at.
// Every step of every live matrix is the scalar step, float for float, as
// long as its pivot lies on the diagonal. Returns the step at which the live
// matrices of *stopped need a pivot elsewhere, their entries as the steps
// before left them, or n + 1 when all steps are done.
using ReduceKernel = int (*)(float* re, float* im, int n, int first, unsigned live, float threshold,
                             unsigned* stopped);

// The array's kernels of one instruction set.
struct ArrayKernels {
  FieldRowKernel field_row;
  ReduceKernel reduce;
};

namespace avx2 {
extern const ArrayKernels kArrayKernels;
}
namespace avx512 {
extern const ArrayKernels kArrayKernels;
}
namespace simd128 {
extern const ArrayKernels kArrayKernels;
}

// The kernels of `path`, or null for the scalar path and in a build without
// the vector files.
const ArrayKernels* ArrayKernelsFor(LanePath path);

}  // namespace lane_kernels
}  // namespace qyx

#endif  // QYX_ARRAY_LANE_KERNELS_H_
