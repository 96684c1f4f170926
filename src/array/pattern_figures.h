// Figures read off the E- and H-plane power patterns of one sweep point
// (HPlane, EPlane after ComputePattern): the worst rear ratio and the -3 dB
// (half-power) beamwidths.
//
// Angle step k = 1..180 stands for (k - 0.5) degrees from the forward
// direction; the patterns are symmetric about the boom, so a beamwidth is
// twice the angle at which the level first falls to half the forward power,
// the level that "-3 dB" rounds (-3.0103 dB). Levels are those
// of the report, RelativeLevel against step 1, the forward direction. Each
// figure is carried in double and rounded to float; nothing here allocates.
#ifndef QYX_ARRAY_PATTERN_FIGURES_H_
#define QYX_ARRAY_PATTERN_FIGURES_H_

#include <optional>

#include "model/model.h"

namespace qyx {

using PlanePower = Vec<float, 0, kAngleSteps>;

// The level that bounds the beam: half the forward power, 10 log10(1/2) dB.
inline constexpr float kBeamEdgeDb = -3.0103f;

// Forward power over the strongest direction of the rear half (steps 91 to
// 180, 90.5 to 179.5 degrees), in dB, the smaller of the E- and H-plane
// ratios. Not defined when a forward or rear power is zero or not finite.
std::optional<float> WorstRearRatioDb(const CommonArea& common);

// Full width in degrees between the half-power points, the crossing
// interpolated linearly in dB between the two angle steps around it. Not
// defined when the level never falls to half power in 0..180 degrees or the
// forward power is zero.
std::optional<float> BeamwidthDeg(const PlanePower& plane);

}  // namespace qyx

#endif  // QYX_ARRAY_PATTERN_FIGURES_H_
