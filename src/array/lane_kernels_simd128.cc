// The array's vector kernels for WebAssembly's SIMD128, four double lanes
// held as two of its registers; this file is built with -msimd128 in the SIMD
// build of the page's engine (and to nothing at all everywhere else).
#include "array/lane_kernels.h"

#if defined(__wasm_simd128__)
#include "array/lane_kernels_body.h"

namespace qyx::lane_kernels::simd128 {

const ArrayKernels kArrayKernels = {lanes::FieldRow<4>, lanes::ReduceAcross<4>};

}  // namespace qyx::lane_kernels::simd128
#endif
