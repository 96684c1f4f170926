#include "array/sweep_point.h"

#include "array/current_solver.h"
#include "array/far_field.h"
#include "elements/impedance_matrix.h"
#include "elements/taper_equiv.h"

namespace qyx {

namespace {

// A single-fed design: the same equivalent elements and matrix without the
// line (a TransZo of 0 adds exactly nothing to Z(2,2)), the drive on the
// one driven element. Positions of elements 2 (the phase reference of the
// far field) and 3 that the design lacks are held at element 1's, so that
// nothing left from another design enters the point.
PointOutcome RunSingleFedPoint(const YagiDesign& design, float Freq, SweepState& sweep) {
  ElectricalModel& m = sweep.model;
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, Freq, m.EqLen, m.StdDia,
             design.MaxSeg, design.ElSpace, m.ElPos);
  for (int i = design.Numel + 1; i <= 3; ++i) m.ElPos(i) = 0.0f;
  constexpr float kNoLine = 0.0f;
  FillZMatrix(sweep.Z, m.EqLen, m.ElPos, m.StdDia, Freq, design.Numel, kNoLine, m.PhaseLen,
              sweep.mutual);
  SolveCurrentsSingle(sweep.Z, design.Numel, design.Feed.DrivenEl);
  ComputeGain(sweep.Z, m.ElPos, design.Numel, sweep.common);
  if (PointFailed(sweep.common)) return PointOutcome::kFailed;
  ComputePattern(design.Numel, sweep.common);
  return PointOutcome::kSolved;
}

}  // namespace

PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep) {
  if (design.Feed.kind == FeedKind::kSingle) return RunSingleFedPoint(design, Freq, sweep);
  ElectricalModel& m = sweep.model;
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, Freq, m.EqLen, m.StdDia,
             design.MaxSeg, design.ElSpace, m.ElPos);
  FillZMatrix(sweep.Z, m.EqLen, m.ElPos, m.StdDia, Freq, design.Numel,
              design.TransZo, m.PhaseLen, sweep.mutual);
  SolveCurrents(sweep.Z, design.Numel, m.PhaseLen);
  ComputeGain(sweep.Z, m.ElPos, design.Numel, sweep.common);
  if (PointFailed(sweep.common)) return PointOutcome::kFailed;
  ComputePattern(design.Numel, sweep.common);
  return PointOutcome::kSolved;
}

SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep) {
  SweepFrequencies freq;
  float f = FreqLow;
  for (int point = 1; point <= kSweepPoints; ++point) {
    freq(point) = f;
    f = f + FreqStep;
  }
  return freq;
}

}  // namespace qyx
