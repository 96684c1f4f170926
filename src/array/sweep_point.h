// One sweep point of the electrical model, run to the end: the tapered
// elements reduced to uniform ones, the impedance matrix, the currents, the
// forward gain, and the pattern with the front-to-back ratio. Every program
// that sweeps a design runs its points through RunSweepPoint.
#ifndef QYX_ARRAY_SWEEP_POINT_H_
#define QYX_ARRAY_SWEEP_POINT_H_

#include <array>

#include "array/current_solver.h"
#include "elements/calibrated_matrix.h"
#include "elements/mutual_impedance.h"
#include "model/analysis_model.h"
#include "model/band_values.h"
#include "model/model.h"

namespace qyx {

// Points of a sweep whose currents SweepRun has solved ahead, up to a lane
// per point: each point's records as its TaperEquiv, FillZMatrix and solver
// leave them, and the solver's workspace.
struct SolvedAhead {
  int first = 0;  // the sweep point in slot 0; 0 when none is held
  int count = 0;
  std::array<ElectricalModel, kMaxLanes> model{};
  std::array<ImpedanceMatrix, kMaxLanes> Z{};
  std::array<MutualArgs, kMaxLanes> mutual{};
  PackedMatrices work{};
};

// The working records of one sweep, owned by whoever runs it.
struct SweepState {
  ElectricalModel model{};
  ImpedanceMatrix Z{};
  MutualArgs mutual{};
  CommonArea common{};
  SolvedAhead ahead{};
  CalibratedElements calibrated{};  // the calibrated model's elements
};

enum class PointOutcome {
  kSolved,
  // An element current came out exactly zero: GainDb and FbDb are 0 and
  // the patterns keep the previous point's values.
  kFailed,
};

// TaperEquiv and FillZMatrix at `Freq`: the equivalent elements into `m`
// and the impedance matrix into `Z`. A single-fed design has no line (a
// TransZo of 0 adds exactly nothing to Z(2,2)), and the positions of
// elements 2 (the phase reference of the far field) and 3 that it lacks are
// held at element 1's, so that nothing left from another design enters the
// point.
void BuildPointMatrix(const YagiDesign& design, float Freq, ElectricalModel& m, ImpedanceMatrix& Z,
                      MutualArgs& mutual);

// TaperEquiv, FillZMatrix, SolveCurrents, ComputeGain and, where the point
// did not fail, ComputePattern at `Freq`; for a single-fed design the
// matrix has no line term and SolveCurrentsSingle drives its one element. The design must lie within the
// limits of CheckDesignLimits.
PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep);

// RunSweepPoint in the specified model; in the calibrated one,
// RunCalibratedPoint (array/calibrated_point.h) on the same records.
PointOutcome RunSweepPoint(const YagiDesign& design, float Freq, SweepState& sweep,
                           AnalysisModel model);

// The points of one sweep of `design`: Point(p) does what
// RunSweepPoint(design, freq(p), sweep) does and leaves every record the same,
// bit for bit, but where the processor has lanes it solves the currents of
// the next points (as many as it has lanes) together, when the first of them
// is asked for. Points are best asked for in increasing order; any other
// order only costs time. The design, the frequencies and `sweep` must stay
// as they are while the points are run. In the calibrated model each point
// is RunSweepPoint(design, freq(p), sweep, model).
class SweepRun {
 public:
  SweepRun(const YagiDesign& design, const SweepFrequencies& freq, SweepState& sweep,
           AnalysisModel model = kDefaultAnalysisModel);
  PointOutcome Point(int p);

 private:
  void SolveAhead(int p, int width);

  const YagiDesign& design_;
  const SweepFrequencies& freq_;
  SweepState& sweep_;
  AnalysisModel model_;
};

}  // namespace qyx

#endif  // QYX_ARRAY_SWEEP_POINT_H_
