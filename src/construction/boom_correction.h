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
// The fit is a parabola in b with its peak at b = 0.055: past that it would
// fall again, so a boom that wide gets no figure rather than an
// extrapolated one. The fit has no term for the element's diameter: it is
// taken for every element, and the range the measurements behind it
// covered (4 to 10 mm elements on 2 m, the same fractions of a wavelength
// on any band) only tells the builder where the figure is the formula's
// alone.
#ifndef QYX_CONSTRUCTION_BOOM_CORRECTION_H_
#define QYX_CONSTRUCTION_BOOM_CORRECTION_H_

#include <optional>
#include <string>

#include "design/design_details.h"

namespace qyx {

// The widest boom the fit holds for, in wavelengths: the parabola's peak.
inline constexpr double kWidestCorrectedBoomWl = 0.055;
// The element diameters the published measurements covered, millimetres on
// 2 m. Where in the band they were taken is not said, so the range in
// wavelengths runs from the thinnest at the band's bottom to the thickest
// at its top.
inline constexpr double kThinnestMeasuredElementMm = 4.0;
inline constexpr double kThickestMeasuredElementMm = 10.0;
inline constexpr double kMeasuredBandLowMhz = 144.0;
inline constexpr double kMeasuredBandHighMhz = 148.0;

// C for a boom of `boom_diameter` at `wavelength` (both inches), in inches;
// empty when b is not below kWidestCorrectedBoomWl.
std::optional<double> BoomCorrectionOnce(double boom_diameter, double wavelength);

// How many times C is added for `mounting`: 1 insulated, 2 bonded, 0 none.
int CorrectionsFor(BoomMounting mounting);

// The element diameters the published measurements covered, scaled to
// `wavelength` (inches), in inches.
struct MeasuredElements {
  double thinnest = 0;
  double thickest = 0;
};
MeasuredElements MeasuredElementsAt(double wavelength);

// Whether an element of `diameter` inches at `wavelength` inches lies
// within what the published measurements covered.
bool MeasurementsCover(double element_diameter, double wavelength);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_BOOM_CORRECTION_H_
