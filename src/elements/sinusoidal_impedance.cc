#include "elements/sinusoidal_impedance.h"

#include <cmath>
#include <numbers>

#include "elements/exact_sine_cosine.h"

namespace qyx {
namespace {

constexpr double kWaveNumber = 2.0 * std::numbers::pi;  // per wavelength
constexpr double kThirty = 30.0;                        // eta / 4 pi, ohms

// sqrt(d^2 + s^2) + s, taken as d^2 / (sqrt(d^2 + s^2) - s) where the sum
// would cancel.
double RootPlus(double d, double s) {
  const double R = std::sqrt(d * d + s * s);
  return s >= 0.0 ? R + s : d * d / (R - s);
}

// E(x) = Ci(x) - j Si(x).
Impedance E(double x) {
  const SineCosine sc = ExactSiCi(x);
  return {sc.ci, -sc.si};
}

// 2j J(z0) for z0 = h1, -h1 and 0: the integrals over element 2's upper half
// of its sinusoid against the spherical waves from element 1's ends and
// centre. Each is e^jkw [E(k(R + s))] + e^-jkw [E(k(R - s))] from s = -z0 to
// s = w = h2 - z0. The lower limits of z0 = h1 and z0 = -h1 share their two
// arguments, k(sqrt(d^2 + h1^2) -+ h1), and both of z0 = 0 are kd: nine
// distinct arguments in all, each evaluated once.
struct TwoJs {
  Impedance end_plus;   // z0 = h1
  Impedance end_minus;  // z0 = -h1
  Impedance centre;     // z0 = 0
};

TwoJs TwoJOf(double h1, double h2, double d) {
  const Impedance at_near_end = E(kWaveNumber * RootPlus(d, -h1));  // R + s at s = -h1
  const Impedance at_far_end = E(kWaveNumber * RootPlus(d, h1));    // R + s at s = h1
  const Impedance at_centre = E(kWaveNumber * d);
  const auto two_j = [&](double z0, const Impedance& lower_plus, const Impedance& lower_minus) {
    const double w = h2 - z0;
    const Impedance plus = E(kWaveNumber * RootPlus(d, w)) - lower_plus;
    const Impedance minus = E(kWaveNumber * RootPlus(d, -w)) - lower_minus;
    const Impedance turn = std::polar(1.0, kWaveNumber * w);
    return turn * plus + std::conj(turn) * minus;
  };
  // At s = -z0: R + s is RootPlus(d, -z0) and R - s is RootPlus(d, z0).
  return {two_j(h1, at_near_end, at_far_end), two_j(-h1, at_far_end, at_near_end),
          two_j(0.0, at_centre, at_centre)};
}

}  // namespace

Impedance LoopMutualZ(double h1, double h2, double d) {
  // j60 [J(h1) + J(-h1) - 2 cos kh1 J(0)] with 2j J given: 30 [...].
  const TwoJs j = TwoJOf(h1, h2, d);
  return kThirty * (j.end_plus + j.end_minus - 2.0 * std::cos(kWaveNumber * h1) * j.centre);
}

Impedance LoopSelfZ(double h, double a) { return LoopMutualZ(h, h, a); }

Impedance CentreMutualZ(double h1, double h2, double d) {
  return LoopMutualZ(h1, h2, d) / (std::sin(kWaveNumber * h1) * std::sin(kWaveNumber * h2));
}

Impedance CentreSelfZ(double h, double a) {
  const double s = std::sin(kWaveNumber * h);
  return LoopSelfZ(h, a) / (s * s);
}

}  // namespace qyx
