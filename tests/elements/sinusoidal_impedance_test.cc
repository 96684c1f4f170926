#include "elements/sinusoidal_impedance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "elements/mutual_impedance.h"

namespace qyx {
namespace {

constexpr double kK = 2.0 * std::numbers::pi;

// The induced EMF by numerical integration, from the exact near field of a
// sinusoidal filament of half-length h1: Ez(rho, z) = -j30 Im [e^-jkR1 / R1 +
// e^-jkR2 / R2 - 2 cos kh1 e^-jkr / r]; Z21 = -(1 / Im1 Im2) times the
// integral of Ez I2(z) over element 2, by Simpson's rule.
Impedance IntegratedLoopZ(double h1, double h2, double d, int intervals) {
  const auto G = [d](double s) {
    const double R = std::hypot(d, s);
    return std::polar(1.0, -kK * R) / R;
  };
  const auto integrand = [&](double z) {
    const Impedance Ez = Impedance(0.0, -30.0) *
                         (G(z - h1) + G(z + h1) - 2.0 * std::cos(kK * h1) * G(z));
    return -Ez * std::sin(kK * (h2 - std::fabs(z)));
  };
  const double step = 2.0 * h2 / intervals;
  Impedance sum = integrand(-h2) + integrand(h2);
  for (int n = 1; n < intervals; ++n) {
    sum += (n % 2 == 1 ? 4.0 : 2.0) * integrand(-h2 + n * step);
  }
  return sum * step / 3.0;
}

// A thin half-wave dipole: 73.13 + j42.54 ohms (Kraus; Balanis, ch. 8).
TEST(SinusoidalImpedance, ThinHalfWaveDipole) {
  const Impedance z = CentreSelfZ(0.25, 1e-6);
  EXPECT_NEAR(z.real(), 73.13, 0.005);
  EXPECT_NEAR(z.imag(), 42.54, 0.005);
}

struct SpacingCase {
  double d;
  double R;
  double X;
};

// Two half-wave dipoles side by side: the published values (Kraus; the
// specified model's own table, tests/elements/mutual_impedance_test.cc).
const SpacingCase kHalfWavePairs[] = {
    {0.1, 67.33, 7.54},   {0.125, 64.18, -0.07}, {0.25, 40.79, -28.35},
    {0.5, -12.53, -29.93}, {1.0, 4.01, 17.74},    {2.0, 1.08, 9.36},
};

TEST(SinusoidalImpedance, HalfWavePairsArePublishedAndTheSpecifiedFormula) {
  for (const SpacingCase& c : kHalfWavePairs) {
    SCOPED_TRACE(c.d);
    const Impedance z = CentreMutualZ(0.25, 0.25, c.d);
    EXPECT_NEAR(z.real(), c.R, 0.006);
    EXPECT_NEAR(z.imag(), c.X, 0.006);
    MutualArgs args;
    const Complex specified = MutualZ(static_cast<float>(c.d), args);
    EXPECT_NEAR(z.real(), specified.re, 2e-3);
    EXPECT_NEAR(z.imag(), specified.im, 2e-3);
  }
}

struct PairCase {
  double h1, h2, d;
};

// Unequal elements, close and far, short and long, against the integral.
const PairCase kUnequalPairs[] = {
    {0.25, 0.22, 0.1},  {0.24, 0.2, 0.3},   {0.26, 0.21, 0.05},
    {0.1, 0.3, 0.2},    {0.235, 0.228, 0.7}, {0.4, 0.15, 0.12},
};

TEST(SinusoidalImpedance, UnequalPairsAgreeWithTheIntegratedEmf) {
  for (const PairCase& c : kUnequalPairs) {
    SCOPED_TRACE(testing::Message() << c.h1 << " " << c.h2 << " " << c.d);
    const Impedance closed = LoopMutualZ(c.h1, c.h2, c.d);
    const Impedance integrated = IntegratedLoopZ(c.h1, c.h2, c.d, 20000);
    EXPECT_NEAR(closed.real(), integrated.real(), 1e-6);
    EXPECT_NEAR(closed.imag(), integrated.imag(), 1e-6);
    // Reciprocity: the formula is not symmetric in h1 and h2, its value is.
    const Impedance swapped = LoopMutualZ(c.h2, c.h1, c.d);
    EXPECT_NEAR(closed.real(), swapped.real(), 1e-9);
    EXPECT_NEAR(closed.imag(), swapped.imag(), 1e-9);
  }
}

// The self impedance is the filament against the surface; the integrand has
// a peak as wide as the radius at the centre and the ends, so the rule takes
// steps well below it.
TEST(SinusoidalImpedance, SelfImpedanceAgreesWithTheIntegratedEmf) {
  const PairCase kSelf[] = {{0.2, 0.2, 2e-3}, {0.24, 0.24, 5e-4}, {0.27, 0.27, 5e-3}};
  for (const PairCase& c : kSelf) {
    SCOPED_TRACE(testing::Message() << c.h1 << " " << c.d);
    const Impedance closed = LoopSelfZ(c.h1, c.d);
    const Impedance integrated = IntegratedLoopZ(c.h1, c.h1, c.d, 400000);
    EXPECT_NEAR(closed.real(), integrated.real(), 1e-4);
    EXPECT_NEAR(closed.imag(), integrated.imag(), 1e-4);
  }
}

// Referral to the centre divides by the sines of the two lengths.
TEST(SinusoidalImpedance, CentreCurrentsDivideBySines) {
  const double h1 = 0.21, h2 = 0.24, d = 0.15;
  const Impedance loop = LoopMutualZ(h1, h2, d);
  const Impedance centre = CentreMutualZ(h1, h2, d);
  EXPECT_NEAR(std::abs(centre * std::sin(kK * h1) * std::sin(kK * h2) - loop), 0.0, 1e-12);
}

}  // namespace
}  // namespace qyx
