// The sine integral Si(x) and the cosine integral Ci(x) in single precision.
//
// Below x = 1 both are summed from their power series, stopping on an
// absolute tolerance on the next term; from x = 1 upwards they are built from
// the auxiliary functions f(x) and g(x), evaluated by the rational
// approximations 5.2.38 (x f) and 5.2.39 (x^2 g) of Abramowitz and Stegun,
// Handbook of Mathematical Functions:
//   Si(x) = pi/2 - (f cos x + g sin x),   Ci(x) = f sin x - g cos x.
//
// Rounding: x^2, the running sum, each term, the term counter n (a real),
// ln x, both denominators, both quotients f and g, sin x, cos x and the result
// are rounded to float when they are formed; every formula in between is
// carried in double.
//
// SiCi gives both integrals of one argument for the price of one: the
// mutual impedance always needs the pair, and the rational branch then shares
// x^2, f, g, sin x and cos x. It is built from the same pieces as Si and Ci,
// so each of its two results carries the bits of the separate call.
#include "elements/sine_cosine_integrals.h"

#include <cmath>

#include "elements/auxiliary_coefficients.h"

namespace qyx {
namespace {

using auxiliary::kFDen;
using auxiliary::kFNum;
using auxiliary::kGDen;
using auxiliary::kGNum;
using auxiliary::kHalfPi;

// Stop test of both series: the next term is no longer added once its size
// falls to this absolute tolerance.
constexpr float kSeriesTolerance = 5e-5f;

constexpr float kEulerGamma = 0.57721567f;

// Ci has a logarithmic pole at zero; a zero argument is moved to this value.
constexpr float kZeroReplacement = 0.0001f;

// y^4 + c[0] y^3 + c[1] y^2 + c[2] y + c[3] by Horner's rule, in double.
double Quartic(const float (&c)[4], double y) {
  return (((y + c[0]) * y + c[1]) * y + c[2]) * y + c[3];
}

// The choice of method: x - 1 is rounded to float and compared with zero, so
// x = 1 itself takes the rational branch.
bool TakesSeries(float x) {
  return static_cast<float>(static_cast<double>(x) - 1.0) < 0.0f;
}

// Adds the terms of the series, starting from `sum` and the first term
// `term`; n is the counter of the recurrence that turns one term into the
// next. The first term is always added, the term that ends the loop never.
// Below 1 the loop ends after at most three passes. A term that has
// overflowed can never shrink again, so a non-finite term also ends the loop:
// an argument outside the range the callers use cannot hang it.
float SumSeries(float sum, float term, float n, float x2) {
  for (;;) {
    sum = static_cast<float>(static_cast<double>(sum) + term);
    const double numerator = (static_cast<double>(n) - 2.0) * term * x2;
    const double denominator =
        (static_cast<double>(n) - 1.0) * static_cast<double>(n) * n;
    term = static_cast<float>(-(numerator / denominator));
    n = static_cast<float>(static_cast<double>(n) + 2.0);
    if (!(std::fabs(static_cast<double>(term)) - kSeriesTolerance > 0.0) ||
        !std::isfinite(term)) {
      return sum;
    }
  }
}

// The auxiliary functions f(x) and g(x) and sin x, cos x, for x >= 1.
struct Auxiliary {
  float f;
  float g;
  float sin_x;
  float cos_x;
};

Auxiliary EvaluateAuxiliary(float x) {
  const float y = static_cast<float>(static_cast<double>(x) * x);
  const float dg = static_cast<float>(Quartic(kGDen, y) * y);
  const float g = static_cast<float>(Quartic(kGNum, y) / dg);
  const float df = static_cast<float>(Quartic(kFDen, y) * x);
  const float f = static_cast<float>(Quartic(kFNum, y) / df);
  return {f, g, static_cast<float>(std::sin(static_cast<double>(x))),
          static_cast<float>(std::cos(static_cast<double>(x)))};
}

// Si(x) = sum over k of (-1)^k x^(2k+1) / ((2k+1) (2k+1)!), n = 2k + 3.
float SiSeries(float x) {
  const float x2 = static_cast<float>(static_cast<double>(x) * x);
  return SumSeries(0.0f, x, 3.0f, x2);
}

// Ci(x) = gamma + ln x + sum over k >= 1 of (-1)^k x^(2k) / (2k (2k)!),
// n = 2k + 2. A negative x (no caller passes one) makes ln x a NaN, and the
// NaN is carried into the result.
float CiSeries(float x) {
  const float x2 = static_cast<float>(static_cast<double>(x) * x);
  const float ln_x = static_cast<float>(std::log(static_cast<double>(x)));
  const float sum = static_cast<float>(static_cast<double>(ln_x) + kEulerGamma);
  const float term = static_cast<float>(-(static_cast<double>(x2) / 4.0));
  return SumSeries(sum, term, 4.0f, x2);
}

float SiFromAuxiliary(const Auxiliary& a) {
  return static_cast<float>(kHalfPi - (static_cast<double>(a.cos_x) * a.f +
                                       static_cast<double>(a.sin_x) * a.g));
}

float CiFromAuxiliary(const Auxiliary& a) {
  return static_cast<float>(static_cast<double>(a.sin_x) * a.f -
                            static_cast<double>(a.cos_x) * a.g);
}

}  // namespace

float Si(float x) {
  if (TakesSeries(x)) return SiSeries(x);
  return SiFromAuxiliary(EvaluateAuxiliary(x));
}

float Ci(float& x) {
  // The mutual reactance reads this variable afterwards and must see the
  // replacement, not the zero.
  if (x == 0.0f) x = kZeroReplacement;
  if (TakesSeries(x)) return CiSeries(x);
  return CiFromAuxiliary(EvaluateAuxiliary(x));
}

SiCiPair SiCi(float& x) {
  if (x == 0.0f) x = kZeroReplacement;
  if (TakesSeries(x)) return {SiSeries(x), CiSeries(x)};
  const Auxiliary a = EvaluateAuxiliary(x);
  return {SiFromAuxiliary(a), CiFromAuxiliary(a)};
}

}  // namespace qyx
