#include "elements/mutual_impedance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "figure_match.h"

namespace qyx {
namespace {

constexpr float kTwoPi = 6.28318548f;
constexpr float kZeroReplacement = 0.0001f;

struct SpacingCase {
  float d;  // wavelengths
  std::string R;
  std::string X;
};

// The published resistances and reactances, ohms, two decimals. The first
// two rows are those of spacings so small that Ci's zero guard stands in for
// an argument that rounded to zero.
const SpacingCase kSpacingCases[] = {
    {0.0f, "-258.32", "42.54"}, {0.0001f, "-148.04", "42.51"},
    {0.1f, "67.33", "7.54"},    {0.125f, "64.18", "-0.07"},
    {0.25f, "40.79", "-28.35"}, {0.5f, "-12.53", "-29.93"},
    {1.0f, "4.01", "17.74"},    {2.0f, "1.08", "9.36"},
};

TEST(MutualImpedance, PublishedSpacings) {
  for (const SpacingCase& c : kSpacingCases) {
    SCOPED_TRACE(c.d);
    MutualArgs args;
    EXPECT_TRUE(MatchesFigure(MutualR(c.d, args), c.R));
    EXPECT_TRUE(MatchesFigure(MutualX(c.d, args), c.X));
  }
}

// At d = 0, u0 and u2 are zero and both are replaced, so
// R = 30 (Ci(0.0001) - Ci(2 pi)) and X = -30 (Si(0.0001) - Si(2 pi)) with
// Si(0.0001) = 0.0001; Si(0) = 0 would give 42.5446 instead of 42.5416.
// Bound: 30 times half a unit of the sixth decimal of the two integral
// figures -8.633125 and -0.022560 (R) or of 1.418152 (X), plus half a float
// unit of the result.
constexpr double kZeroSpacingRTolerance = 30 * 2 * 5e-7 + 1.6e-5;
constexpr double kZeroSpacingXTolerance = 30 * 5e-7 + 2e-6;

TEST(MutualImpedance, CoincidentElementsWorkOnReplacedArguments) {
  MutualArgs args;
  const float R = MutualR(0.0f, args);
  EXPECT_EQ(args.u0, kZeroReplacement);
  EXPECT_EQ(args.u1, kTwoPi);
  EXPECT_EQ(args.u2, kZeroReplacement);
  EXPECT_NEAR(R, 30 * (-8.633125 - -0.022560), kZeroSpacingRTolerance);

  const float X = MutualX(0.0f, args);
  EXPECT_NEAR(X, -30 * (0.0001 - 1.418152), kZeroSpacingXTolerance);
}

TEST(MutualImpedance, ReactanceComesFromTheLastResistanceCall) {
  MutualArgs args;
  MutualR(0.25f, args);
  EXPECT_TRUE(MatchesFigure(MutualX(1.0f, args), "-28.35"));
}

// u2 = 2 pi (sqrt(d^2 + 1/4) - 1/2) is exactly zero, and so replaced, as long
// as sqrt(d^2 + 1/4) rounds to 1/2 in single precision. d^2 + 1/4 rounds to
// 1/4 or to 1/4 + 2^-25 while d^2 < 3 * 2^-26 (at 3 * 2^-26 the tie goes to
// the even neighbour 1/4 + 2^-24), and sqrt(1/4 + 2^-25) lies just below the
// midpoint 1/2 + 2^-25, so it rounds to 1/2. The last replaced spacing is
// therefore the float below sqrt(3) * 2^-13 (about 2.1144e-4 wavelength),
// well beyond 2^-13 itself. Just above it, d^2 + 1/4 rounds to 1/4 + 2^-24,
// whose root rounds to 1/2 + 2^-24, and u2 = 2 pi * 2^-24 exactly.
TEST(MutualImpedance, SmallestArgumentReplacedUpToRootThreeTimesTwoToMinus13) {
  const double boundary = std::sqrt(3.0) * std::ldexp(1.0, -13);
  float last_replaced = static_cast<float>(boundary);
  if (last_replaced > boundary)
    last_replaced = std::nextafter(last_replaced, 0.0f);
  const float first_kept = std::nextafter(last_replaced, 1.0f);
  const float smallest_kept_u2 = std::ldexp(kTwoPi, -24);

  struct Case {
    const char* situation;
    float d;
    float u2;
  };
  const Case cases[] = {
      {"SmallestPositiveFloat", std::nextafter(0.0f, 1.0f), kZeroReplacement},
      {"TwoToMinus13", std::ldexp(1.0f, -13), kZeroReplacement},
      {"TwoTimesTenToMinus4", 2.0e-4f, kZeroReplacement},
      {"LastReplaced", last_replaced, kZeroReplacement},
      {"FirstKept", first_kept, smallest_kept_u2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    MutualArgs args;
    MutualR(c.d, args);
    EXPECT_EQ(args.u2, c.u2);
    EXPECT_NE(args.u0, kZeroReplacement) << "u0 = 2 pi d is not zero here";
  }
}

}  // namespace
}  // namespace qyx
