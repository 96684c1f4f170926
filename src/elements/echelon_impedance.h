// Induced-EMF mutual impedance of two parallel centre-fed half-wave
// elements in echelon: their centres d wavelengths apart square to the
// elements and s wavelengths apart along them. Side by side (s = 0) it is
// MutualZ's impedance (elements/mutual_impedance.h); beams stacked side by
// side along their elements, and the images of such beams in the ground,
// meet every s.
#ifndef QYX_ELEMENTS_ECHELON_IMPEDANCE_H_
#define QYX_ELEMENTS_ECHELON_IMPEDANCE_H_

#include <complex>

namespace qyx {

// Ohms, referred to the centre currents (for a half-wave element the loop
// currents), in double. d must be above zero or s must reach past the
// elements' length, so that the elements do not touch.
std::complex<double> EchelonMutualZ(double d, double s);

}  // namespace qyx

#endif  // QYX_ELEMENTS_ECHELON_IMPEDANCE_H_
