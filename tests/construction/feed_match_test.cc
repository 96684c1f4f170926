// The match by circuit theory, worked by hand, the hairpin sized for a
// design so that the line sees Z0 at the band centre, and nec2c's view of
// the same hairpin as a shorted stub across the source.
#include "construction/feed_match.h"

#include <cmath>
#include <complex>
#include <string>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "construction/hairpin_sizing.h"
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

}  // namespace
}  // namespace qyx::testing
