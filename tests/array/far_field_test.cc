#include "array/far_field.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

#include "array/current_solver.h"
#include "array/angle_tables.h"

namespace qyx {
namespace {

// Gains and ratios are quoted to 0.01 dB.
constexpr double kDbTolerance = 0.005;
// The 1-degree weight table stands for the integral over the sphere to about
// 0.01 dB (2.140 against 2.151 dBi for a single half-wave element).
constexpr double kSphereIntegralToleranceDb = 0.03;
// A contribution is the float cosine of a float phase times a float
// amplitude, and a power the float sum of a few of them: a few parts in 1e7.
constexpr double kFieldRelTolerance = 1.0e-6;
// The rear null of the end-fire pair is the difference of two nearly equal
// phases of about 3 rad, each stored in float: 1e-7 rad against a gap of
// 6e-5 rad moves the null by about 0.02 dB.
constexpr double kNullToleranceDb = 0.1;

constexpr float kInf = std::numeric_limits<float>::infinity();

CommonArea WithTables() {
  CommonArea common;
  BuildAngleTables(common.tables);
  return common;
}

// A reduced matrix whose column N + 1 holds the given currents.
ImpedanceMatrix Currents(std::initializer_list<Complex> currents) {
  ImpedanceMatrix Z;
  const int N = static_cast<int>(currents.size());
  int i = 1;
  for (const Complex& c : currents) Z(i++, N + 1) = c;
  return Z;
}

ElementVec Positions(std::initializer_list<float> wavelengths) {
  ElementVec ElPos;
  int i = 1;
  for (float x : wavelengths) ElPos(i++) = x;
  return ElPos;
}

TEST(FarFieldTest, ElementsAtOnePositionGiveHalfWaveElementGain) {
  CommonArea common = WithTables();
  const int N = 3;
  const ImpedanceMatrix Z = Currents({{1, 0}, {0.5f, 0.5f}, {-0.3f, 0.2f}});
  const ElementVec ElPos = Positions({0.1f, 0.1f, 0.1f});
  ComputeGain(Z, ElPos, N, common);
  ComputePattern(N, common);

  EXPECT_NEAR(common.GainDb, 2.14, kDbTolerance);
  EXPECT_NEAR(common.FbDb, 0.0, kDbTolerance);
  for (int k = 0; k <= kAngleSteps; ++k) {
    EXPECT_EQ(common.HPlane(k), common.HPlane(1)) << "k = " << k;
  }
}

TEST(FarFieldTest, ElementTwoIsThePhaseReference) {
  CommonArea common = WithTables();
  const int N = 3;
  const Complex I2{0.6f, -0.8f};
  const ImpedanceMatrix Z = Currents({{0.3f, 0.1f}, I2, {-0.2f, 0.4f}});
  const ElementVec ElPos = Positions({0.0f, 0.14f, 0.21f});
  ComputeGain(Z, ElPos, N, common);

  for (int k = 1; k <= kAngleSteps; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(common.FieldRe(2, k), 73 * I2.re, 73 * kFieldRelTolerance);
    EXPECT_NEAR(common.FieldIm(2, k), 73 * I2.im, 73 * kFieldRelTolerance);
  }
  // Element 1 lies 0.14 wavelength behind it: its phase turns with the angle.
  EXPECT_NE(common.FieldRe(1, 1), common.FieldRe(1, 180));
}

TEST(FarFieldTest, ZeroCurrentMarksFailedPointAndKeepsPattern) {
  // The uncoupled three-element case solves to no current in element 1; a
  // current of zero in the last element fails the point just the same.
  ImpedanceMatrix uncoupled;
  for (int i = 1; i <= 3; ++i) uncoupled(i, i) = {50, 0};
  SolveCurrents(uncoupled, 3, 0.0f);
  ASSERT_EQ(uncoupled(1, 4).re, 0.0f);
  ASSERT_EQ(uncoupled(1, 4).im, 0.0f);

  const ImpedanceMatrix cases[] = {
      uncoupled,
      Currents({{0.3f, 0.1f}, {0.6f, -0.8f}, {0, 0}}),
  };
  const float kEarlier = 3.25f;
  for (const ImpedanceMatrix& Z : cases) {
    CommonArea common = WithTables();
    for (int i = 1; i <= kMaxElements; ++i) {
      for (int k = 1; k <= kAngleSteps; ++k) {
        common.FieldRe(i, k) = kEarlier;
        common.FieldIm(i, k) = -kEarlier;
      }
    }
    for (int k = 0; k <= kAngleSteps; ++k) {
      common.HPlane(k) = kEarlier;
      common.EPlane(k) = 2 * kEarlier;
    }
    common.GainDb = 9.5f;
    common.FbDb = 21.0f;

    ComputeGain(Z, Positions({0.0f, 0.14f, 0.21f}), 3, common);
    EXPECT_EQ(common.GainDb, 0.0f);
    EXPECT_EQ(common.FbDb, 0.0f);
    ComputePattern(3, common);
    EXPECT_EQ(common.FbDb, 0.0f);
    for (int k = 1; k <= kAngleSteps; ++k) {
      for (int i = 1; i <= kMaxElements; ++i) {
        ASSERT_EQ(common.FieldRe(i, k), kEarlier);
        ASSERT_EQ(common.FieldIm(i, k), -kEarlier);
      }
    }
    for (int k = 0; k <= kAngleSteps; ++k) {
      ASSERT_EQ(common.HPlane(k), kEarlier);
      ASSERT_EQ(common.EPlane(k), 2 * kEarlier);
    }
  }
}

// Two elements a quarter wavelength apart, the front one lagging by a
// quarter period: the fields add in the forward direction and cancel toward
// the rear.
class EndFirePairTest : public testing::Test {
 protected:
  void SetUp() override {
    common_ = WithTables();
    const ImpedanceMatrix Z = Currents({{1, 0}, {0, -1}});
    ComputeGain(Z, Positions({0.0f, 0.25f}), 2, common_);
    ComputePattern(2, common_);
  }
  CommonArea common_;
};

TEST_F(EndFirePairTest, BeamsForwardWithDeepRearNull) {
  // Near the front the pattern is flat to within float rounding.
  for (int k = 2; k <= kAngleSteps; ++k) {
    EXPECT_LE(common_.HPlane(k), common_.HPlane(1) * (1 + kFieldRelTolerance))
        << "k = " << k;
  }
  // Relative phase of the two fields at angle theta: (pi/2)(1 - cos theta).
  // 0.5 degrees off the rear it is pi - 5.98e-5, so the rear power is
  // (5.98e-5)^2 of the forward 4: 90.48 dB.
  EXPECT_NEAR(common_.FbDb, 90.48, kNullToleranceDb);
  // Integrating the dipole pattern times |1 + exp(j (pi/2)(1 - cos theta))|^2
  // over the sphere gives a directivity of 5.16 dBi.
  EXPECT_NEAR(common_.GainDb, 5.16, kSphereIntegralToleranceDb);
}

TEST_F(EndFirePairTest, LevelsRelativeToForwardDirection) {
  const CommonArea& c = common_;
  for (int k : {0, 1}) {
    EXPECT_EQ(RelativeLevel(c.HPlane(1), c.HPlane(k)), 0.0f);
    EXPECT_EQ(RelativeLevel(c.EPlane(1), c.EPlane(k)), 0.0f);
    EXPECT_FALSE(std::signbit(RelativeLevel(c.EPlane(1), c.EPlane(k))));
  }
  // At 89.5 degrees the phase is (pi/2)(1 - 0.0087265) and the power
  // 2 + 2 cos of it = 2.0274 against 4: -2.95 dB in the H plane.
  EXPECT_NEAR(RelativeLevel(c.HPlane(1), c.HPlane(90)), -2.95, kDbTolerance);
  // The E plane adds the dipole factor, which nearly vanishes there.
  EXPECT_LT(RelativeLevel(c.EPlane(1), c.EPlane(90)), -40.0f);
  for (int k = 0; k <= kAngleSteps; ++k) {
    EXPECT_EQ(c.EPlane(k), c.HPlane(k) * c.tables.DipTab(k == 0 ? 1 : k))
        << "k = " << k;
  }
}

TEST(RelativeLevelTest, TenLogOfPowerRatio) {
  struct Case {
    float forward;
    float power;
    double level_db;
  };
  const Case cases[] = {
      {2.0f, 2.0f, 0.0}, {1.0f, 0.5f, -3.0103}, {100.0f, 1.0f, -20.0},
      {1.0f, 10.0f, 10.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(RelativeLevel(c.forward, c.power), c.level_db, kDbTolerance)
        << c.forward << " / " << c.power;
  }
}

// Nothing is guarded: a zero power gives an infinite or NaN figure that is
// carried on to the report.
TEST(RelativeLevelTest, ZeroPowerGivesNonFiniteLevel) {
  EXPECT_EQ(RelativeLevel(1.0f, 0.0f), -kInf);
  EXPECT_TRUE(std::isnan(RelativeLevel(0.0f, 0.0f)));
}

TEST(FarFieldTest, PowerBelowFloatRangeGivesNaNGain) {
  // Currents of 1e-30 A give powers of about 1e-56, which round to float
  // zero: P_1 = T = 0.
  CommonArea common = WithTables();
  const ImpedanceMatrix Z = Currents({{1e-30f, 0}, {1e-30f, 0}, {1e-30f, 0}});
  ComputeGain(Z, Positions({0.0f, 0.1f, 0.2f}), 3, common);
  EXPECT_TRUE(std::isnan(common.GainDb));
}

TEST(FarFieldTest, SilentRearGivesInfiniteFrontToBack) {
  CommonArea common = WithTables();
  common.GainDb = 7.0f;  // a point computed in full
  for (int k = 1; k < kAngleSteps; ++k) common.FieldRe(1, k) = 1.0f;
  ComputePattern(1, common);
  EXPECT_EQ(common.EPlane(kAngleSteps), 0.0f);
  EXPECT_EQ(common.FbDb, kInf);
}

}  // namespace
}  // namespace qyx
