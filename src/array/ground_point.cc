#include "array/ground_point.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>

#include "elements/echelon_impedance.h"
#include "elements/impedance_matrix.h"
#include "elements/mutual_impedance.h"
#include "elements/taper_equiv.h"

namespace qyx {
namespace {

using Phasor = std::complex<double>;

constexpr double kWaveNumber = 2.0 * std::numbers::pi;  // per wavelength
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kMetresPerInch = 0.0254;
constexpr double kFarFieldOhms = 120.0;  // eta / pi
// 1 / (omega epsilon0) times omega / (2 pi c), so that sigma / (omega
// epsilon0) = kSixty sigma lambda.
constexpr double kSixty = 60.0;
// Elements whose centres come closer than this, in wavelengths, are taken
// as side by side even if they lie a little apart along their length.
constexpr double kSideBySide = 1e-9;

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// The half-wave mutual impedance of two parallel elements whose centres lie
// d apart square to them and s apart along them.
Phasor HalfWaveMutual(double d, double s) {
  if (std::fabs(s) < kSideBySide) {
    MutualArgs args;
    const Complex z = MutualZ(static_cast<float>(d), args);
    return {double{z.re}, double{z.im}};
  }
  return EchelonMutualZ(d, s);
}

// The image's weight in the near field: -1 over perfect ground, the normal-
// incidence reflection coefficient over a real one, none in free space.
Phasor ImageWeight(const GroundArray& a) {
  switch (a.kind) {
    case GroundKind::kFree:
      return 0.0;
    case GroundKind::kPerfect:
      return -1.0;
    case GroundKind::kReal: {
      const Phasor root = std::sqrt(a.permittivity);
      return (1.0 - root) / (1.0 + root);
    }
  }
  return 0.0;
}

// Gaussian elimination with partial pivoting of the M x M system Z I = V,
// Z row-major; false where a pivot vanishes.
bool Solve(std::vector<Phasor>& Z, std::vector<Phasor>& V, int M) {
  for (int c = 0; c < M; ++c) {
    int pivot = c;
    for (int r = c + 1; r < M; ++r) {
      if (std::abs(Z[r * M + c]) > std::abs(Z[pivot * M + c])) pivot = r;
    }
    if (std::abs(Z[pivot * M + c]) == 0.0) return false;
    if (pivot != c) {
      for (int k = 0; k < M; ++k) std::swap(Z[c * M + k], Z[pivot * M + k]);
      std::swap(V[c], V[pivot]);
    }
    const Phasor inverse = 1.0 / Z[c * M + c];
    for (int r = c + 1; r < M; ++r) {
      const Phasor f = Z[r * M + c] * inverse;
      if (f == 0.0) continue;
      for (int k = c; k < M; ++k) Z[r * M + k] -= f * Z[c * M + k];
      V[r] -= f * V[c];
    }
  }
  for (int r = M - 1; r >= 0; --r) {
    Phasor sum = V[r];
    for (int k = r + 1; k < M; ++k) sum -= Z[r * M + k] * V[k];
    V[r] = sum / Z[r * M + r];
  }
  return true;
}

// The reflection coefficients of a real ground at elevation psi, for the
// horizontally and the vertically polarised wave.
std::pair<Phasor, Phasor> Fresnel(Phasor e, double psi) {
  const double s = std::sin(psi), c = std::cos(psi);
  const Phasor root = std::sqrt(e - c * c);
  return {(s - root) / (s + root), (e * s - root) / (e * s + root)};
}

// The gain as a power ratio over isotropic.
double GainRatio(const GroundArray& a, double psi, double phi) {
  const double cos_psi = std::cos(psi), sin_psi = std::sin(psi);
  const double rx = cos_psi * std::cos(phi), ry = cos_psi * std::sin(phi), rz = sin_psi;
  Phasor Rh = 0.0, Rv = 0.0;
  if (a.kind == GroundKind::kPerfect) {
    Rh = -1.0;
    Rv = 1.0;
  } else if (a.kind == GroundKind::kReal) {
    std::tie(Rh, Rv) = Fresnel(a.permittivity, psi);
  }
  // The horizontally (along phi) and vertically (along theta) polarised sums.
  Phasor h = 0.0, v = 0.0;
  const int M = a.beams * a.N;
  for (int m = 0; m < M; ++m) {
    const Phasor across = std::polar(1.0, kWaveNumber * (a.x[m] * rx + a.y[m] * ry));
    const Phasor up = std::polar(1.0, kWaveNumber * a.z[m] * rz);
    const Phasor down = std::conj(up);
    const Phasor I = a.current[m] * across;
    h += I * (up + Rh * down);
    v += I * (up - Rv * down);
  }
  // The half-wave element's pattern along y: cos(pi/2 cos g) / sin^2 g,
  // cos g = ry; its field splits into cos phi along phi and sin psi sin phi
  // along theta.
  const double sin2 = 1.0 - ry * ry;
  const double g = sin2 > 0.0 ? std::cos(std::numbers::pi / 2.0 * ry) / sin2 : 0.0;
  const double eh = g * std::cos(phi), ev = g * sin_psi * std::sin(phi);
  const double power = eh * eh * std::norm(h) + ev * ev * std::norm(v);
  return kFarFieldOhms * power / a.input_power;
}

double Gain(const GroundArray& a, double psi_deg, double phi_deg) {
  return GainRatio(a, psi_deg * kDegree, phi_deg * kDegree);
}

// The elevation of the lobe's peak in the plane of the boom, searched on a
// one-degree grid and refined by golden sections.
double PeakElevation(const GroundArray& a) {
  double best = 0.5;
  double best_gain = Gain(a, best, 0.0);
  for (double psi = 1.5; psi < 90.0; psi += 1.0) {
    const double g = Gain(a, psi, 0.0);
    if (g > best_gain) {
      best = psi;
      best_gain = g;
    }
  }
  double lo = std::max(0.0, best - 1.0), hi = std::min(90.0, best + 1.0);
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = hi - ratio * (hi - lo), d = lo + ratio * (hi - lo);
  double gc = Gain(a, c, 0.0), gd = Gain(a, d, 0.0);
  while (hi - lo > 1e-5) {
    if (gc > gd) {
      hi = d;
      d = c;
      gd = gc;
      c = hi - ratio * (hi - lo);
      gc = Gain(a, c, 0.0);
    } else {
      lo = c;
      c = d;
      gc = gd;
      d = lo + ratio * (hi - lo);
      gd = Gain(a, d, 0.0);
    }
  }
  return (lo + hi) / 2.0;
}

// Where the elevation pattern first falls to `level` going from `from`
// toward `to` (a quarter-degree walk, then bisection); NaN if it does not.
double LevelCrossing(const GroundArray& a, double from, double to, double level) {
  const double step = to > from ? 0.25 : -0.25;
  double inside = from;
  for (double psi = from + step; (step > 0) ? psi <= to : psi >= to; psi += step) {
    if (Gain(a, psi, 0.0) < level) {
      double outside = psi;
      for (int n = 0; n < 40; ++n) {
        const double mid = (inside + outside) / 2.0;
        (Gain(a, mid, 0.0) < level ? outside : inside) = mid;
      }
      return (inside + outside) / 2.0;
    }
    inside = psi;
  }
  if (Gain(a, to, 0.0) < level) return to;
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::complex<double> GroundPermittivity(const Ground& ground, float Freq) {
  if (ground.kind != GroundKind::kReal) return 0.0;
  const double lambda_m = double{kInchesPerWavelength} / Freq * kMetresPerInch;
  return {double{ground.permittivity}, -kSixty * ground.conductivity * lambda_m};
}

bool SolveGroundArray(const YagiDesign& design, float Freq, const Ground& ground,
                      const Stack& stack, SweepState& sweep, GroundArray& a) {
  ElectricalModel& m = sweep.model;
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, Freq, m.EqLen, m.StdDia, design.MaxSeg,
             design.ElSpace, m.ElPos);
  const bool single = design.Feed.kind == FeedKind::kSingle;
  float TransZo = design.TransZo;
  if (single) {
    for (int i = design.Numel + 1; i <= 3; ++i) m.ElPos(i) = 0.0f;
    TransZo = 0.0f;
  }
  FillZMatrix(sweep.Z, m.EqLen, m.ElPos, m.StdDia, Freq, design.Numel, TransZo, m.PhaseLen,
              sweep.mutual);

  const int N = design.Numel;
  const int beams = std::max(1, stack.count);
  const int M = beams * N;
  const double wavelength = double{kInchesPerWavelength} / Freq;  // inches
  a.beams = beams;
  a.N = N;
  a.kind = ground.kind;
  a.permittivity = GroundPermittivity(ground, Freq);
  a.x.assign(M, 0.0);
  a.y.assign(M, 0.0);
  a.z.assign(M, 0.0);
  const double height = ground.IsFree() ? 0.0 : ground.height / wavelength;
  const double spacing = stack.spacing / wavelength;
  for (int b = 0; b < beams; ++b) {
    for (int i = 1; i <= N; ++i) {
      const int k = b * N + i - 1;
      a.x[k] = m.ElPos(i);
      if (stack.direction == StackDirection::kVertical) {
        a.z[k] = height + b * spacing;
      } else {
        a.z[k] = height;
        a.y[k] = (b - (beams - 1) / 2.0) * spacing;
      }
    }
  }

  const Phasor image = ImageWeight(a);
  std::vector<Phasor> Z(static_cast<std::size_t>(M) * M);
  for (int r = 0; r < M; ++r) {
    for (int c = 0; c < M; ++c) {
      const int i = r % N + 1, j = c % N + 1;
      const double dx = a.x[r] - a.x[c], dy = a.y[r] - a.y[c];
      Phasor z;
      if (r / N == c / N) {
        const Complex& free = sweep.Z(i, j);
        z = {double{free.re}, double{free.im}};
      } else {
        z = HalfWaveMutual(std::hypot(dx, a.z[r] - a.z[c]), dy);
      }
      if (image != 0.0) z += image * HalfWaveMutual(std::hypot(dx, a.z[r] + a.z[c]), dy);
      Z[static_cast<std::size_t>(r) * M + c] = z;
    }
  }
  // The drive of every beam: 10 V on element 3 and -10 / cos L from the
  // line on element 2, or 10 V on the one driven element.
  std::vector<Phasor> V(M, 0.0);
  const double cos_line = std::cos(double{m.PhaseLen});
  for (int b = 0; b < beams; ++b) {
    if (single) {
      V[b * N + design.Feed.DrivenEl - 1] = kDriveVolts;
    } else {
      V[b * N + 2] = kDriveVolts;
      V[b * N + 1] = -kDriveVolts / cos_line;
    }
  }
  std::vector<Phasor> drive = V;
  if (!Solve(Z, V, M)) return false;
  a.current = V;
  Phasor delivered = 0.0;
  for (int k = 0; k < M; ++k) delivered += drive[k] * std::conj(a.current[k]);
  a.input_power = delivered.real();
  if (!(a.input_power > 0.0)) return false;

  a.feed.assign(beams, 0.0);
  for (int b = 0; b < beams; ++b) {
    if (single) {
      a.feed[b] = double{kDriveVolts} / a.current[b * N + design.Feed.DrivenEl - 1];
    } else {
      const double L = m.PhaseLen;
      const Phasor line =
          -a.current[b * N + 1] / std::cos(L) + Phasor(0.0, kDriveVolts / TransZo * std::tan(L));
      a.feed[b] = double{kDriveVolts} / (a.current[b * N + 2] + line);
    }
  }
  return true;
}

double GroundGainDbi(const GroundArray& array, double elevation_deg, double azimuth_deg) {
  return Db(Gain(array, elevation_deg, azimuth_deg));
}

GroundFigures ComputeGroundFigures(const GroundArray& a) {
  GroundFigures f;
  f.takeoff_deg = a.kind == GroundKind::kFree ? 0.0 : PeakElevation(a);
  const double peak = Gain(a, f.takeoff_deg, 0.0);
  f.peak_gain_dbi = Db(peak);
  const double half = peak / 2.0;
  if (a.kind == GroundKind::kFree) {
    const double edge = LevelCrossing(a, 0.0, 90.0, half);
    f.lower_3db_deg = -edge;
    f.upper_3db_deg = edge;
  } else {
    f.lower_3db_deg = LevelCrossing(a, f.takeoff_deg, 0.0, half);
    f.upper_3db_deg = LevelCrossing(a, f.takeoff_deg, 90.0, half);
  }
  f.fb_db = Db(peak / Gain(a, f.takeoff_deg, 180.0));
  double worst = 0.0;
  for (double phi = 90.0; phi <= 270.0; phi += 1.0)
    worst = std::max(worst, Gain(a, f.takeoff_deg, phi));
  f.fr_db = Db(peak / worst);
  return f;
}

}  // namespace qyx
