// Choosing the core's lane path, and the sample check of the C library's
// sine and cosine that the vector paths rely on.
#include "elements/lane_paths.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "elements/lane_kernels.h"

namespace qyx {
namespace {

bool ProcessorHas(LanePath path) {
  switch (path) {
    case LanePath::kScalar:
      return true;
#if defined(QYX_X86_LANES)
    case LanePath::kAvx2:
      return __builtin_cpu_supports("avx2");
    case LanePath::kAvx512:
      return __builtin_cpu_supports("avx512f");
#else
    case LanePath::kAvx2:
    case LanePath::kAvx512:
      return false;
#endif
    case LanePath::kSimd128:
#if defined(QYX_WASM_LANES)
      return true;  // the build that holds it runs only where SIMD128 validates
#else
      return false;
#endif
  }
  return false;
}

void ScalarSinCos(float x, float& sin_x, float& cos_x) {
  sin_x = static_cast<float>(std::sin(double{x}));
  cos_x = static_cast<float>(std::cos(double{x}));
}

// The start-up sample: arguments spread over the whole range the vector
// sine and cosine serve, both signs, from a fixed generator, and the
// arguments where the reduction cancels most (the floats nearest a multiple
// of pi/2 below 512 in size, where a library's error would show first).
constexpr int kSampleSize = 1024;
constexpr float kHardArguments[] = {
    1.57079637f, 4.71238899f, 7.85398149f, 11.0f,       14.1371670f, 20.4203529f, 29.8451309f,
    48.6946869f, 150.796448f, 201.061935f, 289.026520f, 355.0f,      376.991119f, 511.999969f,
};

int SampleArguments(float (&x)[kSampleSize]) {
  int n = 0;
  for (const float hard : kHardArguments) {
    x[n++] = hard;
    x[n++] = -hard;
  }
  std::uint32_t state = 12345u;
  while (n < kSampleSize) {
    state = state * 1664525u + 1013904223u;  // Numerical Recipes' generator
    // A float of magnitude up to 512, its exponent and significand drawn
    // from the generator's top bits.
    const double unit = static_cast<double>(state >> 8) * 0x1.0p-24;
    const float v = static_cast<float>(std::ldexp(unit, static_cast<int>(state % 19u) - 9));
    x[n++] = state & 0x80u ? -v : v;
  }
  return n;
}

double LibrarySin(double x) { return std::sin(x); }
double LibraryCos(double x) { return std::cos(x); }

bool SampleHolds(LanePath path) { return LanePathAgreesOnSample(path, LibrarySin, LibraryCos); }

LanePath BestPath() {
  for (const LanePath path : {LanePath::kAvx512, LanePath::kAvx2, LanePath::kSimd128}) {
    if (ProcessorHas(path) && SampleHolds(path)) return path;
  }
  return LanePath::kScalar;
}

// -1 until the first choice.
std::atomic<int> chosen_path{-1};

}  // namespace

namespace lane_kernels {

const ElementKernels* ElementKernelsFor(LanePath path) {
#if defined(QYX_X86_LANES)
  if (path == LanePath::kAvx2) return &avx2::kElementKernels;
  if (path == LanePath::kAvx512) return &avx512::kElementKernels;
#endif
#if defined(QYX_WASM_LANES)
  if (path == LanePath::kSimd128) return &simd128::kElementKernels;
#endif
  (void)path;
  return nullptr;
}

}  // namespace lane_kernels

namespace {

// Built into this program and present on this processor.
bool Available(LanePath path) {
  return ProcessorHas(path) &&
         (path == LanePath::kScalar || lane_kernels::ElementKernelsFor(path) != nullptr);
}

}  // namespace

LanePath ActiveLanePath() {
  int path = chosen_path.load(std::memory_order_acquire);
  if (path < 0) {
    static const LanePath best = BestPath();  // thread-safe, once
    int expected = -1;
    chosen_path.compare_exchange_strong(expected, static_cast<int>(best));
    path = chosen_path.load(std::memory_order_acquire);
  }
  return static_cast<LanePath>(path);
}

std::vector<LanePath> AvailableLanePaths() {
  std::vector<LanePath> paths;
  for (const LanePath path :
       {LanePath::kScalar, LanePath::kAvx2, LanePath::kAvx512, LanePath::kSimd128}) {
    if (Available(path)) paths.push_back(path);
  }
  return paths;
}

bool UseLanePath(LanePath path) {
  if (!Available(path)) return false;
  chosen_path.store(static_cast<int>(path), std::memory_order_release);
  return true;
}

const char* LanePathName(LanePath path) {
  switch (path) {
    case LanePath::kScalar:
      return "scalar";
    case LanePath::kAvx2:
      return "avx2";
    case LanePath::kAvx512:
      return "avx512";
    case LanePath::kSimd128:
      return "simd128";
  }
  return "?";
}

int LaneWidth(LanePath path) {
  switch (path) {
    case LanePath::kScalar:
      return 1;
    case LanePath::kAvx2:
    case LanePath::kSimd128:
      return 4;
    case LanePath::kAvx512:
      return 8;
  }
  return 1;
}

bool LanePathPassesSample(LanePath path) { return ProcessorHas(path) && SampleHolds(path); }

bool LanePathAgreesOnSample(LanePath path, double (*sin_of)(double), double (*cos_of)(double)) {
  float x[kSampleSize];
  const int n = SampleArguments(x);
  float sin_x[kSampleSize];
  float cos_x[kSampleSize];
  SinCosFloats(path, x, n, sin_x, cos_x);
  for (int m = 0; m < n; ++m) {
    if (static_cast<float>(sin_of(double{x[m]})) != sin_x[m] ||
        static_cast<float>(cos_of(double{x[m]})) != cos_x[m]) {
      return false;
    }
  }
  return true;
}

void SinCosFloats(LanePath path, const float* x, int n, float* sin_x, float* cos_x) {
  const lane_kernels::ElementKernels* kernels =
      ProcessorHas(path) ? lane_kernels::ElementKernelsFor(path) : nullptr;
  constexpr int kWidest = 8;
  if (kernels == nullptr || n < kWidest) {
    for (int m = 0; m < n; ++m) ScalarSinCos(x[m], sin_x[m], cos_x[m]);
    return;
  }
  // Blocks of a bounded size, so that the list of lanes to redo fits.
  constexpr int kBlock = 256;
  int redo[kBlock];
  for (int start = 0; start < n; start += kBlock) {
    const int count = n - start < kBlock ? n - start : kBlock;
    const int first = count < kWidest ? n - kWidest : start;  // a short tail overlaps
    const int length = start + count - first;
    const int redone =
        kernels->sin_cos_row(x + first, length, sin_x + first, cos_x + first, redo);
    for (int m = 0; m < redone; ++m) {
      const int at = first + redo[m];
      ScalarSinCos(x[at], sin_x[at], cos_x[at]);
    }
  }
}

}  // namespace qyx
