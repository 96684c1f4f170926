#include "array/calibrated_point.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "array/current_solver.h"
#include "elements/taper_equiv.h"

namespace qyx {
namespace {

using Phasor = std::complex<double>;

constexpr double kWaveNumber = 2.0 * std::numbers::pi;  // per wavelength
constexpr double kFarFieldOhms = 60.0;                  // eta / 2 pi
// Scales the patterns alike, as the specified model's contributions are
// scaled; it cancels in every level read off them.
constexpr double kAmplitudeScale = 73.0;
constexpr double kDegree = std::numbers::pi / 180.0;

double Db(double ratio) { return 10.0 * std::log10(ratio); }

}  // namespace

bool CalibratedFarField(const ImpedanceMatrix& Z, const ElementVec& ElPos, int N,
                        const CalibratedElements& elements, CommonArea& common) {
  std::array<Phasor, kMaxElements> I;
  for (int i = 1; i <= N; ++i) {
    const Complex& c = Z(i, N + 1);
    if (c.re == 0.0f && c.im == 0.0f) {
      common.GainDb = 0.0f;
      common.FbDb = 0.0f;
      return false;
    }
    I[i - 1] = {double{c.re}, double{c.im}};
  }
  // Per element: its phase distance from element 2 along the boom, its
  // weight along the boom, and the terms of its own pattern.
  std::array<double, kMaxElements> D, cos_kh, sin_kh;
  std::array<Phasor, kMaxElements> w;
  for (int i = 0; i < N; ++i) {
    const double kh = kWaveNumber * elements.h[i];
    D[i] = kWaveNumber * (double{ElPos(i + 1)} - ElPos(2));
    cos_kh[i] = std::cos(kh);
    sin_kh[i] = std::sin(kh);
    w[i] = I[i] * std::tan(kh / 2.0);
  }

  Phasor forward = 0.0, back = 0.0;
  for (int i = 0; i < N; ++i) {
    forward += w[i] * std::polar(1.0, D[i]);
    back += w[i] * std::polar(1.0, -D[i]);
  }
  double radiated = 0.0;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      radiated += elements.R[i][j] * (std::conj(I[i]) * I[j]).real();
    }
  }
  radiated *= 0.5;
  common.GainDb = static_cast<float>(Db(kFarFieldOhms * std::norm(forward) / radiated));
  common.FbDb = static_cast<float>(Db(std::norm(forward) / std::norm(back)));

  for (int k = 1; k <= kAngleSteps; ++k) {
    const double t = (k - 0.5) * kDegree;  // off the forward direction
    const double c = std::cos(t), s = std::sin(t);
    Phasor h = 0.0, e = 0.0;
    for (int i = 0; i < N; ++i) {
      const Phasor phase = std::polar(1.0, D[i] * c);
      h += w[i] * phase;
      // In the E plane the direction is 90 - t degrees off the element.
      const double kh = kWaveNumber * elements.h[i];
      const double pattern = (std::cos(kh * s) - cos_kh[i]) / (c * sin_kh[i]);
      e += I[i] * pattern * phase;
    }
    common.HPlane(k) = static_cast<float>(kAmplitudeScale * kAmplitudeScale * std::norm(h));
    common.EPlane(k) = static_cast<float>(kAmplitudeScale * kAmplitudeScale * std::norm(e));
  }
  common.HPlane(0) = common.HPlane(1);
  common.EPlane(0) = common.EPlane(1);
  return true;
}

bool RunCalibratedPoint(const YagiDesign& design, float Freq, ElectricalModel& m,
                        ImpedanceMatrix& Z, CommonArea& common, CalibratedElements& elements) {
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, Freq, m.EqLen, m.StdDia, design.MaxSeg,
             design.ElSpace, m.ElPos);
  const bool single = design.Feed.kind == FeedKind::kSingle;
  float TransZo = design.TransZo;
  if (single) {
    // As in the specified model: no line, and the positions of elements 2
    // and 3 that the design lacks held at element 1's.
    for (int i = design.Numel + 1; i <= 3; ++i) m.ElPos(i) = 0.0f;
    TransZo = 0.0f;
  }
  FillCalibratedZMatrix(Z, m.EqLen, m.ElPos, m.StdDia, Freq, design.Numel, TransZo, m.PhaseLen,
                        elements);
  if (single) {
    SolveCurrentsSingle(Z, design.Numel, design.Feed.DrivenEl);
  } else {
    SolveCurrents(Z, design.Numel, m.PhaseLen);
  }
  return CalibratedFarField(Z, m.ElPos, design.Numel, elements, common);
}

}  // namespace qyx
