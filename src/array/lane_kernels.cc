/*
 * Maps a lane path to the kernel table of its instruction set, naming only tables this build has;
 * any other path gives null.
 */
#include "array/lane_kernels.h"

#include "elements/lane_paths.h"

namespace qyx::lane_kernels {

const ArrayKernels* ArrayKernelsFor(LanePath path) {
#if defined(QYX_X86_LANES)
  if (path == LanePath::kAvx2) return &avx2::kArrayKernels;
  if (path == LanePath::kAvx512) return &avx512::kArrayKernels;
#endif
#if defined(QYX_WASM_LANES)
  if (path == LanePath::kSimd128) return &simd128::kArrayKernels;
#endif
  (void)path;
  return nullptr;
}

}  // namespace qyx::lane_kernels
