/*
 * Carries one frequency of a design from its geometry through impedance matrix and currents to the
 * far field, either alone or as one of a block. SweepRun::Point fills a block of neighbouring
 * points when the one asked for is not held, then copies that point's records into the shared
 * SweepState and computes its far field there. The matrix must be built before the solver runs,
 * and the solver must finish before the far field reads Z.
 */
#include "array/sweep_point.h"

#include <algorithm>

#include "array/calibrated_point.h"
#include "array/current_solver.h"
#include "array/far_field.h"
#include "elements/impedance_matrix.h"
#include "elements/lane_paths.h"
#include "elements/taper_equiv.h"

namespace qyx {

namespace {

bool SingleFed(const YagiDesign& design) { return design.Feed.kind == FeedKind::kSingle; }

// The far field of a solved point.
PointOutcome FarField(const YagiDesign& design, SweepState& sweep) {
  return ComputeFarField(sweep.Z, sweep.model.ElPos, design.Numel, sweep.common)
             ? PointOutcome::kSolved
             : PointOutcome::kFailed;
}

}  // namespace

void BuildPointMatrix(const YagiDesign& design, float Freq, ElectricalModel& m, ImpedanceMatrix& Z,
                      MutualArgs& mutual) {
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, Freq, m.EqLen, m.StdDia,
             design.MaxSeg, design.ElSpace, m.ElPos);
  float TransZo = design.TransZo;
  if (SingleFed(design)) {
    // With Numel 1 this clears positions 2 and 3, with Numel 2 only position 3, and from 3
    // elements on nothing.
    for (int i = design.Numel + 1; i <= 3; ++i) m.ElPos(i) = 0.0f;
    TransZo = 0.0f;
  }
  FillZMatrix(Z, m.EqLen, m.ElPos, m.StdDia, Freq, design.Numel, TransZo, m.PhaseLen, mutual);
}

PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep) {
  ElectricalModel& m = sweep.model;
  BuildPointMatrix(design, Freq, m, sweep.Z, sweep.mutual);
  if (SingleFed(design)) {
    SolveCurrentsSingle(sweep.Z, design.Numel, design.Feed.DrivenEl);
  } else {
    SolveCurrents(sweep.Z, design.Numel, m.PhaseLen);
  }
  return FarField(design, sweep);
}

PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep,
                           AnalysisModel model) {
  if (model == AnalysisModel::kSpecified) return RunSweepPoint(design, Freq, sweep);
  return RunCalibratedPoint(design, Freq, sweep.model, sweep.Z, sweep.common, sweep.calibrated)
             ? PointOutcome::kSolved
             : PointOutcome::kFailed;
}

SweepRun::SweepRun(const YagiDesign& design, const SweepFrequencies& freq, SweepState& sweep,
                   AnalysisModel model)
    : design_(design), freq_(freq), sweep_(sweep), model_(model) {
  // A SweepState may come from an earlier run, whose held points belong to another design or other
  // frequencies; emptying the block forces the first Point to solve anew.
  sweep_.ahead.first = 0;
  sweep_.ahead.count = 0;
}

void SweepRun::SolveAhead(int p, int width) {
  SolvedAhead& ahead = sweep_.ahead;
  ahead.first = p;
  // The block is cut at the sweep's end: at p = kSweepPoints one slot is filled, whatever the
  // width.
  ahead.count = std::min(width, kSweepPoints - p + 1);
  std::array<ImpedanceMatrix*, kMaxLanes> Z;
  std::array<float, kMaxLanes> L;
  for (int j = 0; j < ahead.count; ++j) {
    // What a point does not write it leaves as the sweep's records hold it.
    ahead.model[j] = sweep_.model;
    ahead.mutual[j] = sweep_.mutual;
    BuildPointMatrix(design_, freq_(p + j), ahead.model[j], ahead.Z[j], ahead.mutual[j]);
    // The solver works through these pointers, so the currents end up in the block's own slots.
    Z[j] = &ahead.Z[j];
    L[j] = ahead.model[j].PhaseLen;
  }
  if (SingleFed(design_)) {
    SolveCurrentsSingleAcross(Z.data(), ahead.count, design_.Numel, design_.Feed.DrivenEl,
                              ahead.work);
  } else {
    SolveCurrentsAcross(Z.data(), ahead.count, design_.Numel, L.data(), ahead.work);
  }
}

PointOutcome SweepRun::Point(int p) {
  if (model_ != AnalysisModel::kSpecified) return RunSweepPoint(design_, freq_(p), sweep_, model_);
  // As many points as the active path has lanes are solved side by side.
  const int width = LaneWidth(ActiveLanePath());
  if (width == 1) return RunSweepPoint(design_, freq_(p), sweep_);
  SolvedAhead& ahead = sweep_.ahead;
  // With first = 5 and count = 4, points 5 to 8 are served from the block, point 7 from slot 2;
  // point 9 or 4 starts a new block there.
  if (ahead.first == 0 || p < ahead.first || p >= ahead.first + ahead.count) SolveAhead(p, width);

  // The point's records into the sweep's: the model and the integral
  // arguments whole, of the matrix the block the point writes.
  const int j = p - ahead.first;
  const int N = design_.Numel;
  sweep_.model = ahead.model[j];
  sweep_.mutual = ahead.mutual[j];
  for (int c = 1; c <= N + 1; ++c) {
    for (int r = 1; r <= N; ++r) sweep_.Z(r, c) = ahead.Z[j](r, c);
  }
  // Not done ahead, since a failed point keeps the patterns of the point before it in the one
  // shared CommonArea.
  return FarField(design_, sweep_);
}

}  // namespace qyx
