// One sweep point of the electrical model, run to the end: the tapered
// elements reduced to uniform ones, the impedance matrix, the currents, the
// forward gain, and the pattern with the front-to-back ratio. Every program
// that sweeps a design runs its points through RunSweepPoint.
#ifndef QYX_ARRAY_SWEEP_POINT_H_
#define QYX_ARRAY_SWEEP_POINT_H_

#include "elements/mutual_impedance.h"
#include "model/model.h"

namespace qyx {

// The working records of one sweep, owned by whoever runs it.
struct SweepState {
  ElectricalModel model{};
  ImpedanceMatrix Z{};
  MutualArgs mutual{};
  CommonArea common{};
};

enum class PointOutcome {
  kSolved,
  // An element current came out exactly zero: GainDb and FbDb are 0 and
  // the patterns keep the previous point's values.
  kFailed,
};

// TaperEquiv, FillZMatrix, SolveCurrents, ComputeGain and, where the point
// did not fail, ComputePattern at `Freq`; for a single-fed design the
// matrix has no line term and SolveCurrentsSingle drives its one element. The design must lie within the
// limits of CheckDesignLimits.
PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep);

// The frequency of every sweep point: FreqLow, then FreqStep added once per
// point in single precision (never recomputed from the point number).
using SweepFrequencies = Vec<float, 1, kSweepPoints>;
SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep);

}  // namespace qyx

#endif  // QYX_ARRAY_SWEEP_POINT_H_
