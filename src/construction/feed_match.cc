/*
 * Computes what impedance the line sees through a given match, and the reverse: the reactances and
 * lengths a match needs. AtTheLine picks the circuit by the match's kind, and takes any kind not
 * named in its tests as a hairpin. HairpinLength undoes HairpinReactance, and both take the stub's
 * impedance from ParallelWireImpedance, so a change to one must be made in the other. Lengths are
 * in inches and frequencies in MHz throughout.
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

// Only the ratio counts, so both may be in any one unit: 10 to 1 gives 359 ohms. A spacing below
// the diameter gives NaN, equal ones 0.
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
  } else if (IsRodMatch(m.kind)) {
    const double w = 2 * kPi * mhz * 1e6;
    const std::complex<double> stepped = z * double{m.step_up};
    const std::complex<double> shunt(0, w * m.shunt_nh * 1e-9);
    const std::complex<double> y = 1.0 / stepped + 1.0 / shunt;
    // A zero admittance is an open circuit with no impedance to give, and the capacitance is a
    // divisor below.
    if (std::abs(y) == 0 || !(m.capacitance_pf > 0)) return std::nullopt;
    // The T's two arm capacitors are in series: half the capacitance.
    const double farads = m.capacitance_pf * 1e-12 / (m.kind == MatchKind::kTMatch ? 2 : 1);
    line = 1.0 / y - std::complex<double>(0, 1 / (w * farads));
  } else if (m.kind == MatchKind::kQuarterWave) {
    const double zc = m.cable_z0;
    // The velocity factor shortens the wave in the cable. Near a quarter wave the tangent is very
    // large and the result tends to Zc^2 / Z: 75 ohm cable takes 112.5 ohms to 50.
    const double t = std::tan(2 * kPi * m.length / (WavelengthInches(mhz) * m.velocity));
    const std::complex<double> j(0, 1);
    line = zc * (z + j * zc * t) / (zc + j * z * t);
  } else {
    const double x = HairpinReactance(m, mhz);
    const std::complex<double> y = 1.0 / z + 1.0 / std::complex<double>(0, x);
    if (!std::isfinite(x) || std::abs(y) == 0) return std::nullopt;
    line = 1.0 / y;
  }
  // Catches what the branches let through, such as a division by a zero impedance.
  if (!std::isfinite(line.real()) || !std::isfinite(line.imag())) return std::nullopt;
  return Complex{static_cast<float>(line.real()), static_cast<float>(line.imag())};
}

// For 25 ohms on a 50 ohm line this is -25, and the hairpin's reactance below is 50: 25 - j25 has
// the admittance 0.02 + j0.02, and the hairpin's -j0.02 leaves 0.02, which is 50 ohms. An `r`
// above `z0` gives NaN.
double NeededFeedReactance(double r, double z0) { return -std::sqrt(r * (z0 - r)); }

double NeededHairpinReactance(double r, double z0) { return z0 * std::sqrt(r / (z0 - r)); }

double InductanceNh(double reactance, double mhz) { return reactance / (2 * kPi * mhz * 1e6) * 1e9; }

double QuarterWaveCableLength(double velocity, double mhz) {
  return WavelengthInches(mhz) * velocity / 4;
}

// For a positive reactance the arctangent gives the shortest stub, under a quarter wave; a
// reactance equal to Zs gives an eighth.
double HairpinLength(double wire_diameter, double spacing, double reactance, double mhz) {
  const double zs = ParallelWireImpedance(wire_diameter, spacing);
  return std::atan(reactance / zs) * WavelengthInches(mhz) / (2 * kPi);
}

}  // namespace qyx
