/*
 * Works on the stored plane powers by angle step: the rear ratio scans both planes and keeps the
 * smaller, the beamwidth walks outward from step 1 until the level crosses the half-power edge.
 */
#include "array/pattern_figures.h"

#include <algorithm>
#include <cmath>

#include "array/far_field.h"

namespace qyx {
namespace {

constexpr int kFirstRearStep = kAngleSteps / 2 + 1;  // 90.5 degrees
constexpr double kStepDeg = 1.0;
constexpr double kHalfStepDeg = 0.5;

double AngleOfStep(int k) { return k * kStepDeg - kHalfStepDeg; }

std::optional<double> RearRatioDb(const PlanePower& plane) {
  const double forward = plane(1);
  double rear = 0.0;
  for (int k = kFirstRearStep; k <= kAngleSteps; ++k) rear = std::max(rear, double{plane(k)});
  // The negated comparisons also refuse a NaN, which a plain `<= 0.0` would let through to the
  // logarithm.
  if (!(forward > 0.0) || !(rear > 0.0) || !std::isfinite(forward) || !std::isfinite(rear)) {
    return std::nullopt;
  }
  return kDbPerDecade * std::log10(forward / rear);
}

}  // namespace

std::optional<float> WorstRearRatioDb(const CommonArea& common) {
  const std::optional<double> e = RearRatioDb(common.EPlane);
  const std::optional<double> h = RearRatioDb(common.HPlane);
  if (!e || !h) return std::nullopt;
  return static_cast<float>(std::min(*e, *h));
}

std::optional<float> BeamwidthDeg(const PlanePower& plane) {
  if (!(plane(1) > 0.0f) || !std::isfinite(plane(1))) return std::nullopt;
  float previous = RelativeLevel(plane(1), plane(1));
  for (int k = 2; k <= kAngleSteps; ++k) {
    const float level = RelativeLevel(plane(1), plane(k));
    // With -2.5103 dB at step 30 and -3.5103 dB at step 31 the fraction is 0.5, the edge lies at
    // 29.5 + 0.5 = 30 degrees and the width is 60.
    if (level <= kBeamEdgeDb) {
      // previous lies above the edge and level at or below it.
      const double fraction = (double{previous} - kBeamEdgeDb) / (double{previous} - level);
      return static_cast<float>(2.0 * (AngleOfStep(k - 1) + fraction * kStepDeg));
    }
    previous = level;
  }
  return std::nullopt;
}

}  // namespace qyx
