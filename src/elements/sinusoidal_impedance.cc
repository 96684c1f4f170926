#include "elements/sinusoidal_impedance.h"

#include <cmath>
#include <numbers>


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
Impedance E(const SineCosine& sc) { return {sc.ci, -sc.si}; }

// 2j J(z0) for z0 = h1, -h1 and 0: the integrals over element 2's upper half
// of its sinusoid against the spherical waves from element 1's ends and
// centre. Each is e^jkw [E(k(R + s))] + e^-jkw [E(k(R - s))] from s = -z0 to
// s = w = h2 - z0. The lower limits of z0 = h1 and z0 = -h1 share their two
// arguments, k(sqrt(d^2 + h1^2) -+ h1), and both of z0 = 0 are kd: nine
// distinct arguments in all (MutualArguments), each evaluated once.
struct TwoJs {
  Impedance end_plus;   // z0 = h1
  Impedance end_minus;  // z0 = -h1
  Impedance centre;     // z0 = 0
};

// The upper limits' arguments of z0, R + s and R - s at s = w.
void UpperArguments(double d, double w, double* x) {
  x[0] = kWaveNumber * RootPlus(d, w);
  x[1] = kWaveNumber * RootPlus(d, -w);
}

TwoJs TwoJOf(double h1, double h2, const SineCosine (&e)[kMutualArguments]) {
  const Impedance at_near_end = E(e[0]);  // R + s at s = -h1
  const Impedance at_far_end = E(e[1]);   // R + s at s = h1
  const Impedance at_centre = E(e[2]);
  const auto two_j = [&](double z0, int upper, const Impedance& lower_plus,
                         const Impedance& lower_minus) {
    const double w = h2 - z0;
    const Impedance plus = E(e[upper]) - lower_plus;
    const Impedance minus = E(e[upper + 1]) - lower_minus;
    const Impedance turn = std::polar(1.0, kWaveNumber * w);
    return turn * plus + std::conj(turn) * minus;
  };
  // At s = -z0: R + s is RootPlus(d, -z0) and R - s is RootPlus(d, z0).
  return {two_j(h1, 3, at_near_end, at_far_end), two_j(-h1, 5, at_far_end, at_near_end),
          two_j(0.0, 7, at_centre, at_centre)};
}

Impedance LoopMutualZOf(double h1, const TwoJs& j) {
  // j60 [J(h1) + J(-h1) - 2 cos kh1 J(0)] with 2j J given: 30 [...].
  return kThirty * (j.end_plus + j.end_minus - 2.0 * std::cos(kWaveNumber * h1) * j.centre);
}

Impedance LoopMutualZFrom(double h1, double h2, const SineCosine (&e)[kMutualArguments]) {
  return LoopMutualZOf(h1, TwoJOf(h1, h2, e));
}

}  // namespace

void MutualArguments(double h1, double h2, double d, double (&x)[kMutualArguments]) {
  x[0] = kWaveNumber * RootPlus(d, -h1);  // R + s at s = -h1
  x[1] = kWaveNumber * RootPlus(d, h1);   // R + s at s = h1
  x[2] = kWaveNumber * d;
  UpperArguments(d, h2 - h1, x + 3);
  UpperArguments(d, h2 + h1, x + 5);
  UpperArguments(d, h2, x + 7);
}

Impedance LoopMutualZ(double h1, double h2, double d) {
  double x[kMutualArguments];
  MutualArguments(h1, h2, d, x);
  SineCosine e[kMutualArguments];
  for (int k = 0; k < kMutualArguments; ++k) e[k] = ExactSiCi(x[k]);
  return LoopMutualZFrom(h1, h2, e);
}

Impedance LoopSelfZ(double h, double a) { return LoopMutualZ(h, h, a); }

Impedance CentreMutualZ(double h1, double h2, double d) {
  return LoopMutualZ(h1, h2, d) / (std::sin(kWaveNumber * h1) * std::sin(kWaveNumber * h2));
}

Impedance CentreSelfZ(double h, double a) {
  const double s = std::sin(kWaveNumber * h);
  return LoopSelfZ(h, a) / (s * s);
}

Impedance CentreMutualZFrom(double h1, double h2, const SineCosine (&e)[kMutualArguments]) {
  return LoopMutualZFrom(h1, h2, e) / (std::sin(kWaveNumber * h1) * std::sin(kWaveNumber * h2));
}

Impedance CentreSelfZFrom(double h, const SineCosine (&e)[kMutualArguments]) {
  const double s = std::sin(kWaveNumber * h);
  return LoopMutualZFrom(h, h, e) / (s * s);
}

}  // namespace qyx
