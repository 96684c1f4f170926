// Far field of one sweep point, from the element currents in column N + 1 of
// the reduced impedance matrix.
//
// Angle step k = 1..180 stands for (k - 0.5) degrees from the forward
// direction (increasing element number); element 2 is the phase reference.
// ComputeGain stores each element's contribution at every step in FieldRe and
// FieldIm and forms the forward gain over isotropic; ComputePattern sums the
// contributions into the H-plane power HPlane(k) and the E-plane power
// EPlane(k) = HPlane(k) DipTab(k), and forms the front-to-back ratio.
//
// Every stored value is rounded to float; each formula is carried in double.
// Where the processor has lanes (elements/lane_paths.h), each element's row of
// contributions is formed across angle steps, float for float the same.
// Nothing is guarded: a zero forward power, a zero rear power or a zero level
// gives an infinite or NaN figure, which is carried on as it is.
#include "array/far_field.h"

#include <array>
#include <cmath>

#include "array/lane_kernels.h"
#include "elements/lane_paths.h"

namespace qyx {
namespace {

// Scales every contribution alike; it cancels in every ratio formed from them.
constexpr double kAmplitudeScale = 73.0;

double Db(float ratio) { return kDbPerDecade * std::log10(double{ratio}); }

// The sums Sr(k) and Si(k) of the contributions at every angle step, each
// accumulated from 0 in element order with every partial sum stored in float.
// The elements are the outer loop: the 180 sums are independent, so they
// advance side by side instead of one long chain of additions after another.
struct FieldSums {
  AngleVec Sr;
  AngleVec Si;
};

FieldSums SumContributions(const CommonArea& common, int N) {
  FieldSums sums;
  for (int k = 1; k <= kAngleSteps; ++k) {
    sums.Sr(k) = 0.0f;
    sums.Si(k) = 0.0f;
  }
  for (int i = 1; i <= N; ++i) {
    for (int k = 1; k <= kAngleSteps; ++k) {
      sums.Sr(k) = static_cast<float>(double{sums.Sr(k)} + common.FieldRe(i, k));
      sums.Si(k) = static_cast<float>(double{sums.Si(k)} + common.FieldIm(i, k));
    }
  }
  return sums;
}

// Sr^2 + Si^2 at angle step k.
double PowerAt(const FieldSums& sums, int k) {
  return double{sums.Sr(k)} * sums.Sr(k) + double{sums.Si(k)} * sums.Si(k);
}

// One contribution of amplitude A at phase psi, through the C library's
// cosine and sine.
void Contribution(float psi, float A, float& re, float& im) {
  const float cos_psi = static_cast<float>(std::cos(double{psi}));
  const float sin_psi = static_cast<float>(std::sin(double{psi}));
  re = static_cast<float>(double{cos_psi} * A);
  im = static_cast<float>(double{sin_psi} * A);
}

// The same across lanes of angle steps: every step the vector sine and cosine
// cannot vouch for is taken from the C library as above. The row is added
// to the field sums while it is at hand, in element order as
// SumContributions adds it.
void StoreContributionsAcross(lane_kernels::FieldRowKernel row, int i, float D, float phi,
                              float A, CommonArea& common, FieldSums& sums) {
  AngleVec psi;
  AngleVec re;
  AngleVec im;
  std::array<int, kAngleSteps> redo;
  const int redone = row(D, phi, A, common.tables.CosTab.slot.data(), kAngleSteps,
                         psi.slot.data(), re.slot.data(), im.slot.data(), redo.data());
  for (int m = 0; m < redone; ++m) {
    const int k = redo[m] + 1;
    Contribution(psi(k), A, re(k), im(k));
  }
  for (int k = 1; k <= kAngleSteps; ++k) {
    common.FieldRe(i, k) = re(k);
    common.FieldIm(i, k) = im(k);
  }
  for (int k = 1; k <= kAngleSteps; ++k) {
    sums.Sr(k) = static_cast<float>(double{sums.Sr(k)} + re(k));
    sums.Si(k) = static_cast<float>(double{sums.Si(k)} + im(k));
  }
}

// ComputeGain, leaving the field sums it formed in `sums`; false on a failed
// point.
bool GainPass(const ImpedanceMatrix& Z, const ElementVec& ElPos, int N, CommonArea& common,
              FieldSums& sums) {
  // An exactly zero current marks a failed solution; testing first also keeps
  // atan2 from ever seeing two zeros.
  ElementVec A{};
  ElementVec phi{};
  for (int i = 1; i <= N; ++i) {
    const Complex& I = Z(i, N + 1);
    if (I.re == 0.0f && I.im == 0.0f) {
      common.GainDb = 0.0f;
      common.FbDb = 0.0f;
      return false;
    }
    const double re = I.re, im = I.im;
    A(i) = static_cast<float>(kAmplitudeScale * std::sqrt(re * re + im * im));
    phi(i) = static_cast<float>(std::atan2(im, re));
  }

  // Element by element: along one element the phase sweeps smoothly over the
  // angle steps, which suits the scalar sine and cosine (they branch on the
  // size of the argument) and gives the lanes a row of 180 steps.
  const AngleVec& CosTab = common.tables.CosTab;
  const lane_kernels::ArrayKernels* kernels = lane_kernels::ArrayKernelsFor(ActiveLanePath());
  const lane_kernels::FieldRowKernel row = kernels ? kernels->field_row : nullptr;
  if (row != nullptr) sums = FieldSums{};
  for (int i = 1; i <= N; ++i) {
    const float D = static_cast<float>(
        (double{ElPos(i)} - double{ElPos(2)}) * kTwoPi);
    if (row != nullptr) {
      StoreContributionsAcross(row, i, D, phi(i), A(i), common, sums);
      continue;
    }
    // The phases first, in a pass of their own, so that the pass with the
    // sines and cosines does little else.
    AngleVec psi;
    for (int k = 1; k <= kAngleSteps; ++k) {
      psi(k) = static_cast<float>(double{D} * CosTab(k) + phi(i));
    }
    for (int k = 1; k <= kAngleSteps; ++k) {
      Contribution(psi(k), A(i), common.FieldRe(i, k), common.FieldIm(i, k));
    }
  }

  // T / 180 stands for the power averaged over all directions in space; the
  // weights carry the ring solid angle and the element pattern.
  const AngleVec& WgtTab = common.tables.WgtTab;
  if (row == nullptr) sums = SumContributions(common, N);
  const float P1 = static_cast<float>(PowerAt(sums, 1));
  float T = static_cast<float>(double{P1} * WgtTab(1));
  for (int k = 2; k <= kAngleSteps; ++k) {
    T = static_cast<float>(PowerAt(sums, k) * WgtTab(k) + T);
  }
  common.GainDb = static_cast<float>(
      Db(static_cast<float>(double{P1} / (double{T} / kAngleSteps))));
  return true;
}

// ComputePattern from the field sums.
void PatternPass(const FieldSums& sums, CommonArea& common) {
  const AngleVec& DipTab = common.tables.DipTab;
  for (int k = 1; k <= kAngleSteps; ++k) {
    common.HPlane(k) = static_cast<float>(PowerAt(sums, k));
    common.EPlane(k) = static_cast<float>(double{common.HPlane(k)} * DipTab(k));
  }
  common.EPlane(0) = common.EPlane(1);
  common.HPlane(0) = common.HPlane(1);

  // E-plane power 0.5 degrees off the front over 0.5 degrees off the rear.
  common.FbDb = static_cast<float>(Db(static_cast<float>(
      double{common.EPlane(1)} / common.EPlane(kAngleSteps))));
}

}  // namespace

void ComputeGain(const ImpedanceMatrix& Z, const ElementVec& ElPos,
                 int N, CommonArea& common) {
  FieldSums sums;
  GainPass(Z, ElPos, N, common, sums);
}

bool PointFailed(const CommonArea& common) {
  return common.GainDb == 0.0f && common.FbDb == 0.0f;
}

void ComputePattern(int N, CommonArea& common) {
  // The state a failed solution leaves: keep the last full point's pattern.
  if (PointFailed(common)) return;
  PatternPass(SumContributions(common, N), common);
}

bool ComputeFarField(const ImpedanceMatrix& Z, const ElementVec& ElPos, int N,
                     CommonArea& common) {
  FieldSums sums;
  GainPass(Z, ElPos, N, common, sums);
  if (PointFailed(common)) return false;
  PatternPass(sums, common);
  return true;
}

float RelativeLevel(float forward, float power) {
  // Subtracted from +0 so that the forward direction reads +0, not -0.
  return static_cast<float>(
      0.0 - Db(static_cast<float>(double{forward} / power)));
}

}  // namespace qyx
