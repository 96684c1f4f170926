// The elements' vector kernels for AVX-512, eight double lanes; this file is built
// with -mavx512f (and nothing at all where the build has no vector files).
#include "elements/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX512F__)
#include "elements/lane_kernels_body.h"

namespace qyx::lane_kernels::avx512 {

const ElementKernels kElementKernels = {lanes::SinCosRow<8>, lanes::SiCiRow<8>,
                                     lanes::ExactSeriesRow<8>, lanes::ExactFractionRow<8>};

}  // namespace qyx::lane_kernels::avx512
#endif
