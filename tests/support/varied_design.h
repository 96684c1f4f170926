// Varied Yagi designs from a fixed generator, the same on every platform and
// every run, for the tests that compare two computations of a sweep.
#ifndef QYX_TESTS_SUPPORT_VARIED_DESIGN_H_
#define QYX_TESTS_SUPPORT_VARIED_DESIGN_H_

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/design_limits.h"
#include "model/model.h"

namespace qyx {

// A small fixed generator, so that the designs are the same on every
// platform and every run.
class Lcg {
 public:
  // The seed is scrambled first (splitmix64), so that neighbouring seeds
  // start far apart.
  explicit Lcg(std::uint64_t seed) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    state_ = z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Uniform(0.0, 1.0) * (hi - lo + 1)) % (hi - lo + 1);
  }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

 private:
  std::uint64_t state_;
};

// The inch values of a design file have three decimals.
inline float Inches(double value) {
  return static_cast<float>(std::round(value * 1000.0) / 1000.0);
}

// A Yagi of some band from 80 m to 70 cm: elements near half a wavelength
// made of 1 to 7 tubes tapering outwards, a reflector, the driven pair and
// directors; spacings between 0.05 and 0.45 wavelength, all equal in some
// designs and repeated in runs in others (which the mutual-impedance sharing
// meets), now and then two elements at one position or the driven pair a
// quarter wavelength apart. The band runs upwards, downwards or not at all.
inline YagiDesign VariedDesign(std::uint64_t seed) {
  static constexpr double kBandCentres[] = {3.65, 7.1, 14.2, 21.2, 28.5, 50.2, 144.5, 432.1};
  Lcg rng(seed);
  YagiDesign d;
  const double centre = kBandCentres[rng.Between(0, 7)];
  const double lambda = kInchesPerWavelength / centre;  // inches
  d.Numel = seed % 5 == 0 ? kMaxElements : rng.Between(kMinElements, kMaxElements);
  const double width = centre * rng.Uniform(0.0, 0.04);
  const int direction = rng.Between(0, 5);
  d.FreqLow = static_cast<float>(std::round((centre - width / 2) * 1000.0) / 1000.0);
  d.FreqHigh = direction == 0 ? d.FreqLow
               : direction == 1
                   ? static_cast<float>(d.FreqLow - width)
                   : static_cast<float>(std::round((centre + width / 2) * 1000.0) / 1000.0);
  d.TransZo = static_cast<float>(std::round(rng.Uniform(0.0, 600.0) * 10.0) / 10.0);

  const bool equal_spacings = rng.Chance(0.3);
  const double common_spacing = rng.Uniform(0.1, 0.4);
  double run_spacing = common_spacing;
  for (int i = 1; i <= d.Numel; ++i) {
    const double half = lambda * (i == 1   ? rng.Uniform(0.245, 0.27)
                                  : i <= 3 ? rng.Uniform(0.225, 0.25)
                                           : rng.Uniform(0.2, 0.235));
    const int segments = rng.Between(kMinSegments, kMaxSegments);
    d.MaxSeg(i) = segments;
    double dia = lambda * rng.Uniform(0.0005, 0.01);
    double left = half;
    for (int j = 1; j <= segments; ++j) {
      const double len = j == segments ? left : left * rng.Uniform(0.2, 0.6);
      left -= len;
      d.SegDia(i, j) = std::max(Inches(dia), 0.001f);
      d.SegLen(i, j) = std::max(Inches(len), 0.001f);
      dia *= rng.Uniform(0.7, 1.0);
    }
    if (i == d.Numel) break;
    double spacing;
    if (i == 2) {
      spacing = rng.Chance(0.1) ? 0.25 : rng.Uniform(0.05, 0.2);
    } else if (equal_spacings) {
      spacing = common_spacing;
    } else {
      if (rng.Chance(0.3)) run_spacing = rng.Uniform(0.05, 0.45);
      spacing = run_spacing;
    }
    d.ElSpace(i) = rng.Chance(0.03) ? 0.0f : Inches(spacing * lambda);
  }
  return d;
}

}  // namespace qyx

#endif  // QYX_TESTS_SUPPORT_VARIED_DESIGN_H_
