#include "elements/exact_sine_cosine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qyx {
namespace {

struct IntegralCase {
  double x;
  double si;
  double ci;
};

// Abramowitz and Stegun, table 5.1 (and 5.2 for Ci's larger arguments).
const IntegralCase kPublished[] = {
    {0.5, 0.493107418043067, -0.177784078806612},
    {1.0, 0.946083070367183, 0.337403922900968},
    {2.0, 1.605412976802695, 0.422980828774865},
    {5.0, 1.549931244944674, -0.190029749656644},
    {10.0, 1.658347594218874, -0.045456433004455},
    {20.0, 1.548241701043440, 0.044419820845353},
};

TEST(ExactSineCosine, PublishedValues) {
  for (const IntegralCase& c : kPublished) {
    SCOPED_TRACE(c.x);
    const SineCosine sc = ExactSiCi(c.x);
    EXPECT_NEAR(sc.si, c.si, 1e-12);
    EXPECT_NEAR(sc.ci, c.ci, 1e-12);
  }
}

// Near zero Ci is gamma + ln x - x^2 / 4 + x^4 / 96 and Si is x - x^3 / 18 +
// x^5 / 600: the
// arguments of a thin element's self impedance.
TEST(ExactSineCosine, SmallArguments) {
  for (double x : {1e-9, 1e-6, 1e-3}) {
    SCOPED_TRACE(x);
    const SineCosine sc = ExactSiCi(x);
    const double x2 = x * x;
    EXPECT_NEAR(sc.ci, std::numbers::egamma + std::log(x) - x2 / 4.0 + x2 * x2 / 96.0, 1e-15);
    EXPECT_NEAR(sc.si, x - x * x2 / 18.0 + x * x2 * x2 / 600.0, 1e-18);
  }
}

// Either side of the change from the series to the continued fraction, and
// far out, the derivatives are sin x / x and cos x / x.
TEST(ExactSineCosine, DerivativesAcrossTheBranches) {
  for (double x : {11.999, 12.0, 12.001, 37.5, 400.0}) {
    SCOPED_TRACE(x);
    const double step = 1e-4;
    const SineCosine lo = ExactSiCi(x - step), hi = ExactSiCi(x + step);
    EXPECT_NEAR((hi.si - lo.si) / (2 * step), std::sin(x) / x, 1e-8);
    EXPECT_NEAR((hi.ci - lo.ci) / (2 * step), std::cos(x) / x, 1e-8);
  }
}

// Where the series hands over to the fraction, the values meet.
TEST(ExactSineCosine, BranchesMeet) {
  for (double x : {12.0}) {
    SCOPED_TRACE(x);
    const SineCosine below = ExactSiCi(x * (1 - 1e-15)), above = ExactSiCi(x * (1 + 1e-15));
    EXPECT_NEAR(below.si, above.si, 1e-12);
    EXPECT_NEAR(below.ci, above.ci, 1e-12);
  }
}

}  // namespace
}  // namespace qyx
