// The lane path a benchmark makes the core take, from one of its arguments:
// 0 scalar, 1 AVX2, 2 AVX-512 (elements/lane_paths.h).
#ifndef QYX_BENCH_LANE_PATH_ARG_H_
#define QYX_BENCH_LANE_PATH_ARG_H_

#include <benchmark/benchmark.h>

#include "elements/lane_paths.h"

namespace qyx {

// Makes the core take the path of argument `arg`, and labels the benchmark
// with it; false, the benchmark skipped, where this processor lacks it.
inline bool TakePath(benchmark::State& state, int arg) {
  const LanePath path = static_cast<LanePath>(state.range(arg));
  if (!UseLanePath(path)) {
    state.SkipWithError("lane path not available on this processor");
    return false;
  }
  state.SetLabel(LanePathName(path));
  return true;
}

inline constexpr int kEveryLanePath[] = {static_cast<int>(LanePath::kScalar),
                                         static_cast<int>(LanePath::kAvx2),
                                         static_cast<int>(LanePath::kAvx512)};

}  // namespace qyx

#endif  // QYX_BENCH_LANE_PATH_ARG_H_
