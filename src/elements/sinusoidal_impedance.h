// Induced-EMF impedances of thin elements carrying sinusoidal currents,
// I(z) = Im sin k(h - |z|) on |z| <= h, for elements of any length: the
// calibrated model's building blocks (array/calibrated_point.h). Lengths are
// in wavelengths (k = 2 pi), impedances in ohms with eta / 4 pi = 30 ohms,
// everything in double.
//
// The field of element 1 along the line of element 2, d away and side by
// side, is the exact near field of a sinusoidal filament,
//   Ez(d, z) = -j30 Im [e^-jkR1 / R1 + e^-jkR2 / R2 - 2 cos kh1 e^-jkr / r],
// R1,2 and r the distances to its ends and its centre. The induced EMF of
// element 2's current against it, by the substitutions u = R +- s (ds / R =
// +- du / u), is a sum of E(x) = Ci(x) - j Si(x) at nine arguments:
//   Z21 = j60 [J(h1) + J(-h1) - 2 cos kh1 J(0)],
//   J(z0) = (1/2j) { e^jkw [E(k(R + s))] + e^-jkw [E(k(R - s))] },
// w = h2 - z0, each bracket taken from s = -z0 to s = w. This is the
// side-by-side case of the echelon formulas of King (1957) and of Baker and
// LaGrone (1962); with h1 = h2 = 1/4 it is the half-wave formula
// 30 (2 Ci u0 - Ci u1 - Ci u2) + j30 (...) of elements/mutual_impedance.h.
// The self impedance is the same with d the element's radius: its axial
// filament against its surface (Carter 1932).
#ifndef QYX_ELEMENTS_SINUSOIDAL_IMPEDANCE_H_
#define QYX_ELEMENTS_SINUSOIDAL_IMPEDANCE_H_

#include <complex>

#include "elements/exact_sine_cosine.h"

namespace qyx {

using Impedance = std::complex<double>;

// Z21 referred to the loop currents Im of two parallel elements of
// half-lengths h1 and h2 whose centres are d apart, square to the elements.
Impedance LoopMutualZ(double h1, double h2, double d);

// Z11 of an element of half-length h and radius a, referred to its loop
// current.
Impedance LoopSelfZ(double h, double a);

// The same referred to the centre (feed) currents, I(0) = Im sin kh: divided
// by sin kh1 sin kh2. The one-term Galerkin reading of the induced EMF: the
// centre gap voltage tests the sinusoid with the weight sin kh. Not defined
// where an element is a whole number of wavelengths long (sin kh = 0).
Impedance CentreMutualZ(double h1, double h2, double d);
Impedance CentreSelfZ(double h, double a);

// The same in two steps, so that the integrals of many pairs can be taken
// together (ExactSiCiAcross): the nine arguments of E of a pair (for a self
// impedance h1 = h2 = h and d = a), and the impedance from ExactSiCi of each,
// bit for bit CentreMutualZ(h1, h2, d) and CentreSelfZ(h, a).
inline constexpr int kMutualArguments = 9;
void MutualArguments(double h1, double h2, double d, double (&x)[kMutualArguments]);
Impedance CentreMutualZFrom(double h1, double h2, const SineCosine (&e)[kMutualArguments]);
Impedance CentreSelfZFrom(double h, const SineCosine (&e)[kMutualArguments]);

}  // namespace qyx

#endif  // QYX_ELEMENTS_SINUSOIDAL_IMPEDANCE_H_
