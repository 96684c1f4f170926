#include "array/feed_impedance.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "array/current_solver.h"

namespace qyx {
namespace {

// The hand results are exact; the solver carries float entries, so an
// impedance of tens of ohms comes out within a few parts in 1e7 of them.
constexpr double kOhmTolerance = 1.0e-4;
// (1 + |G|) / (1 - |G|) from float impedances, for ratios of a few units.
constexpr double kSwrTolerance = 1.0e-5;

struct Load {
  double r = 0;
  double x = 0;
};

// Three uncoupled elements (no mutual impedance), element 2 behind a line of
// impedance TransZo and length L as the matrix assembly puts it there:
// its own impedance plus j TransZo tan L. Solved by the real solver.
ImpedanceMatrix SolvedUncoupled(Load element2, Load element3, float L, float TransZo) {
  ImpedanceMatrix Z;
  Z(1, 1) = {50.0f, 0.0f};
  const float line = static_cast<float>(std::tan(double{L})) * TransZo;
  Z(2, 2) = {static_cast<float>(element2.r), static_cast<float>(element2.x + line)};
  Z(3, 3) = {static_cast<float>(element3.r), static_cast<float>(element3.x)};
  SolveCurrents(Z, 3, L);
  return Z;
}

struct FeedCase {
  const char* situation;
  Load element2;
  Load element3;
  float L;
  float TransZo;
  Load feed;  // solved by hand
};

// Each case is the line's input impedance in parallel with element 3.
const FeedCase kFeedCases[] = {
    // No line length: element 2 lies straight across element 3.
    {"ZeroLengthLineParallelsTheTwoElements", {50, 0}, {50, 0}, 0.0f, 50.0f, {25, 0}},
    // 1 / (1/(50+j50) + 1/50) = 30 + j10.
    {"ZeroLengthLineWithReactiveElement3", {50, 0}, {50, 50}, 0.0f, 50.0f, {30, 10}},
    // A matched line shows its own impedance at every length.
    {"MatchedLineAtAnyLength", {50, 0}, {50, 0}, 0.7f, 50.0f, {25, 0}},
    // 100 ohms behind an eighth-wave 50-ohm line: 50 (100 + j50) / (50 + j100)
    // = 40 - j30 at the source; with 50 ohms across it, 25 - j8.333.
    {"EighthWaveLineTransformsElement2",
     {100, 0}, {50, 0}, std::numbers::pi_v<float> / 4, 50.0f, {25, -25.0 / 3}},
};

TEST(FeedImpedanceTest, HandSolvedDrivenPairs) {
  for (const FeedCase& c : kFeedCases) {
    SCOPED_TRACE(c.situation);
    const ImpedanceMatrix Z = SolvedUncoupled(c.element2, c.element3, c.L, c.TransZo);
    const std::optional<Complex> feed = FeedImpedance(Z, 3, c.L, c.TransZo);
    ASSERT_TRUE(feed.has_value());
    EXPECT_NEAR(feed->re, c.feed.r, kOhmTolerance);
    EXPECT_NEAR(feed->im, c.feed.x, kOhmTolerance);
  }
}

TEST(FeedImpedanceTest, NoPhasingLineIsNotDefined) {
  const ImpedanceMatrix Z = SolvedUncoupled({50, 0}, {50, 0}, 0.3f, 0.0f);
  EXPECT_FALSE(FeedImpedance(Z, 3, 0.3f, 0.0f).has_value());
}

TEST(FeedImpedanceTest, ZeroFeedCurrentIsNotDefined) {
  // The line's current -I2 / cos 0 cancels I3 exactly.
  ImpedanceMatrix Z;
  Z(2, 4) = {0.2f, 0.1f};
  Z(3, 4) = {0.2f, 0.1f};
  EXPECT_FALSE(FeedImpedance(Z, 3, 0.0f, 50.0f).has_value());
}

struct SwrCase {
  const char* situation;
  Complex feed;
  float Z0;
  double swr;
};

const SwrCase kSwrCases[] = {
    {"Matched", {50, 0}, 50, 1.0},
    {"TwiceTheReference", {100, 0}, 50, 2.0},
    {"HalfTheReference", {25, 0}, 50, 2.0},
    // |G| = 50 / |100 + j50| = 1 / sqrt(5): (3 + sqrt 5) / 2.
    {"ResistanceEqualsReactance", {50, 50}, 50, (3 + std::sqrt(5.0)) / 2},
    {"OtherReference", {75, 0}, 300, 4.0},
};

TEST(StandingWaveRatioTest, HandSolvedLoads) {
  for (const SwrCase& c : kSwrCases) {
    SCOPED_TRACE(c.situation);
    const std::optional<float> swr = StandingWaveRatio(c.feed, c.Z0);
    ASSERT_TRUE(swr.has_value());
    EXPECT_NEAR(*swr, c.swr, kSwrTolerance);
  }
}

TEST(StandingWaveRatioTest, NoResistanceOrNoReferenceIsNotDefined) {
  EXPECT_FALSE(StandingWaveRatio({0, 50}, 50).has_value());
  EXPECT_FALSE(StandingWaveRatio({-10, 5}, 50).has_value());
  EXPECT_FALSE(StandingWaveRatio({50, 0}, 0).has_value());
}

}  // namespace
}  // namespace qyx
