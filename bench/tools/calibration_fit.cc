// qyx-calibration-fit: fits the calibrated model's functions of the radius
// (src/elements/calibration.h) to nec2c, on lone dipoles and two-element
// pairs only, and prints them as the code holds them, beside the values they
// replace.
//
//   qyx-calibration-fit            (nec2c on PATH; about 800 short nec2c runs)
//
// Every run is a free-space deck at a wavelength of 1 m, thin wires along Z
// segmented by the rule of qyx-batch's decks (21 segments per half wave,
// odd, never shorter than 8 radii), fed at the centre segment. u below is
// log10(a / lambda).
//
// 1. Lone dipoles at 12 radii from 5e-5 to 8e-3 wavelengths in log steps:
//    nec2c's resonant length and the sinusoidal model's, each by the secant
//    method on the length to 1e-7 wavelengths. Their ratio (the model's over
//    nec2c's) is `lone_length`, a cubic in u.
// 2. At each radius, nec2c's resistance at 7 lengths from 0.42 to 0.52
//    wavelengths against the model's with `lone_length`: the least-squares
//    real factor, then a quadratic in u: `self_scale`, which multiplies the
//    self resistance alone (on the whole self impedance it would undo the
//    fit of the pairs' input impedance, 6 to 10 ohms rms against 2 to 8).
// 3. 150 pairs: radii 1e-4, 3e-4, 1e-3, 2e-3, 3.2e-3 and 5e-3; lengths
//    0.50/0.47, 0.48/0.47, 0.47/0.44, 0.45/0.44 and 0.44/0.43; spacings 0.08,
//    0.12, 0.18, 0.25 and 0.35. nec2c's 2-port admittances come from three
//    runs a pair (element 1 fed, element 2 fed, both fed: the first source's
//    current is Y11, Y22 and Y11 + Y12), its impedances from their inverse.
//    At each radius the least-squares real factor of the model's Z12 on
//    nec2c's, then a quadratic in u: `mutual_scale`.
// 4. At each pair radius, the length factor over `lone_length` that
//    minimises the squared distance of the model's input impedance of element
//    1 with element 2 shorted (Z11 - Z12^2 / Z22, the self scale on the
//    resistances, the mutual scale on Z12) from
//    nec2c's (1 / Y11) over the 25 pairs, by golden section; a quadratic in
//    u: `pair_length`.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "elements/calibration.h"
#include "elements/sinusoidal_impedance.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx {
namespace {

using Z = std::complex<double>;

constexpr double kLambdaMetres = 1.0;
constexpr double kMhz = 299.792458;  // lambda = 1 m
constexpr double kCountSlack = 1e-9;

int Segments(double length, double radius) {
  const double target = kLambdaMetres / (2.0 * kNecSegmentsPerHalfWave);
  int n = std::max(1, static_cast<int>(std::ceil(length / target - kCountSlack)));
  const int thin = std::max(1, static_cast<int>(std::floor(length / (kNecMinSegmentPerRadius * radius))));
  n = std::min(n, thin);
  if (n % 2 == 0) n = n < thin ? n + 1 : n - 1;
  return n;
}

struct Wire {
  double x;       // metres along the boom
  double length;  // metres, whole
  bool fed;
};

// The first source's input impedance of the wires in free space.
Z NecInput(const std::vector<Wire>& wires, double radius) {
  std::string deck = "CM qyx-calibration-fit\nCE\n";
  char line[256];
  for (std::size_t w = 0; w < wires.size(); ++w) {
    std::snprintf(line, sizeof line, "GW %zu %d %.9g 0 %.9g %.9g 0 %.9g %.9g\n", w + 1,
                  Segments(wires[w].length, radius), wires[w].x, -wires[w].length / 2,
                  wires[w].x, wires[w].length / 2, radius);
    deck += line;
  }
  deck += "GE 0\n";
  for (std::size_t w = 0; w < wires.size(); ++w) {
    if (!wires[w].fed) continue;
    std::snprintf(line, sizeof line, "EX 0 %zu %d 0 1 0\n", w + 1,
                  NecCentreSegment(Segments(wires[w].length, radius)));
    deck += line;
  }
  std::snprintf(line, sizeof line, "FR 0 1 0 0 %.9g 0\nRP 0 1 2 1000 90 0 0 180\nEN\n", kMhz);
  deck += line;
  static const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const NecRun run = RunNec2c(deck, path, 1);
  if (!run.ok()) {
    std::fprintf(stderr, "qyx-calibration-fit: nec2c: %s\n", run.message.c_str());
    std::exit(1);
  }
  return {run.points[0].Zin.re, run.points[0].Zin.im};
}

// Least squares polynomial of `degree` through (x, y), lowest power first.
std::array<double, 4> FitPolynomial(const std::vector<double>& x, const std::vector<double>& y,
                                    int degree) {
  const int n = degree + 1;
  double A[4][5] = {};
  for (std::size_t s = 0; s < x.size(); ++s) {
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) A[r][c] += std::pow(x[s], r + c);
      A[r][n] += std::pow(x[s], r) * y[s];
    }
  }
  for (int p = 0; p < n; ++p) {
    int best = p;
    for (int r = p + 1; r < n; ++r) {
      if (std::fabs(A[r][p]) > std::fabs(A[best][p])) best = r;
    }
    std::swap(A[p], A[best]);
    for (int r = 0; r < n; ++r) {
      if (r == p) continue;
      const double f = A[r][p] / A[p][p];
      for (int c = p; c <= n; ++c) A[r][c] -= f * A[p][c];
    }
  }
  std::array<double, 4> coef{};
  for (int r = 0; r < n; ++r) coef[r] = A[r][n] / A[r][r];
  return coef;
}

// The root of f near a and b by the secant method, to `tolerance`.
double Secant(const std::function<double(double)>& f, double a, double b, double tolerance) {
  double fa = f(a), fb = f(b);
  for (int step = 0; step < 60 && std::fabs(b - a) > tolerance; ++step) {
    const double c = b - fb * (b - a) / (fb - fa);
    a = b;
    fa = fb;
    b = c;
    fb = f(b);
  }
  return b;
}

double Golden(const std::function<double(double)>& f, double lo, double hi) {
  const double r = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = hi - r * (hi - lo), d = lo + r * (hi - lo);
  double fc = f(c), fd = f(d);
  while (hi - lo > 1e-7) {
    if (fc < fd) {
      hi = d;
      d = c;
      fd = fc;
      c = hi - r * (hi - lo);
      fc = f(c);
    } else {
      lo = c;
      c = d;
      fc = fd;
      d = lo + r * (hi - lo);
      fd = f(d);
    }
  }
  return (lo + hi) / 2.0;
}

void PrintCoefficients(const char* name, const std::array<double, 4>& fitted,
                       const CubicInU& in_use) {
  std::printf("  %-13s fitted {%.6g, %.6g, %.6g, %.6g}\n", name, fitted[0], fitted[1], fitted[2],
              fitted[3]);
  std::printf("  %-13s in use {%.6g, %.6g, %.6g, %.6g}\n", "", in_use.c[0], in_use.c[1],
              in_use.c[2], in_use.c[3]);
}

int Run() {
  const Calibration& in_use = NecCalibration();
  std::vector<double> radii;
  for (int i = 0; i < 12; ++i) radii.push_back(5e-5 * std::pow(8e-3 / 5e-5, i / 11.0));

  // 1. Resonant lengths.
  std::printf("Lone dipoles: resonant length / lambda\n");
  std::printf("     a/lambda     nec2c     model  model/nec  R nec2c  R model\n");
  std::vector<double> u, ratio;
  for (double a : radii) {
    const auto nec_x = [a](double L) { return NecInput({{0.0, L, true}}, a).imag(); };
    const auto model_x = [a](double L) { return CentreSelfZ(L / 2, a).imag(); };
    const double L_nec = Secant(nec_x, 0.47, 0.48, 1e-7);
    const double L_model = Secant(model_x, 0.47, 0.48, 1e-9);
    u.push_back(std::log10(a));
    ratio.push_back(L_model / L_nec);
    std::printf("  %11.4e  %8.5f  %8.5f  %9.5f  %7.2f  %7.2f\n", a, L_nec, L_model,
                L_model / L_nec, NecInput({{0.0, L_nec, true}}, a).real(),
                CentreSelfZ(L_model / 2, a).real());
  }
  const std::array<double, 4> lone = FitPolynomial(u, ratio, 3);
  const CubicInU lone_fit{lone};

  // 2. Self scale.
  std::printf("\nLone dipoles: self scale over 0.42 to 0.52 wavelengths\n");
  std::vector<double> self;
  for (double a : radii) {
    double num = 0.0, den = 0.0;
    for (int n = 0; n < 7; ++n) {
      const double L = 0.42 + n * (0.10 / 6.0);
      const double R_nec = NecInput({{0.0, L, true}}, a).real();
      const double R_model = CentreSelfZ(lone_fit(std::log10(a)) * L / 2, a).real();
      num += R_nec * R_model;
      den += R_model * R_model;
    }
    self.push_back(num / den);
    std::printf("  %11.4e  %8.5f\n", a, num / den);
  }
  const std::array<double, 4> self_fit = FitPolynomial(u, self, 2);

  // 3. Pairs.
  const double pair_radii[] = {1e-4, 3e-4, 1e-3, 2e-3, 3.2e-3, 5e-3};
  const double lengths[][2] = {{0.50, 0.47}, {0.48, 0.47}, {0.47, 0.44}, {0.45, 0.44}, {0.44, 0.43}};
  const double spacings[] = {0.08, 0.12, 0.18, 0.25, 0.35};
  struct Pair {
    double L1, L2, d;
    Z Z11, Z22, Z12;
  };
  std::printf("\nPairs: mutual scale, then the length factor over the lone dipole's\n");
  std::vector<double> pu, mutual, pair_ratio;
  for (double a : pair_radii) {
    std::vector<Pair> pairs;
    for (const auto& l : lengths) {
      for (double d : spacings) {
        const Z Y11 = 1.0 / NecInput({{0.0, l[0], true}, {d, l[1], false}}, a);
        const Z Y22 = 1.0 / NecInput({{0.0, l[0], false}, {d, l[1], true}}, a);
        const Z Y12 = 1.0 / NecInput({{0.0, l[0], true}, {d, l[1], true}}, a) - Y11;
        const Z det = Y11 * Y22 - Y12 * Y12;
        pairs.push_back({l[0], l[1], d, Y22 / det, Y11 / det, -Y12 / det});
      }
    }
    const double ua = std::log10(a);
    const double c = lone_fit(ua);
    double num = 0.0, den = 0.0;
    for (const Pair& p : pairs) {
      const Z m = CentreMutualZ(c * p.L1 / 2, c * p.L2 / 2, p.d);
      num += (std::conj(m) * p.Z12).real();
      den += std::norm(m);
    }
    const double m_scale = num / den;
    const CubicInU self_cubic{self_fit};
    const double s_scale = self_cubic(ua);
    const auto misfit = [&](double r) {
      double sum = 0.0;
      for (const Pair& p : pairs) {
        const double h1 = r * c * p.L1 / 2, h2 = r * c * p.L2 / 2;
        // The self scale multiplies the resistance alone, as in the model.
        const auto self_z = [&](double h) {
          const Z z = CentreSelfZ(h, a);
          return Z(s_scale * z.real(), z.imag());
        };
        const Z z11 = self_z(h1), z22 = self_z(h2);
        const Z z12 = m_scale * CentreMutualZ(h1, h2, p.d);
        sum += std::norm(z11 - z12 * z12 / z22 - (p.Z11 - p.Z12 * p.Z12 / p.Z22));
      }
      return sum;
    };
    const double r = Golden(misfit, 0.97, 1.04);
    pu.push_back(ua);
    mutual.push_back(m_scale);
    pair_ratio.push_back(r);
    std::printf("  %11.4e  m %8.5f  length %8.5f  rms |dZin| %5.2f -> %5.2f ohms\n", a, m_scale, r,
                std::sqrt(misfit(1.0) / pairs.size()), std::sqrt(misfit(r) / pairs.size()));
  }
  const std::array<double, 4> mutual_fit = FitPolynomial(pu, mutual, 2);
  const std::array<double, 4> pair_fit = FitPolynomial(pu, pair_ratio, 2);

  std::printf("\nCoefficients, c0 + c1 u + c2 u^2 + c3 u^3:\n");
  PrintCoefficients("lone_length", lone, in_use.lone_length);
  PrintCoefficients("pair_length", pair_fit, in_use.pair_length);
  PrintCoefficients("self_scale", self_fit, in_use.self_scale);
  PrintCoefficients("mutual_scale", mutual_fit, in_use.mutual_scale);
  return 0;
}

}  // namespace
}  // namespace qyx

int main() { return qyx::Run(); }
