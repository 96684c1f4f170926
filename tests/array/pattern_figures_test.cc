#include "array/pattern_figures.h"

#include <cmath>

#include <gtest/gtest.h>

#include "array/angle_tables.h"

namespace qyx {
namespace {

// The half-power beamwidth of a half-wave dipole is 78.08 degrees (Kraus,
// Antennas), quoted to 0.005; the 1-degree steps, the linear interpolation
// in dB and the 0.5-degree forward reference add less than as much again.
constexpr double kDipoleBeamwidthDeg = 78.08;
constexpr double kDipoleToleranceDeg = 0.01;
// Exact figures of constructed patterns, through float powers and levels.
constexpr double kExactToleranceDeg = 1.0e-3;
constexpr double kRatioToleranceDb = 1.0e-4;

double AngleOf(int k) { return k - 0.5; }

// A plane whose level falls linearly with the angle from the front.
PlanePower FallingBy(double db_per_degree) {
  PlanePower p;
  for (int k = 0; k <= kAngleSteps; ++k) {
    const double level = -db_per_degree * (AngleOf(k == 0 ? 1 : k) - AngleOf(1));
    p(k) = static_cast<float>(std::pow(10.0, level / 10.0));
  }
  return p;
}

PlanePower Uniform(float power) {
  PlanePower p;
  for (int k = 0; k <= kAngleSteps; ++k) p(k) = power;
  return p;
}

TEST(BeamwidthTest, HalfWaveDipoleInItsEPlane) {
  // Elements at one position: the H plane is uniform and the E plane is the
  // dipole factor itself.
  AngleTables tables;
  BuildAngleTables(tables);
  PlanePower e;
  for (int k = 1; k <= kAngleSteps; ++k) e(k) = tables.DipTab(k);
  e(0) = e(1);
  const std::optional<float> width = BeamwidthDeg(e);
  ASSERT_TRUE(width.has_value());
  EXPECT_NEAR(*width, kDipoleBeamwidthDeg, kDipoleToleranceDeg);
}

TEST(BeamwidthTest, LevelFallingLinearlyCrossesBetweenSteps) {
  // 0.1 dB per degree from 0.5 degrees: half power (-3.0103 dB) at 30.603
  // degrees, between two steps.
  const std::optional<float> width = BeamwidthDeg(FallingBy(0.1));
  ASSERT_TRUE(width.has_value());
  EXPECT_NEAR(*width, 2 * 30.603, kExactToleranceDeg);
  // 0.30103 dB per degree: half power at 10.5 degrees, exactly on step 11.
  EXPECT_NEAR(BeamwidthDeg(FallingBy(0.30103)).value_or(0), 21.0, kExactToleranceDeg);
}

TEST(BeamwidthTest, LevelThatNeverFallsToHalfPowerIsNotDefined) {
  EXPECT_FALSE(BeamwidthDeg(Uniform(2.0f)).has_value());
  EXPECT_FALSE(BeamwidthDeg(Uniform(0.0f)).has_value());
}

struct RearCase {
  const char* situation;
  int strong_rear_step;     // in the plane named by e_plane_strong
  float strong_rear_power;  // over a forward power of 1
  bool e_plane_strong;
  double ratio_db;
};

// Forward power 1, the front half 0.9, the rear half 0.001 but for one step.
CommonArea RearPattern(const RearCase& c) {
  CommonArea common;
  for (int k = 0; k <= kAngleSteps; ++k) {
    const float power = k <= 1 ? 1.0f : k <= kAngleSteps / 2 ? 0.9f : 0.001f;
    common.EPlane(k) = power;
    common.HPlane(k) = power;
  }
  PlanePower& strong = c.e_plane_strong ? common.EPlane : common.HPlane;
  strong(c.strong_rear_step) = c.strong_rear_power;
  return common;
}

const RearCase kRearCases[] = {
    {"StrongestRearLobeInTheHPlane", 120, 0.01f, false, 20.0},
    {"StrongestRearLobeInTheEPlane", 150, 0.1f, true, 10.0},
    // 90.5 degrees belongs to the rear half; 89.5 degrees does not.
    {"LobeJustBehindBroadside", 91, 0.01f, false, 20.0},
    {"LobeJustInFrontOfBroadsideIsNotRear", 90, 0.95f, true, 30.0},
    {"StraightBack", 180, 0.5f, true, 10 * std::log10(2.0)},
};

TEST(WorstRearRatioTest, StrongestRearDirectionOfEitherPlane) {
  for (const RearCase& c : kRearCases) {
    SCOPED_TRACE(c.situation);
    const std::optional<float> ratio = WorstRearRatioDb(RearPattern(c));
    ASSERT_TRUE(ratio.has_value());
    EXPECT_NEAR(*ratio, c.ratio_db, kRatioToleranceDb);
  }
}

TEST(WorstRearRatioTest, NoRearPowerIsNotDefined) {
  CommonArea common;
  for (int k = 0; k <= kAngleSteps / 2; ++k) {
    common.EPlane(k) = 1.0f;
    common.HPlane(k) = 1.0f;
  }
  EXPECT_FALSE(WorstRearRatioDb(common).has_value());
}

}  // namespace
}  // namespace qyx
