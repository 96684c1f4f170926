/*
 * Works out what a lossy line does to a load's reflection, and words a feedline for legends and
 * headings. LineOf turns a feedline and a frequency into a LossyLine, and ThroughTheLine takes
 * that line with a load and gives the losses, the SWRs and the impedance at the shack. A figure
 * that cannot be formed is left empty rather than stored as infinity or NaN. The wording goes
 * through FeedlineUnit, so that legend and heading show the same length.
 */
#include "construction/feed_line.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace qyx {
namespace {

// dB per neper: 20 log10(e).
const double kDbPerNeper = 20.0 / std::numbers::ln10;

// The test follows the cast, so that a double too large for a float is dropped too.
std::optional<float> Finite(double value) {
  const float f = static_cast<float>(value);
  return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
}

// Written as a negated test so that a NaN is refused along with total reflection, where the
// quotient has no finite value. A |G| of 0.5 gives 1.5 / 0.5 = 3.
std::optional<float> SwrOf(double g) {
  if (!(g < 1)) return std::nullopt;
  return Finite((1 + g) / (1 - g));
}

}  // namespace

LineFigures ThroughTheLine(const Complex& ZL, const LossyLine& line, double mhz) {
  LineFigures f;
  const double ml = line.loss_db_per_m * line.length_m;
  f.matched_loss_db = static_cast<float>(ml);
  const std::complex<double> zl{ZL.re, ZL.im};
  const std::complex<double> sum = zl + line.z0;
  // A load of exactly -Z0 would divide by zero below; the matched loss, which needs no load, is
  // still returned.
  if (!std::isfinite(zl.real()) || !std::isfinite(zl.imag()) || std::abs(sum) == 0) return f;
  const std::complex<double> G = (zl - line.z0) / sum;
  const double g = std::abs(G);
  f.load_swr = SwrOf(g);
  // 100 ohms on a 50 ohm line with 3 dB of matched loss: |G| = 1/3, 10^(-0.6) = 0.251, so 10
  // log10(0.972 / 0.889) = 0.39 dB added and 3.39 dB in all.
  if (g < 1) {
    // |G|^2 / a^2 = |G|^2 10^(-ML / 5).
    const double added = 10 * std::log10((1 - g * g * std::pow(10.0, -ml / 5)) / (1 - g * g));
    f.added_loss_db = Finite(added);
    f.total_loss_db = Finite(ml + added);
  }
  const double alpha = line.loss_db_per_m / kDbPerNeper;
  // MHz over metres per microsecond is cycles per metre, so beta needs no power of ten.
  const double beta = 2 * std::numbers::pi * mhz / (line.velocity_factor * kLightMPerUs);
  const std::complex<double> gamma{alpha, beta};
  // The factor 2 is for the way there and back: 3 dB of matched loss about halves |G|.
  const std::complex<double> Gin = G * std::exp(-2.0 * gamma * line.length_m);
  const std::complex<double> zin = line.z0 * (1.0 + Gin) / (1.0 - Gin);
  if (std::abs(1.0 - Gin) > 0) {
    const std::optional<float> r = Finite(zin.real());
    const std::optional<float> x = Finite(zin.imag());
    if (r && x) f.Zshack = Complex{*r, *x};
  }
  f.shack_swr = SwrOf(std::abs(Gin));
  return f;
}

const LengthUnit& FeedlineUnit(const Feedline& feedline, const LengthUnit& design_unit) {
  // The units below are told apart by address, not by key: a copy of the inch or foot unit would
  // be taken as metric.
  if (feedline.unit) return *feedline.unit;
  const LengthUnit& inches = Inches();
  if (&design_unit == &inches || &design_unit == &Feet()) return Feet();
  return *LengthUnitNamed("m");
}

std::string FeedlineName(const Feedline& feedline, const LengthUnit& design_unit) {
  const LengthUnit& unit = FeedlineUnit(feedline, design_unit);
  return LengthText(feedline.length, unit) + " " + std::string(unit.key) + " of " +
         std::string(feedline.cable->name);
}

std::string FeedlineText(const Feedline& feedline, const LengthUnit& design_unit) {
  const CoaxCable& c = *feedline.cable;
  return FeedlineName(feedline, design_unit) + " (" + ShortestFloatText(static_cast<float>(c.z0)) +
         " ohms, velocity factor " + ShortestFloatText(static_cast<float>(c.velocity_factor)) + ")";
}

// The stored length is in inches, widened to double before the product.
double LengthM(const Feedline& feedline) { return double{feedline.length} * 0.0254; }

LossyLine LineOf(const Feedline& feedline, double mhz) {
  LossyLine line;
  line.z0 = feedline.cable->z0;
  line.velocity_factor = feedline.cable->velocity_factor;
  line.loss_db_per_m = MatchedLossDbPerM(*feedline.cable, mhz);
  line.length_m = LengthM(feedline);
  return line;
}

}  // namespace qyx
