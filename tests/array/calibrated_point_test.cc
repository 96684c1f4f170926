#include "array/calibrated_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "elements/calibrated_matrix.h"

namespace qyx {
namespace {

using Phasor = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kK = 2.0 * kPi;

// A 3-element 2 m beam of unequal elements, with currents of its own
// (amplitudes and phases as a beam's, not solved: the far field takes any).
struct Fixture {
  ElementVec EqLen{}, ElPos{};
  float StdDia = 0.25f;  // inches
  float Freq = 144.0f;
  ImpedanceMatrix Z{};
  CalibratedElements elements{};
  CommonArea common{};
  Phasor I[3] = {{0.55, -0.4}, {1.0, 0.1}, {0.7, 0.45}};

  Fixture() {
    const double lambda = kInchesPerWavelength / 144.0;
    EqLen(1) = static_cast<float>(0.49 * lambda);
    EqLen(2) = static_cast<float>(0.47 * lambda);
    EqLen(3) = static_cast<float>(0.44 * lambda);
    ElPos(1) = 0.0f;
    ElPos(2) = 0.2f;
    ElPos(3) = 0.45f;
    float PhaseLen = 0;
    FillCalibratedZMatrix(Z, EqLen, ElPos, StdDia, Freq, 3, 0.0f, PhaseLen, elements);
    for (int i = 1; i <= 3; ++i) {
      Z(i, 4) = {static_cast<float>(I[i - 1].real()), static_cast<float>(I[i - 1].imag())};
    }
  }

  // The array's far field toward (theta, phi), elements along z, the boom
  // along x: sum of I_i (cos(kh cos theta) - cos kh) / (sin theta sin kh)
  // e^(jk x_i sin theta cos phi), the currents as the matrix holds them.
  Phasor Field(double theta, double phi) const {
    Phasor sum = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double kh = kK * elements.h[i];
      const Phasor current(Z(i + 1, 4).re, Z(i + 1, 4).im);
      const double pattern =
          (std::cos(kh * std::cos(theta)) - std::cos(kh)) / (std::sin(theta) * std::sin(kh));
      sum += current * pattern *
             std::polar(1.0, kK * ElPos(i + 1) * std::sin(theta) * std::cos(phi));
    }
    return sum;
  }
};

// The gain is the forward power over the power integrated over the sphere,
// here by the midpoint rule: the closed form of the radiated power (the
// mutual resistances) must agree with it.
TEST(CalibratedFarField, GainIsTheIntegratedPattern) {
  Fixture f;
  ASSERT_TRUE(CalibratedFarField(f.Z, f.ElPos, 3, f.elements, f.common));
  const int n_theta = 720, n_phi = 720;
  double total = 0.0;
  for (int a = 0; a < n_theta; ++a) {
    const double theta = (a + 0.5) * kPi / n_theta;
    for (int b = 0; b < n_phi; ++b) {
      const double phi = (b + 0.5) * 2.0 * kPi / n_phi;
      total += std::norm(f.Field(theta, phi)) * std::sin(theta);
    }
  }
  total *= (kPi / n_theta) * (2.0 * kPi / n_phi);
  const double gain = 4.0 * kPi * std::norm(f.Field(kPi / 2, 0.0)) / total;
  EXPECT_NEAR(f.common.GainDb, 10.0 * std::log10(gain), 0.003);
  const double fb = std::norm(f.Field(kPi / 2, 0.0)) / std::norm(f.Field(kPi / 2, kPi));
  EXPECT_NEAR(f.common.FbDb, 10.0 * std::log10(fb), 1e-4);
}

// The two planes at their (k - 0.5) degree steps, as levels under the
// forward step: the E plane holds the elements (theta = 90 - t, phi = 0 and
// 180 beyond 90 degrees), the H plane is square to them (theta = 90, phi = t).
TEST(CalibratedFarField, PlanesAreTheFieldsOfTheirCuts) {
  Fixture f;
  ASSERT_TRUE(CalibratedFarField(f.Z, f.ElPos, 3, f.elements, f.common));
  const auto level = [](double p, double p1) { return 10.0 * std::log10(p / p1); };
  const double t1 = 0.5 * kPi / 180.0;
  const double e1 = std::norm(f.Field(kPi / 2 - t1, 0.0));
  const double h1 = std::norm(f.Field(kPi / 2, t1));
  for (int k : {1, 30, 60, 89, 90, 91, 120, 180}) {
    SCOPED_TRACE(k);
    const double t = (k - 0.5) * kPi / 180.0;
    // Past 90 degrees the E-plane direction is theta = t - 90 on the far side.
    const double e = t <= kPi / 2 ? std::norm(f.Field(kPi / 2 - t, 0.0))
                                  : std::norm(f.Field(t - kPi / 2, kPi));
    EXPECT_NEAR(level(f.common.EPlane(k), f.common.EPlane(1)), level(e, e1), 1e-4);
    EXPECT_NEAR(level(f.common.HPlane(k), f.common.HPlane(1)),
                level(std::norm(f.Field(kPi / 2, t)), h1), 1e-4);
  }
}

// An exactly zero current is a failed point, as in the specified model.
TEST(CalibratedFarField, ZeroCurrentFailsThePoint) {
  Fixture f;
  f.Z(2, 4) = {0.0f, 0.0f};
  f.common.GainDb = 5.0f;
  EXPECT_FALSE(CalibratedFarField(f.Z, f.ElPos, 3, f.elements, f.common));
  EXPECT_EQ(f.common.GainDb, 0.0f);
  EXPECT_EQ(f.common.FbDb, 0.0f);
}

}  // namespace
}  // namespace qyx
