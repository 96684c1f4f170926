#include "elements/exact_sine_cosine.h"

#include <array>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace qyx {
namespace {

// Where the series hands over to the continued fraction. Below it the
// series' alternating terms stay under 2e4, so at most four or five digits
// of the sum are lost (an absolute error below 1e-11, a millionth of a
// milliohm in an impedance), and a term costs a few real operations; above
// it the fraction, a complex division a step, converges in under 20 steps.
constexpr double kSeriesLimit = 12.0;
constexpr double kTolerance = 1e-16;
constexpr int kMostTerms = 200;

// 1 / m for the series' orders, so that a term costs multiplications only.
struct Reciprocals {
  std::array<double, kMostTerms + 2> of{};
  constexpr Reciprocals() {
    for (int m = 1; m < kMostTerms + 2; ++m) of[m] = 1.0 / m;
  }
};
constexpr Reciprocals kReciprocals;

SineCosine Series(double x) {
  // Si = sum_{n>=0} (-1)^n x^(2n+1) / ((2n+1) (2n+1)!),
  // Ci = gamma + ln x + sum_{n>=1} (-1)^n x^(2n) / (2n (2n)!),
  // from the running x^m / m!, m = 2n and 2n + 1 taken in turn.
  const auto& inv = kReciprocals.of;
  double si = x;
  double ci = 0.0;
  double power = x;  // x^m / m!
  double sign = 1.0;
  for (int m = 2; m < kMostTerms; m += 2) {
    sign = -sign;
    power *= x * inv[m];
    const double ci_term = sign * power * inv[m];
    ci += ci_term;
    power *= x * inv[m + 1];
    const double si_term = sign * power * inv[m + 1];
    si += si_term;
    if (std::fabs(si_term) < kTolerance * std::fabs(si) &&
        std::fabs(ci_term) < kTolerance * (std::fabs(ci) + 1.0)) {
      break;
    }
  }
  return {si, std::numbers::egamma + std::log(x) + ci};
}

// 1 / z by its conjugate over its squared modulus: the arguments here are of
// order one to a hundred, far from overflow, so the library's guarded
// complex division is not needed.
std::complex<double> Reciprocal(const std::complex<double>& z) {
  const double inv = 1.0 / (z.real() * z.real() + z.imag() * z.imag());
  return {z.real() * inv, -z.imag() * inv};
}

SineCosine ContinuedFraction(double x) {
  // E1(z) = e^-z / (z + 1 - 1 / (z + 3 - 4 / (z + 5 - ...))), by the
  // modified Lentz method, at z = jx.
  using C = std::complex<double>;
  const C z(0.0, x);
  const double tiny = 1e-300;
  C b = z + 1.0;
  C c = 1.0 / tiny;
  C d = Reciprocal(b);
  C h = d;
  for (int n = 1; n < kMostTerms; ++n) {
    const double a = -static_cast<double>(n) * n;
    b += 2.0;
    d = Reciprocal(a * d + b);
    c = b + a * Reciprocal(c);
    const C delta = c * d;
    h *= delta;
    if (std::norm(delta - 1.0) < kTolerance * kTolerance) break;
  }
  const C e1 = h * C(std::cos(x), -std::sin(x));
  return {e1.imag() + std::numbers::pi / 2.0, -e1.real()};
}

}  // namespace

SineCosine ExactSiCi(double x) {
  assert(x > 0.0);
  return x <= kSeriesLimit ? Series(x) : ContinuedFraction(x);
}

}  // namespace qyx
