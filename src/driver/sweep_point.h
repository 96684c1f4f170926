// One sweep point of the electrical model: the tapered elements reduced to
// uniform ones, the impedance matrix, the currents and the forward gain, in
// the order the driver runs them. The results report completes the point
// with the pattern and the front-to-back ratio (ComputePattern).
#ifndef QYX_DRIVER_SWEEP_POINT_H_
#define QYX_DRIVER_SWEEP_POINT_H_

#include "driver/model.h"
#include "elements/mutual_impedance.h"

namespace qyx {

// The working records of one sweep, owned by whoever runs it.
struct SweepState {
  ElectricalModel model{};
  ImpedanceMatrix Z{};
  MutualArgs mutual{};
  CommonArea common{};
};

// TaperEquiv, FillZMatrix, SolveCurrents and ComputeGain at `Freq`. The
// design must lie within the limits of CheckDesignLimits.
void AnalysePoint(const YagiDesign& design, const float& Freq, SweepState& sweep);

// The frequency of every sweep point: FreqLow, then FreqStep added once per
// point in single precision (never recomputed from the point number).
using SweepFrequencies = Vec<float, 1, kSweepPoints>;
SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep);

}  // namespace qyx

#endif  // QYX_DRIVER_SWEEP_POINT_H_
