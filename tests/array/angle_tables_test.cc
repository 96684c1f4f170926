#include "array/angle_tables.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "../driver/reference/reference_sweep.h"

namespace qyx {
namespace {

// theta is stored in float (half an ulp near pi/2 is 6e-8 rad) and so is its
// cosine; 2e-7 covers both.
constexpr double kCosineTolerance = 2.0e-7;
// DipTab on the axis: s, c, q and q^2 each carry half a float ulp near one.
constexpr double kAxisDipoleTolerance = 3.0e-7;
// The gain figure of a half-wave element is quoted to 0.01 dB.
constexpr double kGainToleranceDb = 0.005;
// Near broadside s = (pi/2) sin theta is stored in float next to pi/2, where
// cos s is only 6e-5: one ulp of s moves it by 0.2 %, twice that in q^2.
constexpr double kBroadsideDipoleRelTolerance = 0.01;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

AngleTables Built() {
  AngleTables tables;
  BuildAngleTables(tables);
  return tables;
}

struct StoredWeight {
  int k;
  float stored;  // the value before scaling, as printed in the weight table
};

TEST(AngleTablesTest, WeightsScaledOnceAndMirrored) {
  const AngleTables t = Built();
  const StoredWeight cases[] = {
      {1, 0.0137068508f}, {2, 0.0410981923f}, {30, 0.646350265f},
      {52, 0.76942724f},  {89, 0.709537208f}, {90, 0.709373415f},
  };
  for (const StoredWeight& c : cases) {
    SCOPED_TRACE(c.k);
    const float scaled = 0.997f * c.stored;  // one float product
    EXPECT_EQ(t.WgtTab(c.k), scaled);
    EXPECT_EQ(t.WgtTab(181 - c.k), scaled);
  }
  for (int k = 1; k <= kAngleSteps; ++k) {
    EXPECT_EQ(t.WgtTab(k), t.WgtTab(181 - k)) << "k = " << k;
  }
}

// All 180 entries of each table against the reference's, built from its own
// copy of the 90 stored weights by the same steps: every weight, scaled
// once and mirrored, carries the same bits.
TEST(AngleTablesTest, EveryEntryIsTheReferencesBitForBit) {
  const AngleTables t = Built();
  AngleTables r;
  reference::BuildAngleTables(r);
  for (int k = 1; k <= kAngleSteps; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.WgtTab(k)), std::bit_cast<std::uint32_t>(r.WgtTab(k)))
        << t.WgtTab(k) << " against " << r.WgtTab(k);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.CosTab(k)), std::bit_cast<std::uint32_t>(r.CosTab(k)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.DipTab(k)), std::bit_cast<std::uint32_t>(r.DipTab(k)));
  }
}

// The weight of step k by the rule the weights stand for: (180 / 4 pi) times
// the solid angle of the ring of directions the step covers, 2 pi (cos(theta
// - 0.5 deg) - cos(theta + 0.5 deg)), times the half-wave element's power
// pattern (cos((pi/2) cos psi) / sin psi)^2 averaged around that ring, the
// element lying across the boom: cos psi = sin theta cos phi, phi the
// azimuth, averaged at 720 evenly spread azimuths.
double RingRuleWeight(int k) {
  constexpr int kAzimuths = 720;
  const double theta = (k - 0.5) * kRadiansPerDegree;
  const double half_step = 0.5 * kRadiansPerDegree;
  const double ring = 2 * kPi * (std::cos(theta - half_step) - std::cos(theta + half_step));
  double pattern = 0;
  for (int j = 0; j < kAzimuths; ++j) {
    const double cos_psi = std::sin(theta) * std::cos((j + 0.5) * 2 * kPi / kAzimuths);
    const double a = std::cos(kPi / 2 * cos_psi);
    pattern += a * a / (1 - cos_psi * cos_psi);
  }
  return 180 / (4 * kPi) * ring * pattern / kAzimuths;
}

// The stored weights (WgtTab(k) / 0.997) lie above the ring rule by a share
// that rises smoothly from 0.001 % at the axis to 1.01 % next to broadside:
// each weight within that band, and no weight off the smooth curve, whose
// second difference from step to step stays below 1e-5 but around k = 62
// (up to 8e-5, in the stored values themselves): a change of 0.02 % to any
// one weight shows.
TEST(AngleTablesTest, EveryWeightFollowsTheRingRuleSmoothly) {
  constexpr double kMostAbove = 0.0102;
  constexpr double kSecondDifference = 1.0e-4;
  const AngleTables t = Built();
  double share[kAngleSteps / 2 + 1] = {};
  for (int k = 1; k <= kAngleSteps / 2; ++k) {
    share[k] = t.WgtTab(k) / (0.997 * RingRuleWeight(k)) - 1;
    EXPECT_GE(share[k], 0.0) << "k = " << k;
    EXPECT_LE(share[k], kMostAbove) << "k = " << k;
  }
  for (int k = 2; k < kAngleSteps / 2; ++k) {
    EXPECT_LE(std::fabs(share[k - 1] - 2 * share[k] + share[k + 1]), kSecondDifference)
        << "k = " << k << ": " << share[k - 1] << ", " << share[k] << ", " << share[k + 1];
  }
}

TEST(AngleTablesTest, WeightsAverageToHalfWaveElementGain) {
  // An array whose power is the same at every angle step has the gain of a
  // single half-wave element, 2.14 dBi: 10 log10(180 / sum of the weights).
  const AngleTables t = Built();
  double sum = 0;
  for (int k = 1; k <= kAngleSteps; ++k) sum += t.WgtTab(k);
  EXPECT_NEAR(10.0 * std::log10(180.0 / sum), 2.14, kGainToleranceDb);
}

TEST(AngleTablesTest, CosinesOfHalfDegreeSteps) {
  const AngleTables t = Built();
  struct Case {
    int k;
    double degrees;
  };
  const Case cases[] = {{1, 0.5}, {90, 89.5}, {91, 90.5}, {180, 179.5}, {61, 60.5}};
  for (const Case& c : cases) {
    EXPECT_NEAR(t.CosTab(c.k), std::cos(c.degrees * kRadiansPerDegree),
                kCosineTolerance)
        << "k = " << c.k;
  }
  EXPECT_GT(t.CosTab(90), 0.0f);
  EXPECT_LT(t.CosTab(91), 0.0f);
  for (int k = 1; k <= kAngleSteps; ++k) {
    EXPECT_NE(t.CosTab(k), 0.0f) << "k = " << k;
  }
}

TEST(AngleTablesTest, DipoleFactorNearOneOnAxisAndSmallAtBroadside) {
  const AngleTables t = Built();
  for (int k = 1; k <= kAngleSteps; ++k) {
    ASSERT_TRUE(std::isfinite(t.DipTab(k))) << "k = " << k;
    EXPECT_GT(t.DipTab(k), 0.0f) << "k = " << k;
    EXPECT_LE(t.DipTab(k), 1.0f) << "k = " << k;
  }
  // 0.5 degrees off the axis: (cos((pi/2) sin 0.5 deg) / cos 0.5 deg)^2
  // = (0.99990605 / 0.99996192)^2 = 0.99988826.
  EXPECT_NEAR(t.DipTab(1), 0.99988826, kAxisDipoleTolerance);
  EXPECT_NEAR(t.DipTab(180), 0.99988826, kAxisDipoleTolerance);
  // 0.5 degrees off broadside, e = 0.0087266 rad: cos((pi/2) cos e) / sin e
  // ~ (pi/4) e, so the factor is about (pi e / 4)^2 = 4.6976e-5.
  EXPECT_NEAR(t.DipTab(90), 4.6976e-5, 4.6976e-5 * kBroadsideDipoleRelTolerance);
  EXPECT_NEAR(t.DipTab(91), 4.6976e-5, 4.6976e-5 * kBroadsideDipoleRelTolerance);
}

}  // namespace
}  // namespace qyx
