// The calibrated model's cost beside the specified model's: one sweep point
// (TaperEquiv, the matrix, the currents, the far field) of each, and the
// calibrated point's two parts, the matrix fill and the far field, on the
// same 2 m beam of N elements at 145 MHz, on each lane path (the second
// argument, bench/lane_path_arg.h). Figures in bench/NOTES.md.
#include <benchmark/benchmark.h>

#include "array/angle_tables.h"
#include "array/calibrated_point.h"
#include "array/sweep_point.h"
#include "elements/calibrated_matrix.h"
#include "elements/taper_equiv.h"
#include "lane_path_arg.h"
#include "model/model.h"

namespace qyx {
namespace {

constexpr float kFreq = 145.0f;

// A reflector, the driven element, directors shortening along a boom of
// about 0.2 wavelength spacings; one 6 mm rod an element, fed at element 2.
YagiDesign CalibratedBeam(int n) {
  YagiDesign d;
  d.Numel = n;
  d.FreqLow = 144.0f;
  d.FreqHigh = 146.0f;
  d.Feed.kind = FeedKind::kSingle;
  d.Feed.DrivenEl = 2;
  for (int i = 1; i <= n; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 0.236f;
    d.SegLen(i, 1) = i == 1 ? 20.2f : i == 2 ? 19.2f : 18.4f - 0.05f * (i - 3);
    if (i < n) d.ElSpace(i) = i == 1 ? 16.0f : i == 2 ? 8.0f : 16.5f;
  }
  return d;
}

void BM_PointSpecified(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign design = CalibratedBeam(static_cast<int>(state.range(0)));
  static SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunSweepPoint(design, kFreq, sweep, AnalysisModel::kSpecified));
  }
}

void BM_PointCalibrated(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign design = CalibratedBeam(static_cast<int>(state.range(0)));
  static SweepState sweep;
  BuildAngleTables(sweep.common.tables);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunSweepPoint(design, kFreq, sweep, AnalysisModel::kCalibrated));
  }
}

void BM_CalibratedFill(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign d = CalibratedBeam(static_cast<int>(state.range(0)));
  static SweepState sweep;
  ElectricalModel& m = sweep.model;
  TaperEquiv(d.Numel, d.SegLen, d.SegDia, kFreq, m.EqLen, m.StdDia, d.MaxSeg, d.ElSpace, m.ElPos);
  for (auto _ : state) {
    FillCalibratedZMatrix(sweep.Z, m.EqLen, m.ElPos, m.StdDia, kFreq, d.Numel, 0.0f, m.PhaseLen,
                          sweep.calibrated);
    benchmark::ClobberMemory();
  }
}

void BM_CalibratedFarField(benchmark::State& state) {
  if (!TakePath(state, 1)) return;
  const YagiDesign d = CalibratedBeam(static_cast<int>(state.range(0)));
  static SweepState sweep;
  RunSweepPoint(d, kFreq, sweep, AnalysisModel::kCalibrated);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        CalibratedFarField(sweep.Z, sweep.model.ElPos, d.Numel, sweep.calibrated, sweep.common));
  }
}

// N elements on each path.
void EveryPath(benchmark::internal::Benchmark* b) {
  for (const int n : {3, 12, 35}) {
    for (const int path : kEveryLanePath) b->Args({n, path});
  }
}

BENCHMARK(BM_PointSpecified)->Apply(EveryPath);
BENCHMARK(BM_PointCalibrated)->Apply(EveryPath);
BENCHMARK(BM_CalibratedFill)->Apply(EveryPath);
BENCHMARK(BM_CalibratedFarField)->Apply(EveryPath);

}  // namespace
}  // namespace qyx
