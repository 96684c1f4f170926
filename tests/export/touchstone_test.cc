// The Touchstone 1-port file read back by a reader written here to the
// format's own rules (comments, one option line, frequency and the real and
// imaginary parts of S11), against reflection coefficients worked by hand.
#include "export/touchstone.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qyx {
namespace {

// Float results of formulas carried in double.
constexpr double kGammaTolerance = 1e-6;

struct S1pLine {
  double f;
  double re;
  double im;
};

// readable starts true and is cleared at the first breach of the format, never set again. Empty
// text or a missing option line leaves it true, so a test that needs those checks option and lines
// itself.
struct S1p {
  std::string option;  // the "#" line
  std::vector<std::string> comments;
  std::vector<S1pLine> lines;
  bool readable = true;
};

// Parsing goes on after a breach, so a test can still compare the number of lines with what it
// expected.
S1p ReadS1p(const std::string& text) {
  S1p file;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line[0] == '!') {
      file.comments.push_back(line);
    } else if (line[0] == '#') {
      // The option line has to come once and before the data: a second "#" line, or one after a
      // number line, clears readable. Comments may stand anywhere.
      file.readable = file.readable && file.option.empty() && file.lines.empty();
      file.option = line;
    } else {
      std::istringstream fields(line);
      S1pLine l{};
      std::string rest;
      // The second extraction succeeds only when a fourth field follows the three numbers, so both
      // too few and too many fields are caught.
      if (!(fields >> l.f >> l.re >> l.im) || (fields >> rest)) file.readable = false;
      // Written as not-greater so that a repeated frequency fails as well as a falling one.
      if (!file.lines.empty() && !(l.f > file.lines.back().f)) file.readable = false;
      file.lines.push_back(l);
    }
  }
  return file;
}

TEST(ReflectionCoefficient, KnownImpedances) {
  struct Case {
    Complex Z;
    float Z0;
    double re;
    double im;
  };
  // (Z - Z0) / (Z + Z0) by hand.
  const Case cases[] = {
      {{50, 0}, 50, 0, 0},
      {{100, 0}, 50, 1.0 / 3, 0},
      {{25, 0}, 50, -1.0 / 3, 0},
      {{50, 50}, 50, 0.2, 0.4},    // 50j / (100 + 50j)
      {{25, -25}, 50, -0.2, -0.4}, // (-25 - 25j) / (75 - 25j)
      {{0, 0}, 50, -1, 0},         // a short
      {{75, 0}, 75, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<Complex> g = ReflectionCoefficient(c.Z, c.Z0);
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->re, c.re, kGammaTolerance) << c.Z.re << " " << c.Z.im;
    EXPECT_NEAR(g->im, c.im, kGammaTolerance) << c.Z.re << " " << c.Z.im;
  }
  EXPECT_EQ(ReflectionCoefficient({-50, 0}, 50), std::nullopt);  // Z + Z0 = 0
}

// A sweep stored from the top of the band down, 14.35 to 14.0 MHz, so the writer has to reverse it
// to give rising frequencies.
DesignAnalysis Downward() {
  DesignAnalysis a;
  a.path = "down.yag";
  std::fill(a.design.Label.begin(), a.design.Label.end(), ' ');
  a.design.FreqLow = 14.35f;
  a.design.FreqHigh = 14.0f;
  for (int n = 0; n < kSweepPoints; ++n) {
    a.points[n].PointNo = n + 1;
    // The float product comes first, so the division by the int count is not an integer one.
    a.points[n].Freq = 14.35f - 0.35f * n / (kSweepPoints - 1);
    a.points[n].Zfeed = Complex{50, 50};
    a.points[n].Zline = a.points[n].Zfeed;
  }
  // Only the first stored point differs: 100 ohms on 50 gives 1/3, the others 0.2 + 0.4j. If the
  // order were not reversed, 1/3 would turn up on the first line of the file.
  a.points[0].Zfeed = Complex{100, 0};
  a.points[0].Zline = a.points[0].Zfeed;  // the top of the band
  a.points[4].failed = true;
  a.points[4].Zfeed.reset();
  a.points[4].Zline.reset();
  return a;
}

TEST(TouchstoneOnePort, ReadsBackInIncreasingFrequencyOnTheReference) {
  const S1p file = ReadS1p(TouchstoneOnePort(Downward(), 50.0f));
  EXPECT_TRUE(file.readable);
  EXPECT_EQ(file.option, "# MHz S RI R 50");
  ASSERT_EQ(file.lines.size(), kSweepPoints - 1u);  // point 5 has no impedance
  EXPECT_NEAR(file.lines.front().f, 14.0, 1e-5);
  EXPECT_NEAR(file.lines.back().f, 14.35, 1e-5);
  EXPECT_NEAR(file.lines.back().re, 1.0 / 3, kGammaTolerance);
  EXPECT_NEAR(file.lines.back().im, 0, kGammaTolerance);
  EXPECT_NEAR(file.lines.front().re, 0.2, kGammaTolerance);
  EXPECT_NEAR(file.lines.front().im, 0.4, kGammaTolerance);
  bool named = false;
  // The blank after the 5 keeps "point 50" from matching.
  for (const std::string& c : file.comments) named = named || c.find("point 5 ") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(TouchstoneOnePort, ReferenceOtherThan50AndNothingToWrite) {
  const S1p file = ReadS1p(TouchstoneOnePort(Downward(), 75.0f));
  EXPECT_EQ(file.option, "# MHz S RI R 75");
  ASSERT_FALSE(file.lines.empty());
  // (100 - 75) / (100 + 75) = 1/7.
  EXPECT_NEAR(file.lines.back().re, 1.0 / 7, kGammaTolerance);
  DesignAnalysis none = Downward();
  for (PointFigures& p : none.points) {
    p.Zfeed.reset();
    p.Zline.reset();
  }
  // With no impedance at any point the result is an empty string, not a file of comments and an
  // option line alone.
  EXPECT_EQ(TouchstoneOnePort(none, 50.0f), "");
}

TEST(TouchstoneOnePort, CommentsHoldNoLineEnds) {
  DesignAnalysis a = Downward();
  // Copied raw, the middle part would read as a data line of its own and ".yag" as an unreadable
  // one, upsetting both the flag and the count.
  a.path = "evil\n14 0 0\n.yag";
  const S1p file = ReadS1p(TouchstoneOnePort(a, 50.0f));
  EXPECT_TRUE(file.readable);
  EXPECT_EQ(file.lines.size(), kSweepPoints - 1u);
}

}  // namespace
}  // namespace qyx
