// The elements' vector kernels for AVX2, four double lanes; this file is built
// with -mavx2 (and to nothing at all where the build has no vector files).
#include "elements/lane_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include "elements/lane_kernels_body.h"

namespace qyx::lane_kernels::avx2 {

const ElementKernels kElementKernels = {lanes::SinCosRow<4>, lanes::SiCiRow<4>,
                                     lanes::ExactSeriesRow<4>, lanes::ExactFractionRow<4>};

}  // namespace qyx::lane_kernels::avx2
#endif
