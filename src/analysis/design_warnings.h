// Warnings about a design that is within its limits but almost certainly not
// what its builder meant, mostly typing errors: an element whose equivalent
// length is far from resonance over the whole band, two neighbours closer
// than their own tubes, an element behind the one before it, band edges the
// wrong way round; and figures the model is known not to reach: elements
// too thick for it, an F/B below 0 dB. None of them stops a run; each names
// the element and the figure.
#ifndef QYX_ANALYSIS_DESIGN_WARNINGS_H_
#define QYX_ANALYSIS_DESIGN_WARNINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace qyx {

// An element counts as far from resonance when its equivalent length stays
// below kShortOfResonance of a half wavelength even at the top of the band,
// or above kLongOfResonance even at the bottom: a 0.120 typed for 120 or a
// length typed ten times too long, never a real reflector or director
// (those lie within some 20 per cent of a half wave).
inline constexpr double kShortOfResonance = 0.6;
inline constexpr double kLongOfResonance = 1.4;

// Elements thicker than the model holds for: the induced-EMF model takes a
// sinusoidal current on every element, which holds for thin ones. A beam
// of elements whose equivalent length at the band centre is fewer than
// kFewestDiametersLong times their diameter (xnec2c's 13 cm Yagi, 15 to 19
// diameters, reads F/B 6.6 dB where nec2c gives 13.8) draws one warning.
// Every working beam of the examples is above 60; a 70 cm beam of 10 mm
// rod some 33.
inline constexpr double kFewestDiametersLong = 25;

// The warnings of `design` (within the limits of CheckDesignLimits), one
// line each without a line end, in element order, the thick elements'
// after them.
std::vector<std::string> DesignWarnings(const YagiDesign& design);

// One sweep point's front-to-back ratio, for BackwardsBeamWarning.
struct PointFb {
  float mhz = 0;
  float fb_db = 0;
};

// A beam whose F/B is below 0 dB at any of `points` fires backwards or
// elsewhere there (xnec2c's 137 MHz broadside deck, -3.99 to -1.95 dB),
// so its forward gain is not the beam's: the warning says at how many
// points and where it is lowest. Empty when every F/B is 0 dB or more.
std::optional<std::string> BackwardsBeamWarning(const std::vector<PointFb>& points);

}  // namespace qyx

#endif  // QYX_ANALYSIS_DESIGN_WARNINGS_H_
