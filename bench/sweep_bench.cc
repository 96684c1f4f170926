// Cost of the electrical model: one sweep point (TaperEquiv, FillZMatrix,
// SolveCurrents, ComputeGain, ComputePattern) and the whole 19-point sweep at
// several element counts, against the floor of a point: the sines and
// cosines it cannot avoid.
//
// The floor at N elements is N x 180 sine/cosine pairs (the field
// contributions) plus 3 x N(N-1)/2 pairs (the three integral arguments of
// every element pair), taken as the core takes them, sin and cos in double of
// a float argument, each rounded to float, on the very arguments of the
// point. BM_SweepPoint reports point time / floor time as `floor_ratio`, both
// timed in the same benchmark run on the thread's CPU clock; quote the median of
// --benchmark_repetitions. BM_Sweep runs the 19 points as the programs do
// (SweepRun, which solves the currents of several points side by side where
// the processor has lanes) and reports a nineteenth of its time over the
// floor as `floor_ratio`.
//
// The second argument is the lane path the core is made to take: 0 scalar,
// 1 AVX2, 2 AVX-512 (elements/lane_paths.h); a path the processor lacks is
// skipped. The floor is always the scalar C library's.
#include <benchmark/benchmark.h>

#include <array>
#include <ctime>
#include <cmath>
#include <vector>

#include "array/far_field.h"
#include "array/angle_tables.h"
#include "array/current_solver.h"
#include "array/sweep_point.h"
#include "lane_path_arg.h"
#include "long_beam.h"

namespace qyx {
namespace {

constexpr float kPointFreq = 145.0f;  // MHz, mid-band of BeamOf
constexpr float kTwoPi = 6.28318548f;

// The arguments of every sine/cosine pair of the floor, from one analysed
// point: psi = D_i CosTab(k) + phi_i for the field contributions and
// u0, u1, u2 of every element pair (all three, whichever branch the
// integrals take), each formed as the core forms it.
std::vector<float> FloorArguments(const YagiDesign& design) {
  static SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  RunSweepPoint(design, kPointFreq, sweep);
  const int n = design.Numel;
  const ElementVec& pos = sweep.model.ElPos;
  std::vector<float> x;
  for (int i = 1; i <= n; ++i) {
    const Complex& I = sweep.Z(i, n + 1);
    const float phi = static_cast<float>(std::atan2(double{I.im}, double{I.re}));
    const float D = static_cast<float>((double{pos(i)} - double{pos(2)}) * kTwoPi);
    for (int k = 1; k <= kAngleSteps; ++k) {
      x.push_back(static_cast<float>(double{D} * sweep.common.tables.CosTab(k) + phi));
    }
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const float d = static_cast<float>(std::fabs(double{pos(i)} - double{pos(j)}));
      const float s = static_cast<float>(std::sqrt(double{static_cast<float>(double{d} * d + 0.25)}));
      x.push_back(static_cast<float>(double{kTwoPi} * d));
      x.push_back(static_cast<float>((double{s} + 0.5) * kTwoPi));
      x.push_back(static_cast<float>((double{s} - 0.5) * kTwoPi));
    }
  }
  return x;
}

struct Floor {
  std::vector<float> x;
  std::vector<float> sin_x;
  std::vector<float> cos_x;

  explicit Floor(const YagiDesign& design)
      : x(FloorArguments(design)), sin_x(x.size()), cos_x(x.size()) {}

  // The bare transcendental work of one point.
  void Run() {
    for (std::size_t m = 0; m < x.size(); ++m) {
      const double v = x[m];
      sin_x[m] = static_cast<float>(std::sin(v));
      cos_x[m] = static_cast<float>(std::cos(v));
    }
    benchmark::ClobberMemory();
  }
};

void RunPoint(const YagiDesign& design, SweepState& sweep) {
  RunSweepPoint(design, kPointFreq, sweep);
  benchmark::DoNotOptimize(sweep.common.FbDb);
}

// The thread's own CPU time: on a machine shared with other work the
// quotient of two spans then depends little on what else runs meanwhile.
struct Clock {
  using time_point = double;  // nanoseconds
  static time_point now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
  }
};

double NanosSince(Clock::time_point start) { return Clock::now() - start; }

void BM_Floor(benchmark::State& state) {
  Floor floor(BeamOf(static_cast<int>(state.range(0))));
  for (auto _ : state) floor.Run();
  state.counters["pairs"] = static_cast<double>(floor.x.size());
}

// The point is timed over the benchmark's own iterations, then the floor over
// as many, back to back with the same clock.
void BM_SweepPoint(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign design = BeamOf(static_cast<int>(state.range(0)));
  Floor floor(design);
  static SweepState sweep;
  BuildAngleTables(sweep.common.tables);

  const Clock::time_point point_start = Clock::now();
  for (auto _ : state) RunPoint(design, sweep);
  const double point_ns = NanosSince(point_start);

  const Clock::time_point floor_start = Clock::now();
  for (benchmark::IterationCount m = 0; m < state.iterations(); ++m) floor.Run();
  const double floor_ns = NanosSince(floor_start);

  state.counters["floor_ratio"] = point_ns / floor_ns;
}

void BM_Sweep(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign design = BeamOf(static_cast<int>(state.range(0)));
  Floor floor(design);
  static SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  const float step = (design.FreqHigh - design.FreqLow) / (kSweepPoints - 1);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, step);

  const Clock::time_point sweep_start = Clock::now();
  for (auto _ : state) {
    SweepRun points(design, freq, sweep);
    for (int point = 1; point <= kSweepPoints; ++point) points.Point(point);
    benchmark::DoNotOptimize(sweep.common.FbDb);
  }
  const double sweep_ns = NanosSince(sweep_start);

  const Clock::time_point floor_start = Clock::now();
  for (benchmark::IterationCount m = 0; m < state.iterations(); ++m) floor.Run();
  const double floor_ns = NanosSince(floor_start);

  state.counters["floor_ratio"] = sweep_ns / kSweepPoints / floor_ns;
}

// The currents of eight points of the sweep, solved side by side
// (SolveCurrentsAcross) on the benchmark's path; the matrices are rebuilt
// from copies outside the timing.
void BM_SolveEight(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign design = BeamOf(static_cast<int>(state.range(0)));
  constexpr int kPoints = 8;
  static SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  static std::array<ImpedanceMatrix, kPoints> built;
  static std::array<ImpedanceMatrix, kPoints> Z;
  std::array<float, kPoints> L;
  std::array<ImpedanceMatrix*, kPoints> each;
  for (int j = 0; j < kPoints; ++j) {
    RunSweepPoint(design, 144.0f + 0.25f * j, sweep);
    built[j] = sweep.Z;
    L[j] = sweep.model.PhaseLen;
    each[j] = &Z[j];
  }
  static PackedMatrices work;
  for (auto _ : state) {
    state.PauseTiming();
    Z = built;
    state.ResumeTiming();
    SolveCurrentsAcross(each.data(), kPoints, design.Numel, L.data(), work);
    benchmark::DoNotOptimize(Z[0](1, 1));
  }
}

void ElementsAndPaths(benchmark::internal::Benchmark* b) {
  for (const int n : {3, 12, 20, 35}) {
    for (const int path : kEveryLanePath) b->Args({n, path});
  }
}

BENCHMARK(BM_Floor)->Arg(3)->Arg(12)->Arg(20)->Arg(35);
BENCHMARK(BM_SweepPoint)->Apply(ElementsAndPaths);
BENCHMARK(BM_Sweep)->Apply(ElementsAndPaths);
BENCHMARK(BM_SolveEight)->Apply(ElementsAndPaths);

}  // namespace
}  // namespace qyx
