// The array's vector kernels for AVX-512, eight double lanes; this file is built
// with -mavx512f (and to nothing at all where the build has no vector files).
#include "array/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX512F__)
#include "array/lane_kernels_body.h"

namespace qyx::lane_kernels::avx512 {

const ArrayKernels kArrayKernels = {lanes::FieldRow<8>, lanes::ReduceAcross<8>};

}  // namespace qyx::lane_kernels::avx512
#endif
