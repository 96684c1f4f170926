// The single-fed model: one element driven with the drive voltage, no
// phasing line. The solver's currents and the feed impedance against hand
// solutions, and a lone half-wave element against its textbook figures.
#include <gtest/gtest.h>

#include <complex>
#include <memory>

#include "array/angle_tables.h"
#include "array/current_solver.h"
#include "array/feed_impedance.h"
#include "array/sweep_point.h"

namespace qyx {
namespace {

using Phasor = std::complex<double>;

// Float entries of tens of ohms: the solved figures agree with the exact
// hand solution to a few parts in 1e7.
constexpr double kOhmTolerance = 1.0e-4;
constexpr double kAmpTolerance = 1.0e-7;
// A half-wave dipole's gain over isotropic, and how near the model's
// weights (1-degree steps, the 0.997 factor) put a lone element to it.
constexpr double kDipoleGainDbi = 2.15;
constexpr double kDipoleGainTolerance = 0.02;
// Front and rear of a lone element are the same power up to float rounding.
constexpr double kNoFrontToBackDb = 1.0e-4;
// A 3-element Yagi's forward gain over isotropic and its front-to-back
// ratio at the design frequency are some 7 to 8 dBi and well over 10 dB;
// an array driven backwards or not coupled at all falls far short.
constexpr float kYagiLeastGainDbi = 7.0f;
constexpr float kYagiLeastFbDb = 10.0f;

TEST(SolveCurrentsSingle, DrivesOnlyTheChosenElement) {
  // Uncoupled elements: the driven one carries V / Z, the others nothing.
  ImpedanceMatrix Z;
  for (int i = 1; i <= 3; ++i) Z(i, i) = {50.0f, 0.0f};
  SolveCurrentsSingle(Z, 3, 2);
  EXPECT_EQ(Z(1, 4).re, 0.0f);
  EXPECT_EQ(Z(1, 4).im, 0.0f);
  EXPECT_NEAR(Z(2, 4).re, 0.2, kAmpTolerance);
  EXPECT_EQ(Z(2, 4).im, 0.0f);
  EXPECT_EQ(Z(3, 4).re, 0.0f);
  EXPECT_EQ(Z(3, 4).im, 0.0f);
}

// Two coupled elements, element 1 driven: I1 = V Z22 / (Z11 Z22 - Z12^2),
// I2 = -V Z12 / (Z11 Z22 - Z12^2), and the source sees Z11 - Z12^2 / Z22.
TEST(SolveCurrentsSingle, CoupledPairMatchesTheClosedForm) {
  const Phasor z11(73.0, 20.0), z22(80.0, -30.0), z12(40.0, -28.0);
  ImpedanceMatrix Z;
  Z(1, 1) = {73.0f, 20.0f};
  Z(2, 2) = {80.0f, -30.0f};
  Z(1, 2) = Z(2, 1) = {40.0f, -28.0f};
  SolveCurrentsSingle(Z, 2, 1);
  const Phasor det = z11 * z22 - z12 * z12;
  const Phasor I1 = double{kDriveVolts} * z22 / det;
  const Phasor I2 = -double{kDriveVolts} * z12 / det;
  EXPECT_NEAR(Z(1, 3).re, I1.real(), kAmpTolerance);
  EXPECT_NEAR(Z(1, 3).im, I1.imag(), kAmpTolerance);
  EXPECT_NEAR(Z(2, 3).re, I2.real(), kAmpTolerance);
  EXPECT_NEAR(Z(2, 3).im, I2.imag(), kAmpTolerance);

  const std::optional<Complex> feed = SingleFeedImpedance(Z, 2, 1);
  ASSERT_TRUE(feed.has_value());
  const Phasor expected = z11 - z12 * z12 / z22;
  EXPECT_NEAR(feed->re, expected.real(), kOhmTolerance);
  EXPECT_NEAR(feed->im, expected.imag(), kOhmTolerance);
}

TEST(SingleFeedImpedance, NotDefinedWithoutCurrent) {
  ImpedanceMatrix Z;
  EXPECT_FALSE(SingleFeedImpedance(Z, 1, 1).has_value());
}

YagiDesign Dipole() {
  YagiDesign d;
  d.Numel = 1;
  d.Feed = {FeedKind::kSingle, 1};
  d.FreqLow = 14.0f;
  d.FreqHigh = 14.35f;
  d.MaxSeg(1) = 1;
  d.SegDia(1, 1) = 1.0f;
  d.SegLen(1, 1) = 198.0f;
  return d;
}

YagiDesign ThreeElementSingleFed() {
  YagiDesign d;
  d.Numel = 3;
  d.Feed = {FeedKind::kSingle, 2};
  d.FreqLow = 14.0f;
  d.FreqHigh = 14.35f;
  const float half_length[] = {207.36f, 198.0f, 186.3f};
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 1.0f;
    d.SegLen(i, 1) = half_length[i - 1];
  }
  d.ElSpace(1) = 125.46f;
  d.ElSpace(2) = 145.068f;
  return d;
}

// A lone half-wave element radiates the same in every direction of the H
// plane: its gain is the half-wave dipole's 2.15 dBi (with the weights'
// 0.013 dB), its front-to-back ratio 0, and the induced-EMF resistance of
// the model's element is the textbook 73 ohms.
TEST(SingleFedSweepPoint, LoneElementIsAHalfWaveDipole) {
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  const YagiDesign d = Dipole();
  ASSERT_EQ(RunSweepPoint(d, 14.0f, *sweep), PointOutcome::kSolved);
  EXPECT_NEAR(sweep->common.GainDb, kDipoleGainDbi, kDipoleGainTolerance);
  EXPECT_NEAR(sweep->common.FbDb, 0.0, kNoFrontToBackDb);
  const std::optional<Complex> feed = DesignFeedImpedance(d, sweep->Z, sweep->model.PhaseLen);
  ASSERT_TRUE(feed.has_value());
  EXPECT_FLOAT_EQ(feed->re, 73.0f);
}

// What a longer design leaves in the working records must not reach the
// next one: the dipole's point after a three-element point is the dipole's
// point from fresh records, bit for bit.
TEST(SingleFedSweepPoint, NothingOfAnEarlierDesignEntersThePoint) {
  auto fresh = std::make_unique<SweepState>();
  auto used = std::make_unique<SweepState>();
  BuildAngleTables(fresh->common.tables);
  BuildAngleTables(used->common.tables);
  ASSERT_EQ(RunSweepPoint(ThreeElementSingleFed(), 14.2f, *used), PointOutcome::kSolved);
  ASSERT_EQ(RunSweepPoint(Dipole(), 14.2f, *used), PointOutcome::kSolved);
  ASSERT_EQ(RunSweepPoint(Dipole(), 14.2f, *fresh), PointOutcome::kSolved);
  EXPECT_EQ(used->common.GainDb, fresh->common.GainDb);
  EXPECT_EQ(used->common.FbDb, fresh->common.FbDb);
  EXPECT_EQ(used->Z(1, 2).re, fresh->Z(1, 2).re);
}

// A reflector behind and a director in front of the driven element make a
// beam: the forward direction is that of increasing element number.
TEST(SingleFedSweepPoint, ThreeElementsBeamForwards) {
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  ASSERT_EQ(RunSweepPoint(ThreeElementSingleFed(), 14.2f, *sweep), PointOutcome::kSolved);
  EXPECT_GT(sweep->common.GainDb, kYagiLeastGainDbi);
  EXPECT_GT(sweep->common.FbDb, kYagiLeastFbDb);
}

}  // namespace
}  // namespace qyx
