// qyx-sincos-check: the vector sine and cosine of every lane path this
// processor has, against the C library's, over every float they serve
// (|x| < 512, both signs: 2,281,701,376 arguments). For each path it counts
// the arguments whose float sine or cosine differs from the C library's
// rounded to float (it must be none), and the lanes the vector code handed to
// the C library. With AVX2 it also reports the largest distance, in units in
// the last place of a double, between the vector code's double results and
// the C library's on the lanes it kept, against the 2^12 units of the window
// around float rounding ties that decides which lanes it hands over (with
// AVX2 and WebAssembly's SIMD128, whose four lanes the measure takes).
//
//   qyx-sincos-check [threads [K/N]]   (default 6; a long run: minutes)
//
// With K/N it checks only the K-th of N equal shares of the blocks of
// arguments (K from 0), so that N processes can share the work where there
// are no threads: the counts of the N runs add up to those of one whole run.
//
// Built with -mavx2 (and no FMA), so it runs only where AVX2 is present; and,
// for the SIMD build of the page's engine, with -msimd128 by emscripten
// (`cmake --build build-web/core --target qyx-sincos-check`, run by node,
// one thread).
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "elements/lane_kernels.h"
#include "elements/lane_paths.h"
#include "elements/lanes.h"

namespace qyx {
namespace {

constexpr std::uint32_t kLimitBits = 0x44000000u;  // 512.0f
constexpr int kBlock = 4096;

struct Tally {
  std::atomic<std::uint64_t> checked{0};
  std::atomic<std::uint64_t> differing{0};
  std::atomic<std::uint64_t> handed_over{0};  // of the normal floats
  std::atomic<std::uint64_t> subnormal{0};    // and of 0 and the subnormals
  std::atomic<std::uint64_t> worst_ulps{0};
  std::atomic<std::uint32_t> first_differing{0};
};

using Row = int (*)(const float*, int, float*, float*, int*);

std::uint64_t UlpsApart(double a, double b) {
  const std::int64_t x = __builtin_bit_cast(std::int64_t, a), y = __builtin_bit_cast(std::int64_t, b);
  if ((x < 0) != (y < 0)) return UINT64_MAX;
  return static_cast<std::uint64_t>(x > y ? x - y : y - x);
}

// Arguments of one block: the floats whose bits are first..first + count - 1,
// then the same negated.
void CheckBlock(Row row, bool measure, std::uint32_t first, int count, Tally& tally) {
  float x[2 * kBlock] = {}, s[2 * kBlock] = {}, c[2 * kBlock] = {};
  int redo[2 * kBlock];
  for (int m = 0; m < count; ++m) {
    x[m] = __builtin_bit_cast(float, first + static_cast<std::uint32_t>(m));
    x[count + m] = -x[m];
  }
  const int n = 2 * count;
  const int redone = row(x, n, s, c, redo);
  for (int m = 0; m < redone; ++m) {
    const int at = redo[m];
    s[at] = static_cast<float>(std::sin(double{x[at]}));
    c[at] = static_cast<float>(std::cos(double{x[at]}));
  }
  std::uint64_t differing = 0, worst = 0;
  int next_redo = 0;
  for (int m = 0; m < n; ++m) {
    const double library_sin = std::sin(double{x[m]});
    const double library_cos = std::cos(double{x[m]});
    if (static_cast<float>(library_sin) != s[m] || static_cast<float>(library_cos) != c[m]) {
      if (differing++ == 0) {
        std::uint32_t expected = 0;
        tally.first_differing.compare_exchange_strong(expected, __builtin_bit_cast(std::uint32_t, x[m]));
      }
    }
    const bool kept = next_redo >= redone || redo[next_redo] != m;
    if (!kept) ++next_redo;
    if (measure && kept) {
      const lanes::SinCosLanes<4> v = lanes::SinCos<4>(lanes::Splat<4>(double{x[m]}));
      const std::uint64_t apart =
          std::max(UlpsApart(v.sin[0], library_sin), UlpsApart(v.cos[0], library_cos));
      worst = std::max(worst, apart);
    }
  }
  tally.checked += static_cast<std::uint64_t>(n);
  tally.differing += differing;
  std::uint64_t tiny = 0;
  for (int m = 0; m < redone; ++m) tiny += std::fabs(x[redo[m]]) < 0x1.0p-126f;
  tally.handed_over += static_cast<std::uint64_t>(redone) - tiny;
  tally.subnormal += tiny;
  std::uint64_t seen = tally.worst_ulps.load();
  while (worst > seen && !tally.worst_ulps.compare_exchange_weak(seen, worst)) {
  }
}

// The share of the blocks a run checks: those whose index is `part` modulo
// `parts`.
struct Share {
  std::uint32_t part = 0;
  std::uint32_t parts = 1;
};

void CheckPath(const char* name, Row row, bool measure, int threads, Share share) {
  Tally tally;
  std::atomic<std::uint32_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  const auto work = [&] {
    for (;;) {
      const std::uint32_t first = next.fetch_add(kBlock);
      if (first >= kLimitBits) return;
      if (first / kBlock % share.parts != share.part) continue;
      const int count = static_cast<int>(std::min<std::uint32_t>(kBlock, kLimitBits - first));
      CheckBlock(row, measure, first, count, tally);
    }
  };
  if (threads == 1) {
    work();  // on this thread: WebAssembly's build has no others
  } else {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& w : workers) w.join();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%s: %llu arguments, %llu differing; handed to the C library: %llu normal floats"
      " and %llu zeros and subnormals",
      name, static_cast<unsigned long long>(tally.checked.load()),
      static_cast<unsigned long long>(tally.differing.load()),
      static_cast<unsigned long long>(tally.handed_over.load()),
      static_cast<unsigned long long>(tally.subnormal.load()));
  if (tally.differing.load() != 0) {
    std::printf(" (first at %a)", double{__builtin_bit_cast(float, tally.first_differing.load())});
  }
  if (measure) {
    std::printf(", largest distance from the C library's doubles on kept lanes %llu ulps",
                static_cast<unsigned long long>(tally.worst_ulps.load()));
  }
  std::printf(", %.1f s\n", seconds);
}

}  // namespace
}  // namespace qyx

int main(int argc, char** argv) {
  using namespace qyx;
  const int threads = argc > 1 ? std::atoi(argv[1]) : 6;
  Share share;
  unsigned part = 0, parts = 1;
  if (argc > 2 && (std::sscanf(argv[2], "%u/%u", &part, &parts) != 2 || parts == 0 || part >= parts)) {
    parts = 0;
  }
  if (threads < 1 || argc > 3 || parts == 0) {
    std::fprintf(stderr, "usage: qyx-sincos-check [threads [K/N]]\n");
    return 2;
  }
  share = {part, parts};
  if (parts > 1) std::printf("share %u of %u of the blocks\n", part, parts);
  bool any = false;
  for (const LanePath path : AvailableLanePaths()) {
    if (path == LanePath::kScalar) continue;
    // The double results are measured where the lanes are four wide.
    CheckPath(LanePathName(path), lane_kernels::ElementKernelsFor(path)->sin_cos_row,
              path != LanePath::kAvx512, threads, share);
    any = true;
  }
  if (!any) std::printf("no vector path on this processor or build\n");
  return 0;
}
