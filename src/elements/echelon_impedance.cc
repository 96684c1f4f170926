// Element 1 carries I(z) = I0 sin k(1/4 - |z|) on |z| <= 1/4 (k = 2 pi per
// wavelength). Its exact near field along a line parallel to it, d away, is
//   Ez(z) = -j30 I0 [e^-jkR1 / R1 + e^-jkR2 / R2 - 2 cos(k/4) e^-jkr / r],
// R1, R2 and r the distances to its ends and its centre; for a half wave
// cos(k/4) = 0 and the centre term vanishes. Element 2, centred at z = s,
// carries the same sinusoid, and the induced EMF gives
//   Z21 = -(1 / I0^2) integral of Ez(z) I2(z) dz over element 2
//       = j30 integral of [e^-jkR1 / R1 + e^-jkR2 / R2] sin k(1/4 - |z - s|) dz.
// The integrand is smooth on each half of element 2 (the sinusoid has its
// kink at the centre), so each half is taken by Gauss-Legendre quadrature on
// equal panels; with the elements apart by more than a hundredth of a
// wavelength the sum agrees with the closed form of the side-by-side case
// to well below a milliohm.
#include "elements/echelon_impedance.h"

#include <array>
#include <cmath>
#include <numbers>

namespace qyx {
namespace {

using Phasor = std::complex<double>;

constexpr double kWaveNumber = 2.0 * std::numbers::pi;  // per wavelength
constexpr double kQuarter = 0.25;                       // half-length, wavelengths
constexpr double kThirty = 30.0;                        // eta / 4 pi, ohms
constexpr int kPanels = 16;                             // per half of element 2

// The 8-point Gauss-Legendre rule on [-1, 1]: nodes and weights (Abramowitz
// and Stegun, table 25.4).
constexpr std::array<double, 4> kNode = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                         0.9602898564975363};
constexpr std::array<double, 4> kWeight = {0.3626837833783620, 0.3137066458778873,
                                           0.2223810344533745, 0.1012285362903763};

// The bracket of the integrand at z on element 2.
Phasor SphericalWaves(double d, double z) {
  const double r1 = std::hypot(d, z - kQuarter);
  const double r2 = std::hypot(d, z + kQuarter);
  return std::polar(1.0 / r1, -kWaveNumber * r1) + std::polar(1.0 / r2, -kWaveNumber * r2);
}

}  // namespace

std::complex<double> EchelonMutualZ(double d, double s) {
  Phasor sum = 0.0;
  // Each half of element 2, t = |z - s| from 0 to 1/4, in panels.
  for (const double side : {-1.0, 1.0}) {
    for (int p = 0; p < kPanels; ++p) {
      const double a = kQuarter * p / kPanels;
      const double half_width = kQuarter / (2.0 * kPanels);
      const double mid = a + half_width;
      for (int n = 0; n < 4; ++n) {
        for (const double sign : {-1.0, 1.0}) {
          const double t = mid + sign * half_width * kNode[n];
          const double current = std::sin(kWaveNumber * (kQuarter - t));
          sum += kWeight[n] * half_width * current * SphericalWaves(d, s + side * t);
        }
      }
    }
  }
  return Phasor(0.0, kThirty) * sum;
}

}  // namespace qyx
