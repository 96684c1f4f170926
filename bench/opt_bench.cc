// The optimiser's rate: whole-band evaluations (a 19-point sweep of QYX's
// model with the figures the goals need: gain, F/B, F/R, feed impedance
// and SWR) per second, on one thread and on every core, for the bundled
// 3-, 12- and 35-element examples, and a 10-element beam (the 12-element
// example less its last two directors). items_per_second is sweeps per second;
// points_per_second counts single-frequency evaluations (19 per sweep).
// On one thread the second argument is the lane path (lane_path_arg.h); on
// every core the core takes the path it chooses itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "array/angle_tables.h"
#include "array/sweep_point.h"
#include "lane_path_arg.h"
#include "opt/band_figures.h"
#include "opt/design_io.h"

namespace qyx {
namespace {

std::string ExampleOf(int elements) {
  switch (elements) {
    case 3: return "3el-20m.yag";
    case 10:
    case 12: return "12el-2m.yag";
    default: return "35el-2m.yag";
  }
}

void BM_BandEvaluation(benchmark::State& state) {
  if (state.threads() == 1 && !TakePath(state, 1)) return;
  YagiDesign design;
  const std::string path =
      std::string(QYX_SOURCE_DIR) + "/examples/" + ExampleOf(static_cast<int>(state.range(0)));
  if (const std::string error = LoadDesign(path, design); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (state.range(0) == 10) {
    design.Numel = 10;
    design.ElSpace(10) = 0;
  }
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  for (auto _ : state) {
    const BandFigures f = SweepBandFigures(design, 50.0f, *sweep);
    benchmark::DoNotOptimize(f.min_gain);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["points_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSweepPoints,
                         benchmark::Counter::kIsRate);
}

int Cores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

void ExamplesAndPaths(benchmark::internal::Benchmark* b) {
  for (const int n : {3, 10, 12, 35}) {
    for (const int path : kEveryLanePath) b->Args({n, path});
  }
}

BENCHMARK(BM_BandEvaluation)->Apply(ExamplesAndPaths)->UseRealTime();
BENCHMARK(BM_BandEvaluation)->Arg(3)->Arg(10)->Arg(12)->Arg(35)->Threads(Cores())->UseRealTime();

}  // namespace
}  // namespace qyx
