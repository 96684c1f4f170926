// The elements' vector kernels for WebAssembly's SIMD128, four double lanes
// held as two of its registers; this file is built with -msimd128 in the SIMD
// build of the page's engine (and to nothing at all everywhere else).
#include "elements/lane_kernels.h"

#if defined(__wasm_simd128__)
#include "elements/lane_kernels_body.h"

namespace qyx::lane_kernels::simd128 {

const ElementKernels kElementKernels = {lanes::SinCosRow<4>, lanes::SiCiRow<4>,
                                     lanes::ExactSeriesRow<4>, lanes::ExactFractionRow<4>};

}  // namespace qyx::lane_kernels::simd128
#endif
