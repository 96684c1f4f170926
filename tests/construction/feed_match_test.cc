// The match by circuit theory, worked by hand, the hairpin sized for a
// design so that the line sees Z0 at the band centre, and nec2c's view of
// the same hairpin as a shorted stub across the source.
#include "construction/feed_match.h"

#include <cmath>
#include <complex>
#include <string>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "construction/transformer_cables.h"
#include "construction/hairpin_sizing.h"
#include "construction/match_text.h"
#include "design/design_reader.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx::testing {
namespace {

TEST(FeedMatch, TheLNetworkWorkedByHand) {
  // 25 - j25 ohms on a 50 ohm line: X needed -sqrt(25 x 25) = -25, the
  // hairpin 50 sqrt(25 / 25) = 50 ohms; in parallel they make 50 + j0.
  EXPECT_DOUBLE_EQ(NeededFeedReactance(25, 50), -25);
  EXPECT_DOUBLE_EQ(NeededHairpinReactance(25, 50), 50);
  // 3 mm wire at 25 mm centres: 120 acosh(25 / 3) = 120 ln(8.3333 + 8.2731)
  // = 337.17 ohms.
  EXPECT_NEAR(ParallelWireImpedance(3, 25), 337.17, 0.01);
  MatchNetwork m;
  m.wire_diameter = 3 / 25.4f;
  m.spacing = 25 / 25.4f;
  m.length = static_cast<float>(HairpinLength(m.wire_diameter, m.spacing, 50, 145));
  // A stub of 337.17 ohms is 50 ohms at atan(50 / 337.17) / 2 pi = 0.023431
  // of a wavelength: of 2067.5 mm at 145 MHz, 48.44 mm.
  EXPECT_NEAR(m.length * 25.4, 48.44, 0.01);
  EXPECT_NEAR(HairpinReactance(m, 145), 50, 1e-3);
  // L = X / (2 pi f): 50 / (2 pi 145e6) = 54.88 nH.
  EXPECT_NEAR(InductanceNh(50, 145), 54.88, 0.005);
  const std::optional<Complex> line = AtTheLine(Complex{25, -25}, m, 145);
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->re, 50, 1e-3);
  EXPECT_NEAR(line->im, 0, 1e-3);
  MatchNetwork balun;
  balun.kind = MatchKind::kBalun;
  balun.ratio = 4;
  const std::optional<Complex> stepped = AtTheLine(Complex{12.5f, -1}, balun, 145);
  ASSERT_TRUE(stepped.has_value());
  EXPECT_FLOAT_EQ(stepped->re, 50);
  EXPECT_FLOAT_EQ(stepped->im, -4);
}

// A quarter wave of a 35.355 ohm cable (sqrt(25 x 50)) takes 25 ohms to
// 50 at the frequency where it is a quarter wave in the cable, and 50 to 25;
// at twice that frequency it is a half wave and gives the feed back. A
// quarter wave of velocity factor 0.66 at 14.175 MHz: 299.792458 / 14.175
// = 21.14938 m, x 0.66 / 4 = 3.489648 m = 137.388 in.
TEST(FeedMatch, TheQuarterWaveTransformerWorkedByHand) {
  EXPECT_NEAR(QuarterWaveCableLength(0.66, 14.175), 137.388, 5e-4);
  MatchNetwork m;
  m.kind = MatchKind::kQuarterWave;
  m.cable_z0 = static_cast<float>(std::sqrt(25.0 * 50.0));
  m.velocity = 0.66f;
  m.length = static_cast<float>(QuarterWaveCableLength(0.66, 14.175));
  const std::optional<Complex> up = AtTheLine(Complex{25, 0}, m, 14.175);
  ASSERT_TRUE(up.has_value());
  EXPECT_NEAR(up->re, 50, 1e-3);
  EXPECT_NEAR(up->im, 0, 1e-3);
  const std::optional<Complex> down = AtTheLine(Complex{50, 0}, m, 14.175);
  ASSERT_TRUE(down.has_value());
  EXPECT_NEAR(down->re, 25, 1e-3);
  const std::optional<Complex> half = AtTheLine(Complex{30, -12}, m, 2 * 14.175);
  ASSERT_TRUE(half.has_value());
  EXPECT_NEAR(half->re, 30, 1e-3);
  EXPECT_NEAR(half->im, -12, 1e-3);
  // A reactive feed: Zc^2 / Z, 1250 / (25 + j25) = 25 - j25.
  const std::optional<Complex> reactive = AtTheLine(Complex{25, 25}, m, 14.175);
  ASSERT_TRUE(reactive.has_value());
  EXPECT_NEAR(reactive->re, 25, 1e-3);
  EXPECT_NEAR(reactive->im, -25, 1e-3);
}

// The gamma's and T's equivalent circuit: the feed stepped up, in parallel
// with an inductance, then the series capacitor (the T's two arm
// capacitors in series). At 14 MHz, w = 8.796459e7: 25 ohms stepped up 4
// times is 100; 1000 nH is j87.9646 ohms; 100 || j87.9646 = (773757 +
// j879646) / 17737.57 = 43.6231 + j49.5917; 229.7 pF is -j49.4916, so the
// line sees 43.6231 + j0.1001.
TEST(FeedMatch, TheRodMatchsEquivalentCircuitWorkedByHand) {
  MatchNetwork gamma;
  gamma.kind = MatchKind::kGamma;
  gamma.step_up = 4;
  gamma.shunt_nh = 1000;
  gamma.capacitance_pf = 229.7f;
  const std::optional<Complex> line = AtTheLine(Complex{25, 0}, gamma, 14);
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->re, 43.6231, 1e-3);
  EXPECT_NEAR(line->im, 0.1001, 2e-3);
  MatchNetwork t = gamma;
  t.kind = MatchKind::kTMatch;
  t.capacitance_pf = 2 * 229.7f;  // each arm's: the two in series are the gamma's
  const std::optional<Complex> balanced = AtTheLine(Complex{25, 0}, t, 14);
  ASSERT_TRUE(balanced.has_value());
  EXPECT_NEAR(balanced->re, line->re, 1e-4);
  EXPECT_NEAR(balanced->im, line->im, 1e-4);
}

// The cable nearest sqrt(R Z0) as a ratio, from the table: 35.9 ohms is
// nearer 37.5 (a pair of 75 ohm cables) than 25; 60 is nearer 50 (ln 1.2 =
// 0.182) than 75 (ln 1.25 = 0.223); 85 nearer 93 than 75.
TEST(TransformerCables, TheNearestCableLeavesTheLeastMismatch) {
  const struct {
    double z0;
    const char* name;
  } cases[] = {{35.9, "2 x RG-59 in parallel"}, {60, "RG-58"}, {85, "RG-62"}, {20, "2 x RG-58 in parallel"},
               {46, "2 x RG-62 in parallel"}, {75, "RG-59"}};
  for (const auto& c : cases) EXPECT_STREQ(NearestTransformerCable(c.z0).name, c.name) << c.z0;
  ASSERT_TRUE(TransformerCableNamed("rg-213").has_value());
  EXPECT_EQ(TransformerCableNamed("rg-213")->z0, 50);
  EXPECT_FALSE(TransformerCableNamed("RG-999").has_value());
}

DesignRead Example(const char* name) {
  return ReadAnyDesign((SourceDir() / "examples" / name).string());
}

TEST(FeedMatch, TheHairpinSizedForADesignBringsItsFeedToTheLine) {
  const DesignRead read = Example("3el-20m-single.toml");
  ASSERT_TRUE(read.ok()) << read.error;
  const MatchSizing s = SizeHairpin(read.design, read.details, 50, 0.25f, 3.0f);
  ASSERT_TRUE(s.ok()) << s.error;
  // Only the driven element's outer tube moved, and shorter: its feed turns
  // capacitive.
  EXPECT_LT(s.new_length, s.old_length);
  EXPECT_LT(s.feed_after.im, 0);
  for (int i = 1; i <= read.design.Numel; ++i) {
    if (i == s.driven) continue;
    EXPECT_EQ(s.design.SegLen(i, 1), read.design.SegLen(i, 1)) << i;
  }
  ASSERT_TRUE(s.details.match.has_value());
  const std::optional<Complex> line = AtTheLine(s.feed_after, *s.details.match, s.centre_mhz);
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->re, 50, 0.1);
  EXPECT_NEAR(line->im, 0, 0.1);
  EXPECT_DOUBLE_EQ(s.inductance_nh, InductanceNh(s.hairpin_reactance, s.centre_mhz));
  // A line below the feed resistance cannot be reached with a hairpin.
  EXPECT_FALSE(SizeHairpin(read.design, read.details, 10, 0.25f, 3.0f).ok());
}

// A feed resistance above the line's at the element's own length is no
// refusal where cutting the element shorter brings it below: an engine
// whose feed is R = 60 (L / L0)^2, X = 300 (L / L0 - 0.9) ohms has the L
// network's X = -sqrt(R (50 - R)) near L = 0.84 L0 (R 42.3, X -18.0), worked
// by hand; one whose resistance stays above the line's is refused.
TEST(FeedMatch, AFeedAboveTheLineIsCutShorterUntilAHairpinMatchesIt) {
  const DesignRead read = Example("3el-20m-single.toml");
  ASSERT_TRUE(read.ok()) << read.error;
  const int driven = read.design.Feed.DrivenEl;
  const double l0 = read.design.SegLen(driven, 1);
  double r_scale = 60;
  FeedProbe probe;
  probe.mhz = 14.175;
  probe.at = [&](const YagiDesign& d, std::string&) -> std::optional<Complex> {
    const double share = d.SegLen(driven, 1) / l0;
    return Complex{static_cast<float>(r_scale * share * share),
                   static_cast<float>(300 * (share - 0.9))};
  };
  const MatchSizing s = SizeHairpin(read.design, read.details, 50, 0.25f, 3.0f, &probe);
  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_NEAR(s.new_length / l0, 0.84, 0.005);
  EXPECT_NEAR(s.feed_after.im, -std::sqrt(s.feed_after.re * (50 - s.feed_after.re)), 0.01);
  r_scale = 200;  // above 50 ohms down to a fifth of the length's cut
  const MatchSizing high = SizeHairpin(read.design, read.details, 50, 0.25f, 3.0f, &probe);
  EXPECT_FALSE(high.ok());
  EXPECT_EQ(high.fault, "z0");
}

TEST(FeedMatch, NecSeesTheHairpinAsCircuitTheoryDoes) {
  const char* path = std::getenv("PATH");
  if (!FindOnPath(kNec2cName, path ? path : "")) GTEST_SKIP() << kNec2cMissing;
  const DesignRead read = Example("3el-20m-single.toml");
  ASSERT_TRUE(read.ok()) << read.error;
  const MatchSizing s = SizeHairpin(read.design, read.details, 50, 0.25f, 3.0f);
  ASSERT_TRUE(s.ok()) << s.error;
  const NecRun bare = RunNec2c(NecDeck(s.design, NecModel::kStepped));
  const NecRun matched = RunNec2c(
      NecDeck(s.design, NecModel::kStepped, NecPattern::kGrid, 1, &*s.details.match));
  ASSERT_TRUE(bare.ok()) << bare.message;
  ASSERT_TRUE(matched.ok()) << matched.message;
  ASSERT_EQ(bare.points.size(), matched.points.size());
  for (std::size_t n = 0; n < bare.points.size(); ++n) {
    // nec2c's own feed through the hairpin by circuit theory, against the
    // stub in its deck: nec2c prints five figures.
    const std::optional<Complex> expected =
        AtTheLine(bare.points[n].Zin, *s.details.match, bare.points[n].Freq);
    ASSERT_TRUE(expected.has_value());
    const double size = std::abs(std::complex<double>(expected->re, expected->im));
    EXPECT_NEAR(matched.points[n].Zin.re, expected->re, 2e-3 * size) << "point " << n + 1;
    EXPECT_NEAR(matched.points[n].Zin.im, expected->im, 2e-3 * size) << "point " << n + 1;
  }
}

// The balun steps the feed up by its ratio, Z0 / ratio to Z0; where the
// line's SWR through it is worse than the feed's own on the line, the
// report warns. SWRs worked by hand: 48 ohms on 50 is 1.04, 192 is 3.84.
TEST(MatchText, TheBalunSaysWhatItStepsAndWarnsWhereItMakesTheLineWorse) {
  const struct {
    Complex feed;
    float z0, ratio;
    const char* line;  // the balun's line, after "feed at element 2: ... ohms\n"
    bool warned;
  } cases[] = {
      {{12.5f, 0}, 50, 4,
       "4:1 balun, stepping the feed up 4 times (12.50 ohms to the line's 50.00): the line sees 4 "
       "times the feed, 50.00 + j0.00 ohms on a 50.0 ohm line, SWR 1.00 (4.00 without it)\n",
       false},
      {{48, 0}, 50, 4,
       "4:1 balun, stepping the feed up 4 times (12.50 ohms to the line's 50.00): the line sees 4 "
       "times the feed, 192.00 + j0.00 ohms on a 50.0 ohm line, SWR 3.84 (1.04 without it)\n",
       true},
      // As bad through it as without: no worse, no warning.
      {{25, 0}, 50, 4, "SWR 2.00 (2.00 without it)\n", false},
      {{18.75f, 0}, 75, 4,
       "4:1 balun, stepping the feed up 4 times (18.75 ohms to the line's 75.00): the line sees 4 "
       "times the feed, 75.00 + j0.00 ohms on a 75.0 ohm line, SWR 1.00 (4.00 without it)\n",
       false},
      // A pure reactance has no SWR with or without it.
      {{0, 10}, 50, 4, "SWR - (- without it)\n", false},
  };
  for (const auto& c : cases) {
    MatchSizing s;
    s.driven = 2;
    s.centre_mhz = 14.175;
    s.feed_before = s.feed_after = c.feed;
    MatchNetwork m;
    m.kind = MatchKind::kBalun;
    m.z0 = c.z0;
    m.ratio = c.ratio;
    s.details.match = m;
    const std::string text = MatchSizingText(s, "a.toml", "b.toml", "");
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(BalunWorsensText(s).has_value(), c.warned) << text;
    EXPECT_EQ(text.find("\nWarning: the 4:1 balun makes the line's SWR worse") != std::string::npos,
              c.warned) << text;
  }
}

TEST(MatchText, TheHairpinIsGivenAtTheCutSheetsDecimals) {
  // A 3 mm wire once read "0.00 m" in metres and "0.1 in" in inches, as did
  // 0.125 in: the wire and spacing are what the builder buys and bends, at
  // the decimals of the cut sheet (m 4, in 3, mm 1).
  const LengthUnit& mm = *LengthUnitNamed("mm");
  const struct {
    const char* unit;
    float wire, spacing, length;  // inches
    const char* shown;
  } cases[] = {
      {"m", InchesFrom(3, mm), InchesFrom(25, mm), InchesFrom(1234.5, mm),
       "as a shorted stub of 0.0030 m wire at 0.0250 m centres"},
      {"in", 0.125f, InchesFrom(3, mm), 20.0625f,
       "as a shorted stub of 0.125 in wire at 0.118 in centres"},
      {"mm", InchesFrom(6.35, mm), InchesFrom(25, mm), InchesFrom(1234.5, mm),
       "as a shorted stub of 6.4 mm wire at 25.0 mm centres"},
  };
  for (const auto& c : cases) {
    MatchSizing s;
    s.details.unit = LengthUnitNamed(c.unit);
    MatchNetwork m;
    m.wire_diameter = c.wire;
    m.spacing = c.spacing;
    m.length = c.length;
    s.details.match = m;
    s.centre_mhz = 14.175;
    s.feed_before = s.feed_after = {25, -25};
    const std::string text = MatchSizingText(s, "a.toml", "b.toml", "");
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  }
  // The stub's length and the outer tube at the same decimals: 1234.5 mm
  // is 1.2345 m; 20.0625 in is 20.063 (half away from zero).
  MatchSizing s;
  s.details.unit = LengthUnitNamed("m");
  MatchNetwork m;
  m.wire_diameter = InchesFrom(3, mm);
  m.spacing = InchesFrom(25, mm);
  m.length = InchesFrom(1234.5, mm);
  s.details.match = m;
  s.old_length = InchesFrom(2000, mm);
  s.new_length = InchesFrom(1990.5, mm);
  s.centre_mhz = 14.175;
  const std::string text = MatchSizingText(s, "a.toml", "b.toml", "");
  EXPECT_NE(text.find("outer tube 2.0000 m -> 1.9905 m (one side)"), std::string::npos) << text;
  EXPECT_NE(text.find(": 1.2345 m from the feed to the short"), std::string::npos) << text;
}

}  // namespace
}  // namespace qyx::testing
