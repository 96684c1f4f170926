/*
 * Keeps the feed line cables with their datasheet figures and derives loss at a given frequency
 * from them. A lookup by name yields an entry of the table; MatchedLossDbPerM fits that entry's
 * figures through FitOf and evaluates the curve, and WithinFigures tells whether the frequency was
 * interpolated or extrapolated. The fit is made afresh on each call, with no stored state.
 */
#include "design/coax_cables.h"

#include <array>
#include <cctype>
#include <cmath>

namespace qyx {
namespace {

// Metres spanned by a table's figures; FitOf divides by this to reach dB per metre.
constexpr double kPer100Ft = 30.48;
constexpr double kPer100M = 100;

// The four columns of The ARRL Handbook's table of coaxial cables (1, 10,
// 100 and 1000 MHz), there taken from the makers' datasheets; dB per 100 ft.
constexpr std::array<AttenuationFigure, 4> kRg58{{{1, 0.3}, {10, 1.1}, {100, 3.8}, {1000, 14.5}}};
constexpr std::array<AttenuationFigure, 4> kRg8x{{{1, 0.3}, {10, 0.9}, {100, 3.1}, {1000, 11.2}}};
constexpr std::array<AttenuationFigure, 4> kRg213{{{1, 0.2}, {10, 0.6}, {100, 1.9}, {1000, 8.0}}};
// Times Microwave's LMR-400 datasheet, dB per 100 ft.
constexpr std::array<AttenuationFigure, 10> kLmr400{{{30, 0.7},
                                                     {50, 0.9},
                                                     {150, 1.5},
                                                     {220, 1.8},
                                                     {450, 2.7},
                                                     {900, 3.9},
                                                     {1500, 5.1},
                                                     {1800, 5.7},
                                                     {2000, 6.0},
                                                     {2500, 6.8}}};
// SSB-Electronic's datasheets, dB per 100 m.
constexpr std::array<AttenuationFigure, 4> kAircell7{
    {{100, 6.6}, {144, 7.9}, {432, 14.1}, {1296, 26.1}}};
constexpr std::array<AttenuationFigure, 4> kEcoflex10{
    {{10, 1.2}, {100, 4.0}, {144, 4.8}, {432, 8.9}}};
// CommScope's HELIAX LDF4-50A datasheet, dB per 100 m.
constexpr std::array<AttenuationFigure, 8> kLdf450a{{{1, 0.194},
                                                     {10, 0.62},
                                                     {30, 1.08},
                                                     {50, 1.40},
                                                     {100, 2.00},
                                                     {150, 2.46},
                                                     {450, 4.39},
                                                     {1000, 6.68}}};

// Each entry only views its figures, so the arrays above must outlive the table, as their static
// storage ensures. Keep the figures in rising frequency, since WithinFigures reads just the first
// and last.
const std::array<CoaxCable, 7> kCables{{
    {"RG-58", "Belden 8240 (RG-58/U), as tabled in The ARRL Handbook", 52, 0.66, kPer100Ft, kRg58},
    {"RG-8X", "Belden 9258 (RG-8X), as tabled in The ARRL Handbook", 50, 0.82, kPer100Ft, kRg8x},
    {"RG-213", "Belden 8267 (RG-213/U), as tabled in The ARRL Handbook", 50, 0.66, kPer100Ft,
     kRg213},
    {"LMR-400", "Times Microwave Systems LMR-400 datasheet", 50, 0.85, kPer100Ft, kLmr400},
    {"Aircell 7", "SSB-Electronic Aircell 7 datasheet", 50, 0.83, kPer100M, kAircell7},
    {"Ecoflex 10", "SSB-Electronic Ecoflex 10 datasheet", 50, 0.85, kPer100M, kEcoflex10},
    {"LDF4-50A", "CommScope HELIAX LDF4-50A (1/2 in) datasheet", 50, 0.88, kPer100M, kLdf450a},
}};

// A name as it is compared: lower case, without hyphens, blanks or
// underscores.
std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c == '-' || c == ' ' || c == '_') continue;
    // The cast matters: tolower is undefined for a negative char other than EOF.
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

}  // namespace

std::span<const CoaxCable> CoaxCables() { return kCables; }

// The pointer leads into the static table, so it stays valid and must not be freed.
const CoaxCable* CoaxCableNamed(std::string_view name) {
  const std::string wanted = Folded(name);
  // A name of nothing but hyphens, blanks or underscores folds to empty and counts as no cable.
  if (wanted.empty()) return nullptr;
  for (const CoaxCable& c : kCables) {
    if (Folded(c.name) == wanted) return &c;
  }
  return nullptr;
}

std::string CoaxCableNames() {
  std::string names;
  for (const CoaxCable& c : kCables) {
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

AttenuationFit FitOf(const CoaxCable& cable) {
  // Least squares on the relative error: each row (sqrt(f), f) / A against 1.
  double uu = 0, uv = 0, vv = 0, u1 = 0, v1 = 0;
  // Dividing by the figure itself is what weights the rows, so no figure may be zero.
  for (const AttenuationFigure& p : cable.figures) {
    const double u = std::sqrt(p.mhz) / p.db;
    const double v = p.mhz / p.db;
    uu += u * u;
    uv += u * v;
    vv += v * v;
    u1 += u;
    v1 += v;
  }
  // Cramer's rule on the two normal equations. The determinant vanishes unless the figures hold at
  // least two different frequencies, so a new cable needs two or more.
  const double det = uu * vv - uv * uv;
  const double k1 = (u1 * vv - v1 * uv) / det;
  const double k2 = (uu * v1 - uv * u1) / det;
  // Both coefficients scale alike, being linear in the loss: 1.9 dB per 100 ft is 1.9 / 30.48 =
  // 0.0623 dB per metre.
  return {k1 / cable.figures_per_m, k2 / cable.figures_per_m};
}

double MatchedLossDbPerM(const CoaxCable& cable, double mhz) {
  const AttenuationFit fit = FitOf(cable);
  return fit.k1 * std::sqrt(mhz) + fit.k2 * mhz;
}

bool WithinFigures(const CoaxCable& cable, double mhz) {
  // Both ends count as within. For LMR-400 that is 30 to 2500 MHz, so 14 MHz is outside.
  return mhz >= cable.figures.front().mhz && mhz <= cable.figures.back().mhz;
}

}  // namespace qyx
