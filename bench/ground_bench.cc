// Cost of a sweep over ground against the free-space sweep it extends: the
// 19 points as the programs sweep them (SweepRun), then at each point the
// array over the ground solved again with its images (SolveGroundArray) and
// its figures read off the pattern (ComputeGroundFigures). `over_free` is
// the whole over the free-space sweep alone, both timed in the same run on
// the thread's CPU clock; quote the median of --benchmark_repetitions.
//
// The first argument is the element count of the long 2 m beam (long_beam.h), the second the
// place: 0 perfect ground, 1 average ground, 2 a vertical stack of two over
// average ground; every one a wavelength and a half up.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "array/angle_tables.h"
#include "array/ground_point.h"
#include "array/sweep_point.h"
#include "long_beam.h"

namespace qyx {
namespace {

double CpuNanos() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr double kWavelengthInches = 11802.85 / 145.0;

void BM_SweepOverGround(benchmark::State& state) {
  const YagiDesign design = BeamOf(static_cast<int>(state.range(0)));
  Ground ground;
  ground.height = static_cast<float>(1.5 * kWavelengthInches);
  Stack stack;
  if (state.range(1) == 0) {
    ground.kind = GroundKind::kPerfect;
  } else {
    ground.kind = GroundKind::kReal;
    ground.permittivity = 13.0f;
    ground.conductivity = 0.005f;
  }
  if (state.range(1) == 2) {
    stack.count = 2;
    stack.spacing = static_cast<float>(kWavelengthInches);
  }
  auto sweep = std::make_unique<SweepState>();
  auto images = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  const float step = (design.FreqHigh - design.FreqLow) / (kSweepPoints - 1);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, step);
  auto free_sweep = [&] {
    SweepRun points(design, freq, *sweep);
    for (int p = 1; p <= kSweepPoints; ++p) points.Point(p);
    benchmark::DoNotOptimize(sweep->common.FbDb);
  };

  const double start = CpuNanos();
  for (auto _ : state) {
    free_sweep();
    for (int p = 1; p <= kSweepPoints; ++p) {
      GroundArray array;
      SolveGroundArray(design, freq(p), ground, stack, *images, array);
      benchmark::DoNotOptimize(ComputeGroundFigures(array).peak_gain_dbi);
    }
  }
  const double over_ground_ns = CpuNanos() - start;
  const double free_start = CpuNanos();
  for (benchmark::IterationCount m = 0; m < state.iterations(); ++m) free_sweep();
  const double free_ns = CpuNanos() - free_start;
  state.counters["over_free"] = over_ground_ns / free_ns;
}

BENCHMARK(BM_SweepOverGround)
    ->Args({3, 0})
    ->Args({12, 0})
    ->Args({35, 0})
    ->Args({3, 1})
    ->Args({12, 1})
    ->Args({35, 1})
    ->Args({12, 2});

}  // namespace
}  // namespace qyx
