#include "elements/exact_sine_cosine.h"

#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

#include "elements/exact_sine_cosine_terms.h"
#include "elements/lane_kernels.h"
#include "elements/lane_paths.h"

namespace qyx {
namespace {

using namespace exact_terms;
using C = std::complex<double>;

// The series' sums: Si, and Ci less gamma + ln x.
SineCosine SeriesSums(double x) {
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
  return {si, ci};
}

SineCosine SeriesFrom(double x, const SineCosine& sums) {
  return {sums.si, std::numbers::egamma + std::log(x) + sums.ci};
}

// 1 / z by its conjugate over its squared modulus: the arguments here are of
// order one to a hundred, far from overflow, so the library's guarded
// complex division is not needed.
C Reciprocal(const C& z) {
  const double inv = 1.0 / (z.real() * z.real() + z.imag() * z.imag());
  return {z.real() * inv, -z.imag() * inv};
}

// E1(jx) e^jx, the continued fraction's value.
C FractionOf(double x) {
  // E1(z) = e^-z / (z + 1 - 1 / (z + 3 - 4 / (z + 5 - ...))), by the
  // modified Lentz method, at z = jx.
  const C z(0.0, x);
  C b = z + 1.0;
  C c = 1.0 / kTiny;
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
  return h;
}

SineCosine FractionFrom(double x, const C& h) {
  const C e1 = h * C(std::cos(x), -std::sin(x));
  return {e1.imag() + std::numbers::pi / 2.0, -e1.real()};
}

}  // namespace

SineCosine ExactSiCi(double x) {
  assert(x > 0.0);
  return x <= kSeriesLimit ? SeriesFrom(x, SeriesSums(x)) : FractionFrom(x, FractionOf(x));
}

void ExactSiCiAcross(const double* x, int n, SineCosine* out) {
  const lane_kernels::ElementKernels* kernels = lane_kernels::ElementKernelsFor(ActiveLanePath());
  if (kernels == nullptr) {
    for (int m = 0; m < n; ++m) out[m] = ExactSiCi(x[m]);
    return;
  }
  // In blocks, each argument to the series' lanes or the fraction's, the
  // library's logarithm, sine and cosine and the last complex product taken
  // on each as ExactSiCi takes them.
  constexpr int kBlock = 256;
  double series_x[kBlock], fraction_x[kBlock], first[kBlock], second[kBlock];
  int series_at[kBlock], fraction_at[kBlock];
  for (int start = 0; start < n; start += kBlock) {
    const int count = n - start < kBlock ? n - start : kBlock;
    int series = 0, fraction = 0;
    for (int m = start; m < start + count; ++m) {
      assert(x[m] > 0.0);
      if (x[m] <= kSeriesLimit) {
        series_x[series] = x[m];
        series_at[series++] = m;
      } else {
        fraction_x[fraction] = x[m];
        fraction_at[fraction++] = m;
      }
    }
    kernels->exact_series_row(series_x, series, first, second);
    for (int k = 0; k < series; ++k) {
      out[series_at[k]] = SeriesFrom(series_x[k], {first[k], second[k]});
    }
    kernels->exact_fraction_row(fraction_x, fraction, first, second);
    for (int k = 0; k < fraction; ++k) {
      out[fraction_at[k]] = FractionFrom(fraction_x[k], C(first[k], second[k]));
    }
  }
}

}  // namespace qyx
