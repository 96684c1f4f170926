// The array's vector kernels for AVX2, four double lanes; this file is built
// with -mavx2 (and to nothing at all where the build has no vector files).
#include "array/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include "array/lane_kernels_body.h"

namespace qyx::lane_kernels::avx2 {

const ArrayKernels kArrayKernels = {lanes::FieldRow<4>, lanes::ReduceAcross<4>};

}  // namespace qyx::lane_kernels::avx2
#endif
