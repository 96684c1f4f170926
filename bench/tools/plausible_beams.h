// Plausible working Yagis across the bands from 40 m to 70 cm, drawn from a
// fixed seed: the beams the model-accuracy benchmark measures on. Nothing
// here is fitted or tuned on nec2c; a beam is drawn by the usual rules of
// thumb of its band and then taken or set aside by what it does.
//
// - Band and size: 40 m 3-4 elements, 20 m 3-6, 15 m 3-7, 10 m 3-8 (tapered
//   aluminium tubes, two to four telescoping sizes from the boom), 6 m 4-9
//   (two sizes), 2 m 5-20 and 70 cm 8-30 (one rod of 3 to 9.5 mm).
// - Feed: mostly one driven element (element 2); one beam in four phased,
//   elements 2 and 3 0.08 to 0.15 wavelength apart on a line of 50 to 300
//   ohms.
// - Lengths against the resonant length of each element's equivalent:
//   reflector 1.03 to 1.06 of it, driven element 0.97 to 1.0 (of a phased
//   pair the rear one 1.0 to 1.03), directors from 0.93 to 0.96 falling by up
//   to 0.6 % per director to no less than 0.87.
// - Spacings: reflector to driven element 0.15 to 0.22 wavelength, driven
//   to first director 0.08 to 0.15, then growing from 0.15 to 0.2 by up to
//   0.03 a director, to at most 0.4.
// - The band is the amateur band; the design's own centre lies within 1 %
//   of the band's.
#ifndef QYX_BENCH_TOOLS_PLAUSIBLE_BEAMS_H_
#define QYX_BENCH_TOOLS_PLAUSIBLE_BEAMS_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "elements/taper_equiv.h"
#include "model/model.h"

namespace qyx {

class BeamRandom {
 public:
  explicit BeamRandom(std::uint64_t seed) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ull;  // splitmix64 of the seed
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    state_ = z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  int Between(int lo, int hi) { return std::min(hi, lo + static_cast<int>(Uniform(0, hi - lo + 1))); }

 private:
  std::uint64_t state_;
};

struct PlausibleBeam {
  std::string name;  // e.g. "2m-12-s"
  YagiDesign design;
};

struct BandRule {
  const char* name;
  double lo, hi;         // MHz
  int least, most;       // elements
  int sizes;             // tube sizes per element, from the boom
  double dia_lo, dia_hi;  // inches, the boom-end tube
};

inline constexpr BandRule kBandRules[] = {
    {"40m", 7.0, 7.2, 3, 4, 4, 1.5, 2.0},      {"20m", 14.0, 14.35, 3, 6, 4, 1.0, 1.5},
    {"15m", 21.0, 21.45, 3, 7, 3, 0.875, 1.25}, {"10m", 28.0, 29.0, 3, 8, 3, 0.75, 1.125},
    {"6m", 50.0, 51.0, 4, 9, 2, 0.5, 0.75},     {"2m", 144.0, 146.0, 5, 20, 1, 0.1875, 0.375},
    {"70cm", 430.0, 440.0, 8, 30, 1, 0.125, 0.25},
};

// Resonant full length of a uniform element of diameter `dia` (inches), in
// wavelengths: the specified model's k half-waves, a fair rule of thumb.
inline double ResonantLength(double dia, double lambda) {
  const double Lg = std::log10(lambda / (dia / 2));
  return (1.0 - 1.0 / (10.7575 * Lg - 8.0)) / 2.0;
}

inline PlausibleBeam DrawBeam(std::uint64_t seed) {
  BeamRandom rng(seed);
  const BandRule& band = kBandRules[rng.Between(0, 6)];
  const int N = rng.Between(band.least, band.most);
  const bool phased = rng.Uniform(0, 1) < 0.25;
  const double centre = std::sqrt(band.lo * band.hi) * rng.Uniform(0.99, 1.01);
  const double lambda = kInchesPerWavelength / centre;

  YagiDesign d;
  d.Numel = N;
  d.FreqLow = static_cast<float>(band.lo);
  d.FreqHigh = static_cast<float>(band.hi);
  d.Feed.kind = phased ? FeedKind::kPhased : FeedKind::kSingle;
  d.Feed.DrivenEl = 2;
  d.TransZo = phased ? static_cast<float>(std::round(rng.Uniform(50, 300))) : 0.0f;
  const std::string label = std::string(band.name) + " " + std::to_string(N) + "-element " +
                            (phased ? "phased" : "single-fed") + " beam";
  std::fill(d.Label.begin(), d.Label.end(), ' ');
  std::copy_n(label.begin(), std::min<std::size_t>(label.size(), d.Label.size()), d.Label.begin());

  // Electrical lengths against resonance, and spacings, in wavelengths.
  double factor[kMaxElements + 1] = {};
  double spacing[kMaxElements + 1] = {};
  int first_director = phased ? 4 : 3;
  factor[1] = rng.Uniform(1.03, 1.06);
  factor[2] = phased ? rng.Uniform(1.0, 1.03) : rng.Uniform(0.97, 1.0);
  if (phased) factor[3] = rng.Uniform(0.97, 1.0);
  spacing[1] = rng.Uniform(0.15, 0.22);
  if (phased) spacing[2] = rng.Uniform(0.08, 0.15);
  double f = rng.Uniform(0.93, 0.96);
  double s = rng.Uniform(0.15, 0.2);
  const double fall = rng.Uniform(0.0, 0.006);
  for (int i = first_director; i <= N; ++i) {
    factor[i] = std::max(0.87, f);
    f -= fall * rng.Uniform(0.5, 1.0);
    spacing[i - 1] = i == first_director ? rng.Uniform(0.08, 0.15) : s;
    if (i > first_director) s = std::min(0.4, s + rng.Uniform(0.0, 0.03));
  }

  const double dia0 = rng.Uniform(band.dia_lo, band.dia_hi);
  for (int i = 1; i <= N; ++i) {
    d.MaxSeg(i) = band.sizes;
    double dia = dia0;
    for (int j = 1; j <= band.sizes; ++j) {
      d.SegDia(i, j) = static_cast<float>(std::round(dia * 1000.0) / 1000.0);
      dia *= band.sizes > 1 ? rng.Uniform(0.75, 0.85) : 1.0;
    }
    if (i < N) d.ElSpace(i) = static_cast<float>(std::round(spacing[i] * lambda * 100.0) / 100.0);
  }
  // Tube lengths: equal shares of the half-length, then the whole element
  // scaled until its equivalent length is the one asked for.
  for (int i = 1; i <= N; ++i) {
    const double half = factor[i] * ResonantLength(dia0, lambda) * lambda / 2.0;
    for (int j = 1; j <= band.sizes; ++j) d.SegLen(i, j) = static_cast<float>(half / band.sizes);
  }
  for (int pass = 0; pass < 4; ++pass) {
    ElementVec EqLen, ElPos;
    float StdDia = 0;
    TaperEquiv(N, d.SegLen, d.SegDia, static_cast<float>(centre), EqLen, StdDia, d.MaxSeg,
               d.ElSpace, ElPos);
    for (int i = 1; i <= N; ++i) {
      const double want = factor[i] * ResonantLength(StdDia, lambda) * lambda;
      const double scale = want / EqLen(i);
      for (int j = 1; j <= band.sizes; ++j) {
        d.SegLen(i, j) = static_cast<float>(std::round(d.SegLen(i, j) * scale * 1000.0) / 1000.0);
      }
    }
  }
  return {std::string(band.name) + "-" + std::to_string(N) + (phased ? "-p" : "-s") + "-" +
              std::to_string(seed),
          d};
}

}  // namespace qyx

#endif  // QYX_BENCH_TOOLS_PLAUSIBLE_BEAMS_H_
