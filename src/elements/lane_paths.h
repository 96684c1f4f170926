// The paths the sweep's hot loops can take: the scalar code, or the same
// operations across 4 (AVX2) or 8 (AVX-512) double lanes, every float the
// same bit for bit (elements/lanes.h). The build targets plain x86-64, so
// the path is chosen when first asked for, from what the processor has; other
// processors, and builds without the vector files, have the scalar path only.
// The page's engine comes as two WebAssembly builds, one with SIMD128's four
// lanes and one without, and the page loads the first only where the browser
// validates SIMD128 code: in that build the SIMD128 path is always there.
//
// The vector sine and cosine agree with the C library's, rounded to float,
// because the library's results lie within one unit in the last place of a
// double of the true values (glibc's do; qyx-sincos-check compares the two
// over every float the vector code serves). The first choice checks that
// property on a sample of arguments and keeps to the scalar path where it
// does not hold.
#ifndef QYX_ELEMENTS_LANE_PATHS_H_
#define QYX_ELEMENTS_LANE_PATHS_H_

#include <vector>

namespace qyx {

enum class LanePath {
  kScalar,
  kAvx2,
  kAvx512,
  kSimd128,
};

// The path the core takes: the widest one the processor has and the sample
// check allows, unless UseLanePath chose another.
LanePath ActiveLanePath();

// The paths this build and this processor have, scalar first.
std::vector<LanePath> AvailableLanePaths();

// Makes the core take `path` from now on (for tests and benchmarks); false,
// and nothing changed, where the path is not available. Not to be called
// while another thread runs a sweep.
bool UseLanePath(LanePath path);

const char* LanePathName(LanePath path);

// The double lanes of `path`: 1, 4 (AVX2, SIMD128) or 8 (AVX-512).
int LaneWidth(LanePath path);

// Whether the vector sine and cosine of `path`, with their fallback, give the
// C library's float results on the start-up sample.
bool LanePathPassesSample(LanePath path);

// The same check against the given sine and cosine in place of the C
// library's (whose results the vector code still takes for the lanes it hands
// over): whether every float of the sample agrees.
bool LanePathAgreesOnSample(LanePath path, double (*sin_of)(double), double (*cos_of)(double));

// sin x and cos x in double of each float x[m], each rounded to float, as
// the core's scalar code takes them, on `path` (n >= 8 for the vector
// paths).
void SinCosFloats(LanePath path, const float* x, int n, float* sin_x, float* cos_x);

}  // namespace qyx

#endif  // QYX_ELEMENTS_LANE_PATHS_H_
