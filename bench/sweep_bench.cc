// Cost of the electrical model: one sweep point (TaperEquiv, FillZMatrix,
// SolveCurrents, ComputeGain, ComputePattern) at several element counts, and
// the whole 19-point sweep.
#include <benchmark/benchmark.h>

#include "array/far_field.h"
#include "driver/angle_tables.h"
#include "driver/sweep_point.h"

namespace qyx {
namespace {

// A long 2 m beam of N elements: a reflector, the driven pair, directors
// shortening gently along a boom of about 0.2 wavelength spacings, each
// element three telescoping tubes.
YagiDesign BeamOf(int n) {
  YagiDesign d;
  d.Numel = n;
  d.FreqLow = 144.0f;
  d.FreqHigh = 146.0f;
  d.TransZo = 200.0f;
  for (int i = 1; i <= n; ++i) {
    const float half = i == 1 ? 20.5f : i <= 3 ? 19.6f - 0.4f * (i - 2) : 18.8f - 0.06f * (i - 4);
    d.MaxSeg(i) = 3;
    d.SegDia(i, 1) = 0.375f;
    d.SegDia(i, 2) = 0.3125f;
    d.SegDia(i, 3) = 0.25f;
    d.SegLen(i, 1) = 6.0f;
    d.SegLen(i, 2) = 6.0f;
    d.SegLen(i, 3) = half - 12.0f;
    if (i < n) d.ElSpace(i) = i == 1 ? 16.0f : i == 2 ? 8.0f : 16.5f;
  }
  return d;
}

void BM_SweepPoint(benchmark::State& state) {
  const YagiDesign design = BeamOf(static_cast<int>(state.range(0)));
  SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  const float freq = 145.0f;
  for (auto _ : state) {
    AnalysePoint(design, freq, sweep);
    ComputePattern(design.Numel, sweep.common);
    benchmark::DoNotOptimize(sweep.common.FbDb);
  }
}
BENCHMARK(BM_SweepPoint)->Arg(3)->Arg(12)->Arg(20)->Arg(35);

void BM_Sweep(benchmark::State& state) {
  const YagiDesign design = BeamOf(static_cast<int>(state.range(0)));
  SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  const float step = (design.FreqHigh - design.FreqLow) / 18.0f;
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, step);
  for (auto _ : state) {
    for (int point = 1; point <= kSweepPoints; ++point) {
      AnalysePoint(design, freq(point), sweep);
      ComputePattern(design.Numel, sweep.common);
    }
    benchmark::DoNotOptimize(sweep.common.FbDb);
  }
}
BENCHMARK(BM_Sweep)->Arg(35);

}  // namespace
}  // namespace qyx
