// Warnings about a design that is within its limits but almost certainly not
// what its builder meant, mostly typing errors: an element whose equivalent
// length is far from resonance over the whole band, two neighbours closer
// than their own tubes, an element behind the one before it, band edges the
// wrong way round. None of them stops a run; each names the element and the
// figure.
#ifndef QYX_ANALYSIS_DESIGN_WARNINGS_H_
#define QYX_ANALYSIS_DESIGN_WARNINGS_H_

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

// The warnings of `design` (within the limits of CheckDesignLimits), one
// line each without a line end, in element order.
std::vector<std::string> DesignWarnings(const YagiDesign& design);

}  // namespace qyx

#endif  // QYX_ANALYSIS_DESIGN_WARNINGS_H_
