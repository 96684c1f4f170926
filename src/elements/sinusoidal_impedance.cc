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
  const double R = std::hypot(d, s);
  return s >= 0.0 ? R + s : d * d / (R - s);
}

// E(x) = Ci(x) - j Si(x).
Impedance E(double x) {
  const SineCosine sc = ExactSiCi(x);
  return {sc.ci, -sc.si};
}

// [E(k(R + s))] and [E(k(R - s))] between s = lo and s = hi at spacing d.
struct Brackets {
  Impedance plus;
  Impedance minus;
};

Brackets BracketsOf(double d, double lo, double hi) {
  return {E(kWaveNumber * RootPlus(d, hi)) - E(kWaveNumber * RootPlus(d, lo)),
          E(kWaveNumber * RootPlus(d, -hi)) - E(kWaveNumber * RootPlus(d, -lo))};
}

// 2j J(z0): the integral over element 2's upper half of its sinusoid against
// the spherical wave from z0 on element 1's axis.
Impedance TwoJ(double h2, double d, double z0) {
  const double w = h2 - z0;
  const Brackets b = BracketsOf(d, -z0, w);
  const Impedance turn = std::polar(1.0, kWaveNumber * w);
  return turn * b.plus + std::conj(turn) * b.minus;
}

}  // namespace

Impedance LoopMutualZ(double h1, double h2, double d) {
  // j60 [J(h1) + J(-h1) - 2 cos kh1 J(0)] with 2j J given: 30 [...].
  const Impedance sum = TwoJ(h2, d, h1) + TwoJ(h2, d, -h1) -
                        2.0 * std::cos(kWaveNumber * h1) * TwoJ(h2, d, 0.0);
  return kThirty * sum;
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
