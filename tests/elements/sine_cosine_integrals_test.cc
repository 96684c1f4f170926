#include "elements/sine_cosine_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "figure_match.h"

namespace qyx {
namespace {

struct IntegralCase {
  const char* situation;
  float x;
  std::string si;
  std::string ci;
};

// The published values, six decimals. Both sides of x = 1 are listed: 1
// itself takes the rational approximation, the largest float below 1 the
// series, and the two branches meet with a visible step. At 0.5 the series
// stops before the term -3.6e-6 of Ci, so Ci(0.5) is -0.177780 rather than
// the exact -0.177784.
const IntegralCase kIntegralCases[] = {
    {"SeriesCutOffAtOneHalf", 0.5f, "0.493108", "-0.177780"},
    {"LargestFloatBelowOneTakesSeries", std::nextafter(1.0f, 0.0f), "0.946111",
     "0.337401"},
    {"OneTakesRationalBranch", 1.0f, "0.946083", "0.337404"},
    {"TwoPi", 6.28318548f, "1.418152", "-0.022560"},
    {"Ten", 10.0f, "1.658347", "-0.045456"},
};

TEST(SineCosineIntegrals, PublishedValues) {
  for (const IntegralCase& c : kIntegralCases) {
    SCOPED_TRACE(c.situation);
    EXPECT_TRUE(MatchesFigure(Si(c.x), c.si));
    float x = c.x;
    EXPECT_TRUE(MatchesFigure(Ci(x), c.ci));
    EXPECT_EQ(x, c.x) << "Ci changed a non-zero argument";
  }
}

TEST(SineCosineIntegrals, SiOfZeroIsExactlyZero) { EXPECT_EQ(Si(0.0f), 0.0f); }

// Only the first term x is added; the next, about -x^3/18, is far below the
// tolerance and ends the loop.
TEST(SineCosineIntegrals, SiOfZeroReplacementIsTheArgumentItself) {
  EXPECT_EQ(Si(0.0001f), 0.0001f);
}

TEST(SineCosineIntegrals, CiOfZeroWritesReplacementIntoCallersVariable) {
  float x = 0.0f;
  const float first = Ci(x);
  EXPECT_TRUE(MatchesFigure(first, "-8.633125"));
  EXPECT_EQ(x, 0.0001f);

  float replacement = 0.0001f;
  EXPECT_EQ(Ci(replacement), first);

  // A second call on the same variable finds 0.0001 and writes nothing.
  EXPECT_EQ(Ci(x), first);
  EXPECT_EQ(x, 0.0001f);
}

// The sine integral is odd, and every term of its series changes sign
// exactly with x, so the series gives an exactly opposite value.
TEST(SineCosineIntegrals, NegativeArgumentOfSiSeriesIsOdd) {
  EXPECT_EQ(Si(-0.5f), -Si(0.5f));
}

// No caller passes a negative argument to Ci; the logarithm of a negative
// number is NaN and the NaN comes out as the result.
TEST(SineCosineIntegrals, NegativeArgumentOfCiGivesNaN) {
  float x = -0.5f;
  EXPECT_TRUE(std::isnan(Ci(x)));
  EXPECT_EQ(x, -0.5f);
}

// Non-finite arguments come out as non-finite results and never hang the
// series: an infinite term stops it.
TEST(SineCosineIntegrals, NonFiniteArgumentsAreCarried) {
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (float value : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(std::isfinite(Si(value)));
    float x = value;
    EXPECT_FALSE(std::isfinite(Ci(x)));
  }
}

}  // namespace
}  // namespace qyx
