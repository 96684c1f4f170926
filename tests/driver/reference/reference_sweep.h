// The routines of one sweep point in their first, straightforward form, kept
// as the yardstick of the bit-for-bit test: every float the program stores
// must come out of the tuned routines exactly as it comes out of these. Each
// .cc here is the routine as it stood before the tuning, moved into the
// namespace qyx::reference and otherwise unchanged, but for angle_tables.cc
// and point_figures.cc, written afresh from the rules their comments state,
// so that the program's tables and figures have a yardstick of their own; do
// not tune these.
#ifndef QYX_TESTS_DRIVER_REFERENCE_REFERENCE_SWEEP_H_
#define QYX_TESTS_DRIVER_REFERENCE_REFERENCE_SWEEP_H_

#include <optional>

#include "model/model.h"

namespace qyx::reference {

// Its own copy of the integral arguments, so that no call here can reach the
// tuned routines by argument-dependent lookup.
struct MutualArgs {
  float u0 = 0;
  float u1 = 0;
  float u2 = 0;
};

// CosTab, DipTab and WgtTab, from the stored weights of its own.
void BuildAngleTables(AngleTables& tables);

float Si(const float& x);
float Ci(float& x);

float MutualR(const float& d, MutualArgs& args);
float MutualX(const float& d, MutualArgs& args);

void TaperEquiv(const int& Numel, const SegmentMat& SegLen,
                const SegmentMat& SegDia, const float& f, ElementVec& EqLen,
                float& StdDia, const Vec<int, 1, kMaxElements>& MaxSeg,
                const ElementVec& ElSpace, ElementVec& ElPos);

void FillZMatrix(ImpedanceMatrix& Z, const ElementVec& EqLen,
                 const ElementVec& ElPos, const float& StdDia,
                 const float& Freq, const int& Numel, const float& TransZo,
                 float& PhaseLen, MutualArgs& mutual);

void SolveCurrents(ImpedanceMatrix& Z, const int& N, const float& L);

void ComputeGain(const ImpedanceMatrix& Z, const ElementVec& ElPos,
                 const int& N, CommonArea& common);
void ComputePattern(const int& N, CommonArea& common);
float RelativeLevel(float forward, float power);

// The figures of a point beside GainDb and FbDb, read off its records.
std::optional<Complex> FeedImpedance(const ImpedanceMatrix& Z, int N, float PhaseLen,
                                     float TransZo);
std::optional<float> StandingWaveRatio(const Complex& Zfeed, float Z0);
std::optional<float> WorstRearRatioDb(const CommonArea& common);
std::optional<float> BeamwidthDeg(const Vec<float, 0, kAngleSteps>& plane);

struct SweepState {
  ElectricalModel model{};
  ImpedanceMatrix Z{};
  MutualArgs mutual{};
  CommonArea common{};
};

void AnalysePoint(const YagiDesign& design, const float& Freq, SweepState& sweep);

using SweepFrequencies = Vec<float, 1, kSweepPoints>;
SweepFrequencies SweepFrequenciesOf(float FreqLow, float FreqStep);

}  // namespace qyx::reference

#endif  // QYX_TESTS_DRIVER_REFERENCE_REFERENCE_SWEEP_H_
