// The array's vector kernels, one set per instruction set, on plain arrays.
// They are defined in the files built for that instruction set
// (lane_kernels_avx2.cc, lane_kernels_avx512.cc) and called only on a
// processor that has it (elements/lane_paths.h chooses).
#ifndef QYX_ARRAY_LANE_KERNELS_H_
#define QYX_ARRAY_LANE_KERNELS_H_

namespace qyx::lane_kernels {

// One element's field contributions at n >= 8 angle steps k, as ComputeGain
// forms them: psi(k) = D cos_tab(k) + phi rounded to float, then the cosine
// and sine of psi each rounded to float and times A, rounded to float. The
// steps whose cosine and sine must come from the C library go to `redo`, in
// increasing order, and their number is returned; their psi is stored, their
// contributions are not.
using FieldRowKernel = int (*)(float D, float phi, float A, const float* cos_tab, int n,
                               float* psi, float* re, float* im, int* redo);

namespace avx2 {
int FieldRow(float D, float phi, float A, const float* cos_tab, int n, float* psi, float* re,
             float* im, int* redo);
}
namespace avx512 {
int FieldRow(float D, float phi, float A, const float* cos_tab, int n, float* psi, float* re,
             float* im, int* redo);
}

}  // namespace qyx::lane_kernels

#endif  // QYX_ARRAY_LANE_KERNELS_H_
