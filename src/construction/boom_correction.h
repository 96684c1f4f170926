// The boom correction of VHF and UHF elements that pass through a metal
// boom: the boom makes such an element act shorter than its free-space
// length, so the builder cuts it longer by
//
//   C = BD * (12.5975 * b - 114.5 * b^2),   b = BD / lambda,
//
// BD the boom's outer diameter and lambda the wavelength at the band
// centre (the fit to DL6WU's measured curve as G3SEK gives it). C is added
// once to the whole element when it is insulated from the boom and twice
// when it is bonded to it (through it and in contact); an element that does
// not pass through a metal boom takes none.
//
// The fit holds for booms up to b = 0.055 (where it peaks) and for elements
// of 4 to 10 mm; outside that it says so rather than extrapolate.
#ifndef QYX_CONSTRUCTION_BOOM_CORRECTION_H_
#define QYX_CONSTRUCTION_BOOM_CORRECTION_H_

#include <optional>
#include <string>

#include "design/design_details.h"

namespace qyx {

// The widest boom the fit holds for, in wavelengths.
inline constexpr double kWidestCorrectedBoomWl = 0.055;
// The element diameters the published measurements cover, millimetres.
inline constexpr double kThinnestCorrectedElementMm = 4.0;
inline constexpr double kThickestCorrectedElementMm = 10.0;

// C for a boom of `boom_diameter` at `wavelength` (both inches), in inches;
// empty when b is not below kWidestCorrectedBoomWl.
std::optional<double> BoomCorrectionOnce(double boom_diameter, double wavelength);

// How many times C is added for `mounting`: 1 insulated, 2 bonded, 0 none.
int CorrectionsFor(BoomMounting mounting);

// Whether an element of `diameter` inches lies within the published range.
bool CorrectionCovers(double element_diameter);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_BOOM_CORRECTION_H_
