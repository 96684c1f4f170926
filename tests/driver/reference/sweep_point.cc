/*
 * Takes one frequency from element model to gain through the state in SweepState, leaving
 * ComputePattern to the caller, and lists the sweep's frequencies.
 */
#include "reference_sweep.h"

namespace qyx::reference {

void AnalysePoint(const YagiDesign& design, const float& Freq, SweepState& sweep) {
  ElectricalModel& m = sweep.model;
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, Freq, m.EqLen, m.StdDia,
             design.MaxSeg, design.ElSpace, m.ElPos);
  // Needs the lengths and positions TaperEquiv has just stored, and sets the PhaseLen that
  // SolveCurrents takes.
  FillZMatrix(sweep.Z, m.EqLen, m.ElPos, m.StdDia, Freq, design.Numel,
              design.TransZo, m.PhaseLen, sweep.mutual);
  SolveCurrents(sweep.Z, design.Numel, m.PhaseLen);
  ComputeGain(sweep.Z, m.ElPos, design.Numel, sweep.common);
}

SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep) {
  SweepFrequencies freq;
  float f = FreqLow;
  for (int point = 1; point <= kSweepPoints; ++point) {
    freq(point) = f;
    // The sum is rounded to float at every step, so later points can differ in their last bits
    // from FreqLow + (point - 1) * FreqStep.
    f = f + FreqStep;
  }
  return freq;
}

}  // namespace qyx::reference
