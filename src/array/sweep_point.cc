#include "array/sweep_point.h"

#include "array/current_solver.h"
#include "array/far_field.h"
#include "elements/impedance_matrix.h"
#include "elements/taper_equiv.h"

namespace qyx {

PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep) {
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
