/*
 * Works out a match in both directions: what the line sees through a given hairpin or balun, and
 * what feed reactance and hairpin a wanted match needs. HairpinLength inverts HairpinReactance, so
 * the two have to keep the same wire impedance and wavelength formulas.
 */
#include "construction/feed_match.h"

#include <cmath>
#include <complex>

namespace qyx {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightMetresPerSecond = 299792458.0;
constexpr double kMetresPerInch = 0.0254;

// The free-space wavelength at `mhz`, inches.
double WavelengthInches(double mhz) { return kLightMetresPerSecond / (mhz * 1e6) / kMetresPerInch; }

}  // namespace

double ParallelWireImpedance(double wire_diameter, double spacing) {
  return 120.0 * std::acosh(spacing / wire_diameter);
}

double HairpinReactance(const MatchNetwork& m, double mhz) {
  const double zs = ParallelWireImpedance(m.wire_diameter, m.spacing);
  return zs * std::tan(2 * kPi * m.length / WavelengthInches(mhz));
}

std::optional<Complex> AtTheLine(const Complex& feed, const MatchNetwork& m, double mhz) {
  const std::complex<double> z(feed.re, feed.im);
  std::complex<double> line;
  if (m.kind == MatchKind::kBalun) {
    line = z * double{m.ratio};
  } else {
    const double x = HairpinReactance(m, mhz);
    // Feed and hairpin are in parallel, so their admittances add; a sum of 0 has no finite
    // impedance.
    const std::complex<double> y = 1.0 / z + 1.0 / std::complex<double>(0, x);
    if (!std::isfinite(x) || std::abs(y) == 0) return std::nullopt;
    line = 1.0 / y;
  }
  if (!std::isfinite(line.real()) || !std::isfinite(line.imag())) return std::nullopt;
  return Complex{static_cast<float>(line.real()), static_cast<float>(line.imag())};
}

// For r = 25 and z0 = 50 the feed needs -25 ohms and the hairpin 50. From r = z0 upwards the pair
// has no usable solution.
double NeededFeedReactance(double r, double z0) { return -std::sqrt(r * (z0 - r)); }

double NeededHairpinReactance(double r, double z0) { return z0 * std::sqrt(r / (z0 - r)); }

double InductanceNh(double reactance, double mhz) { return reactance / (2 * kPi * mhz * 1e6) * 1e9; }

double HairpinLength(double wire_diameter, double spacing, double reactance, double mhz) {
  const double zs = ParallelWireImpedance(wire_diameter, spacing);
  // For a positive reactance atan stays below pi / 2, which gives the shortest stub, under a
  // quarter wave.
  return std::atan(reactance / zs) * WavelengthInches(mhz) / (2 * kPi);
}

}  // namespace qyx
