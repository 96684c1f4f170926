#include "array/ground_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "elements/lane_paths.h"
#include "elements/mutual_impedance.h"
#include "model/model.h"

namespace qyx {
namespace {

// A lone half-wave element of diameter `dia` inches, fed at its centre, at
// the one frequency f.
YagiDesign LoneDipole(float f, float dia) {
  const double lambda = double{kInchesPerWavelength} / f;
  YagiDesign d;
  d.Label.fill(' ');
  d.Numel = 1;
  d.Feed = {FeedKind::kSingle, 1};
  d.FreqLow = d.FreqHigh = f;
  d.MaxSeg(1) = 1;
  d.SegDia(1, 1) = dia;
  d.SegLen(1, 1) = static_cast<float>(lambda / 4.0 * 0.96);
  return d;
}

// A 3-element single-fed 20 m beam of 1 in tube at one frequency.
YagiDesign ThreeElementBeam() {
  YagiDesign d;
  d.Label.fill(' ');
  d.Numel = 3;
  d.Feed = {FeedKind::kSingle, 2};
  d.FreqLow = d.FreqHigh = 14.2f;
  const float half[] = {205.0f, 197.0f, 186.0f};
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 1.0f;
    d.SegLen(i, 1) = half[i - 1];
  }
  d.ElSpace(1) = 125.0f;
  d.ElSpace(2) = 145.0f;
  return d;
}

// A lone half-wave dipole a quarter wavelength over perfect ground, worked
// by hand: its image, reversed, half a wavelength below it adds -Zm(0.5) to
// its own impedance, Zm(0.5) = -12.53 - j29.91 ohms (two half-wave dipoles
// half a wavelength apart: Kraus, Antennas, table of mutual impedances), so
// R = 73 + 12.53 = 85.53 ohms. Straight up, the direct wave and the
// reflected one (-1, half a wavelength further) add to twice the free-space
// field: the gain is 120 x 4 / 85.53 = 5.612, 7.49 dBi, and that is the
// lobe's peak.
TEST(GroundPoint, QuarterWaveDipoleOverPerfectGround) {
  const float f = 14.2f;
  const double lambda = double{kInchesPerWavelength} / f;
  const YagiDesign d = LoneDipole(f, 0.5f);
  Ground ground;
  ground.kind = GroundKind::kPerfect;
  ground.height = static_cast<float>(lambda / 4.0);
  auto sweep = std::make_unique<SweepState>();
  GroundArray array;
  ASSERT_TRUE(SolveGroundArray(d, f, ground, Stack{}, *sweep, array));
  EXPECT_NEAR(array.feed[0].real(), 85.53, 0.05);
  const GroundFigures figures = ComputeGroundFigures(array);
  EXPECT_NEAR(figures.peak_gain_dbi, 7.49, 0.01);
  EXPECT_NEAR(figures.takeoff_deg, 90.0, 0.01);
  EXPECT_NEAR(GroundGainDbi(array, 90.0, 0.0), 7.49, 0.01);
  // Along the ground the wave and its reversed image cancel.
  EXPECT_LT(GroundGainDbi(array, 0.01, 0.0), -30.0);
}

// In free space one beam over no ground is the free-space array, its gain
// from the power it takes: a lone dipole's 120 / 73 = 1.644, 2.16 dBi
// broadside.
TEST(GroundPoint, FreeSpaceDipoleAndStack) {
  const float f = 144.0f;
  const double lambda = double{kInchesPerWavelength} / f;
  const YagiDesign d = LoneDipole(f, 0.25f);
  auto sweep = std::make_unique<SweepState>();
  GroundArray one;
  ASSERT_TRUE(SolveGroundArray(d, f, Ground{}, Stack{}, *sweep, one));
  EXPECT_NEAR(ComputeGroundFigures(one).peak_gain_dbi, 10.0 * std::log10(120.0 / 73.0), 1e-6);
  // Two dipoles stacked 3 wavelengths apart, fed alike: twice the field for
  // twice the current, into 2 (73 + Rm(3)) ohms, Rm the side-by-side mutual
  // resistance: a stack gain of 10 log10(2 x 73 / (73 + Rm)).
  MutualArgs args;
  const double Rm = MutualZ(3.0f, args).re;
  Stack stack;
  stack.count = 2;
  stack.spacing = static_cast<float>(3.0 * lambda);
  GroundArray two;
  ASSERT_TRUE(SolveGroundArray(d, f, Ground{}, stack, *sweep, two));
  EXPECT_NEAR(ComputeGroundFigures(two).peak_gain_dbi - ComputeGroundFigures(one).peak_gain_dbi,
              10.0 * std::log10(2.0 * 73.0 / (73.0 + Rm)), 1e-3);
  ASSERT_EQ(two.feed.size(), 2u);
  EXPECT_NEAR(two.feed[0].real(), two.feed[1].real(), 1e-9);
}

// A 3-element beam fifteen wavelengths over perfect ground: its lowest lobe,
// the direct wave and the reflected one in step, stands where
// 2 k h sin psi = pi, sin psi = 1 / 60, 0.955 degree up, within a degree and
// a half of the ground's null (the beam's own pattern, flat about the
// horizon, barely moves it); its gain is the free-space beam's with twice
// the field, 6.02 dB more (the images, 30 wavelengths off, hardly change the
// power it takes).
TEST(GroundPoint, AHighBeamsLobeLiesJustOffTheGround) {
  const YagiDesign d = ThreeElementBeam();
  const double lambda = double{kInchesPerWavelength} / d.FreqLow;
  Ground ground;
  ground.kind = GroundKind::kPerfect;
  ground.height = static_cast<float>(15.0 * lambda);
  auto sweep = std::make_unique<SweepState>();
  GroundArray over, free;
  ASSERT_TRUE(SolveGroundArray(d, d.FreqLow, ground, Stack{}, *sweep, over));
  ASSERT_TRUE(SolveGroundArray(d, d.FreqLow, Ground{}, Stack{}, *sweep, free));
  const GroundFigures figures = ComputeGroundFigures(over);
  EXPECT_NEAR(figures.takeoff_deg, std::asin(1.0 / 60.0) * 180.0 / 3.14159265358979, 0.05);
  EXPECT_NEAR(figures.peak_gain_dbi, ComputeGroundFigures(free).peak_gain_dbi + 6.02, 0.1);
}

// The lobe's figures are the same floats whichever lane path the processor
// takes, as the page's engine (without lanes) must give qyx-batch's.
TEST(GroundPoint, EveryLanePathGivesTheSameFigures) {
  const YagiDesign d = ThreeElementBeam();
  const float f = d.FreqLow;
  const double lambda = double{kInchesPerWavelength} / f;
  Ground ground;
  ground.kind = GroundKind::kReal;
  ground.permittivity = 13.0f;
  ground.conductivity = 0.005f;
  ground.height = static_cast<float>(0.8 * lambda);
  const LanePath taken = ActiveLanePath();
  std::vector<GroundFigures> each;
  for (const LanePath path : AvailableLanePaths()) {
    ASSERT_TRUE(UseLanePath(path));
    auto sweep = std::make_unique<SweepState>();
    GroundArray array;
    ASSERT_TRUE(SolveGroundArray(d, f, ground, Stack{}, *sweep, array));
    each.push_back(ComputeGroundFigures(array));
  }
  UseLanePath(taken);
  for (const GroundFigures& g : each) {
    EXPECT_EQ(g.peak_gain_dbi, each.front().peak_gain_dbi);
    EXPECT_EQ(g.takeoff_deg, each.front().takeoff_deg);
    EXPECT_EQ(g.fb_db, each.front().fb_db);
    EXPECT_EQ(g.fr_db, each.front().fr_db);
  }
}

}  // namespace
}  // namespace qyx
