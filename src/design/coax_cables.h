// The coaxial cables a builder runs from the feed to the shack: each one's
// characteristic impedance, velocity factor and matched attenuation as its
// datasheet gives it, at the frequencies the datasheet gives.
//
// Between and beyond those frequencies the attenuation follows the fit that
// cable makers publish and builders' line calculators use,
//
//   A(f) = k1 sqrt(f) + k2 f        (dB per unit length, f in MHz),
//
// the sqrt(f) term the conductors' skin-effect loss, the f term the
// dielectric's. k1 and k2 are the least-squares fit of the datasheet's
// figures on their relative error (each figure weighted by 1 / A^2), so that
// the small HF figures count as much as the large UHF ones. The figures are
// per 100 ft or per 100 m, as the datasheet has them; every routine here
// gives dB per metre.
#ifndef QYX_DESIGN_COAX_CABLES_H_
#define QYX_DESIGN_COAX_CABLES_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qyx {

// A datasheet's matched attenuation at one frequency.
struct AttenuationFigure {
  double mhz;
  double db;  // per CoaxCable::figures_per_m metres
};

struct CoaxCable {
  std::string_view name;    // as a builder names it: "RG-213"
  std::string_view source;  // the datasheet the figures are from
  double z0;                // ohms, nominal, taken as real
  double velocity_factor;
  double figures_per_m;     // 30.48 for figures per 100 ft, 100 for per 100 m
  std::span<const AttenuationFigure> figures;  // in order of frequency
};

// The fit's coefficients for a cable, dB per metre: A = k1 sqrt(f) + k2 f.
struct AttenuationFit {
  double k1;
  double k2;
};

// Every cable of the table, in the order the guides list them.
std::span<const CoaxCable> CoaxCables();

// The cable named `name`, its case, hyphens and blanks aside ("rg213",
// "RG 213", "LMR-400"); null when there is none.
const CoaxCable* CoaxCableNamed(std::string_view name);

// "RG-58, RG-8X, RG-213, ...": the names, for a message.
std::string CoaxCableNames();

AttenuationFit FitOf(const CoaxCable& cable);

// The matched attenuation at `mhz`, dB per metre, by the fit.
double MatchedLossDbPerM(const CoaxCable& cable, double mhz);

// Whether `mhz` lies within the datasheet's frequencies (outside, the fit
// extrapolates).
bool WithinFigures(const CoaxCable& cable, double mhz);

}  // namespace qyx

#endif  // QYX_DESIGN_COAX_CABLES_H_
