#include "array/ground_point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>

#include "array/lane_kernels.h"
#include "elements/echelon_impedance.h"
#include "elements/impedance_matrix.h"
#include "elements/lane_paths.h"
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

// The same for a complex symmetric Z (Z = Z^T, as every induced-EMF matrix
// is): elimination on the upper triangle with the pivots on the diagonal,
// in half the work; false where a pivot is too small to be taken safely, for
// Solve (with its pivot search) to take over from an untouched copy.
bool SolveSymmetric(std::vector<double>& re, std::vector<double>& im, std::vector<Phasor>& V,
                    int M) {
  // Squared moduli throughout: no square root per entry.
  double largest = 0.0;
  for (std::size_t k = 0; k < re.size(); ++k) {
    largest = std::max(largest, re[k] * re[k] + im[k] * im[k]);
  }
  const double smallest_pivot = 1e-18 * largest;
  for (int c = 0; c < M; ++c) {
    const std::size_t cc = static_cast<std::size_t>(c) * M + c;
    const double pr = re[cc], pi = im[cc];
    const double norm = pr * pr + pi * pi;
    if (!(norm > smallest_pivot)) return false;
    const double inv_r = pr / norm, inv_i = -pi / norm;
    const double* __restrict row_r = &re[static_cast<std::size_t>(c) * M];
    const double* __restrict row_i = &im[static_cast<std::size_t>(c) * M];
    for (int r = c + 1; r < M; ++r) {
      // Z(r, c) = Z(c, r) by symmetry.
      const double fr = row_r[r] * inv_r - row_i[r] * inv_i;
      const double fi = row_r[r] * inv_i + row_i[r] * inv_r;
      double* __restrict out_r = &re[static_cast<std::size_t>(r) * M];
      double* __restrict out_i = &im[static_cast<std::size_t>(r) * M];
      for (int k = r; k < M; ++k) {
        out_r[k] -= fr * row_r[k] - fi * row_i[k];
        out_i[k] -= fr * row_i[k] + fi * row_r[k];
      }
      V[r] -= Phasor(fr, fi) * V[c];
    }
  }
  for (int r = M - 1; r >= 0; --r) {
    Phasor sum = V[r];
    const std::size_t row = static_cast<std::size_t>(r) * M;
    for (int k = r + 1; k < M; ++k) sum -= Phasor(re[row + k], im[row + k]) * V[k];
    V[r] = sum / Phasor(re[row + r], im[row + r]);
  }
  return true;
}

// a / b without the library's care for infinities (none arise here).
Phasor Quotient(Phasor a, Phasor b) {
  const double norm = b.real() * b.real() + b.imag() * b.imag();
  return {(a.real() * b.real() + a.imag() * b.imag()) / norm,
          (a.imag() * b.real() - a.real() * b.imag()) / norm};
}

// The reflection coefficients of a real ground at elevation psi (its sine s
// and cosine c), for the horizontally and, when asked for, the vertically
// polarised wave.
void Fresnel(Phasor e, double s, double c, Phasor& Rh, Phasor* Rv) {
  const Phasor root = std::sqrt(e - c * c);
  Rh = Quotient(s - root, s + root);
  if (Rv != nullptr) *Rv = Quotient(e * s - root, e * s + root);
}

// The sines and cosines of whole degrees 0..360, for the cuts' steps.
struct DegreeTable {
  double cos[361];
  double sin[361];
  DegreeTable() {
    for (int k = 0; k <= 360; ++k) {
      cos[k] = std::cos(k * kDegree);
      sin[k] = std::sin(k * kDegree);
    }
  }
};

const DegreeTable& Degrees() {
  static const DegreeTable table;
  return table;
}

// Each beam's array factor along the boom, AF_b(u) = sum over its elements
// of I e^(j 2 pi x u), u = cos(elevation) cos(azimuth) the direction's
// component along the boom, at n values of u: af[b n + k]. Where the
// processor has lanes each element's row of phases is taken across them
// (the far field's own kernel, array/lane_kernels.h), in float, which is
// ample for figures read to a hundredth of a dB.
void ArrayFactors(const GroundArray& a, const float* u, int n, std::vector<Phasor>& af) {
  af.assign(static_cast<std::size_t>(a.beams) * n, 0.0);
  const lane_kernels::ArrayKernels* kernels = lane_kernels::ArrayKernelsFor(ActiveLanePath());
  const lane_kernels::FieldRowKernel row = kernels && n >= 8 ? kernels->field_row : nullptr;
  std::vector<float> psi(n), re(n), im(n);
  std::vector<int> redo(n);
  for (int b = 0; b < a.beams; ++b) {
    Phasor* out = &af[static_cast<std::size_t>(b) * n];
    for (int i = 0; i < a.N; ++i) {
      const std::size_t m = static_cast<std::size_t>(b) * a.N + i;
      const double x = a.x[m];
      const Phasor I = a.current[m];
      // The kernel's floats, on every path alike: the phase rounded to
      // float, its cosine and sine, each times the amplitude.
      const float D = static_cast<float>(kWaveNumber * x);
      const float phase = static_cast<float>(std::arg(I));
      const float A = static_cast<float>(std::abs(I));
      if (row == nullptr) {
        for (int k = 0; k < n; ++k) {
          const float psi_k = static_cast<float>(double{D} * u[k] + phase);
          const float cos_k = static_cast<float>(std::cos(double{psi_k}));
          const float sin_k = static_cast<float>(std::sin(double{psi_k}));
          out[k] +=
              Phasor(static_cast<float>(double{cos_k} * A), static_cast<float>(double{sin_k} * A));
        }
        continue;
      }
      const int redone = row(D, phase, A, u, n, psi.data(), re.data(), im.data(), redo.data());
      for (int r = 0; r < redone; ++r) {
        const int k = redo[r];
        const float cos_k = static_cast<float>(std::cos(double{psi[k]}));
        const float sin_k = static_cast<float>(std::sin(double{psi[k]}));
        re[k] = static_cast<float>(double{cos_k} * A);
        im[k] = static_cast<float>(double{sin_k} * A);
      }
      for (int k = 0; k < n; ++k) out[k] += Phasor(re[k], im[k]);
    }
  }
}

// What the ground makes of each beam's wave at one elevation psi: the
// direct wave and the reflected one, e^(j k z sin psi) + R e^(-j k z sin psi),
// for the horizontally polarised part (Rh) and the vertically polarised part
// (-Rv, a horizontal current's image being reversed).
struct GroundTerms {
  double cos_psi = 0, sin_psi = 0;
  std::array<Phasor, kMostStackedBeams> horizontal, vertical;  // per beam
};

GroundTerms TermsAt(const GroundArray& a, double cos_psi, double sin_psi, bool vertical_too) {
  GroundTerms t;
  t.cos_psi = cos_psi;
  t.sin_psi = sin_psi;
  Phasor Rh = 0.0, Rv = 0.0;
  if (a.kind == GroundKind::kPerfect) {
    Rh = -1.0;
    Rv = 1.0;
  } else if (a.kind == GroundKind::kReal) {
    Fresnel(a.permittivity, sin_psi, cos_psi, Rh, vertical_too ? &Rv : nullptr);
  }
  for (int b = 0; b < a.beams; ++b) {
    const Phasor up =
        std::polar(1.0, kWaveNumber * a.z[static_cast<std::size_t>(b) * a.N] * t.sin_psi);
    const Phasor down = std::conj(up);
    t.horizontal[b] = up + Rh * down;
    if (vertical_too) t.vertical[b] = up - Rv * down;
  }
  return t;
}

// The gain, as a power ratio over isotropic, toward azimuth phi (radians) at
// the elevation of `t`, from the beams' array factors there (af[b], stride
// `stride` apart): each beam shifted across to its place and the element's
// half-wave pattern along y, cos(pi/2 cos g) / sin^2 g with cos g = ry, its
// field split into cos phi along phi and sin psi sin phi along theta.
double GainWith(const GroundArray& a, const GroundTerms& t, double cos_phi, double sin_phi,
                const Phasor* af, std::size_t stride) {
  const double ry = t.cos_psi * sin_phi;
  Phasor h = 0.0, v = 0.0;
  const bool across = sin_phi != 0.0;
  for (int b = 0; b < a.beams; ++b) {
    const std::size_t m = static_cast<std::size_t>(b) * a.N;
    Phasor beam = af[b * stride];
    if (a.y[m] != 0.0 && across) beam *= std::polar(1.0, kWaveNumber * a.y[m] * ry);
    h += beam * t.horizontal[b];
    if (across) v += beam * t.vertical[b];
  }
  const double sin2 = 1.0 - ry * ry;
  const double g = !across ? 1.0 : sin2 > 0.0 ? std::cos(std::numbers::pi / 2.0 * ry) / sin2 : 0.0;
  const double eh = g * cos_phi, ev = g * t.sin_psi * sin_phi;
  double power = eh * eh * std::norm(h);
  if (across) power += ev * ev * std::norm(v);
  return kFarFieldOhms * power / a.input_power;
}

// The gain toward one direction, degrees.
double Gain(const GroundArray& a, double psi_deg, double phi_deg) {
  const double psi = psi_deg * kDegree, phi = phi_deg * kDegree;
  // Straight ahead and straight behind exactly, so that the plane of the
  // boom has no stray sideways part.
  const bool in_boom_plane = phi_deg == 0.0 || phi_deg == 180.0;
  const double cos_phi = phi_deg == 0.0 ? 1.0 : phi_deg == 180.0 ? -1.0 : std::cos(phi);
  const double sin_phi = in_boom_plane ? 0.0 : std::sin(phi);
  const float u = static_cast<float>(std::cos(psi) * cos_phi);
  std::vector<Phasor> af(a.beams, 0.0);
  for (int b = 0; b < a.beams; ++b) {
    for (int i = 0; i < a.N; ++i) {
      const std::size_t m = static_cast<std::size_t>(b) * a.N + i;
      af[b] += a.current[m] * std::polar(1.0, kWaveNumber * a.x[m] * double{u});
    }
  }
  return GainWith(a, TermsAt(a, std::cos(psi), std::sin(psi), sin_phi != 0.0), cos_phi, sin_phi,
                  af.data(), 1);
}

// The elevation cut in the plane of the boom, forward, every degree from 0
// to 90: the peak is read off it by a parabola (a lobe over ground is some
// ten degrees wide or more, so the vertex lies within a few hundredths of a
// degree of the true one), and the half-power crossings refined from it.
constexpr int kCutSteps = 91;
constexpr double kCutStepDeg = 1.0;

std::vector<double> ForwardCut(const GroundArray& a) {
  const DegreeTable& deg = Degrees();
  std::vector<float> u(kCutSteps);
  for (int k = 0; k < kCutSteps; ++k) u[k] = static_cast<float>(deg.cos[k]);
  std::vector<Phasor> af;
  ArrayFactors(a, u.data(), kCutSteps, af);
  std::vector<double> gain(kCutSteps);
  for (int k = 0; k < kCutSteps; ++k) {
    gain[k] = GainWith(a, TermsAt(a, deg.cos[k], deg.sin[k], false), 1.0, 0.0, &af[k], kCutSteps);
  }
  return gain;
}

// The vertex of the parabola through three gains a step `step` apart about
// the middle one, as an offset in steps from it (within half a step): in dB,
// where a lobe is nearly a parabola, or in plain power where a neighbour is
// a null (along the ground over it the gain is 0).
double VertexOffset(double l, double c, double r) {
  if (l > 0.0 && r > 0.0 && c > 0.0) {
    l = Db(l);
    c = Db(c);
    r = Db(r);
  }
  const double bend = l - 2.0 * c + r;
  const double offset = bend < 0.0 ? 0.5 * (l - r) / bend : 0.0;
  return std::clamp(offset, -0.5, 0.5);
}

// The elevation of the cut's peak: the vertex of the parabola through the
// highest step and its neighbours, then again through the gains a quarter
// of a degree either side of it (a beam high enough has a lobe only a degree
// or two wide, its peak a degree off the ground), or an end of the cut.
double PeakElevation(const GroundArray& a, const std::vector<double>& cut) {
  const int top = static_cast<int>(std::max_element(cut.begin(), cut.end()) - cut.begin());
  if (top == 0 || top == kCutSteps - 1) return top * kCutStepDeg;
  const double first = (top + VertexOffset(cut[top - 1], cut[top], cut[top + 1])) * kCutStepDeg;
  const double step = std::min({0.25, first / 2.0, (90.0 - first) / 2.0});
  if (!(step > 0.0)) return first;
  const double l = Gain(a, first - step, 0.0), c = Gain(a, first, 0.0),
               r = Gain(a, first + step, 0.0);
  return first + VertexOffset(l, c, r) * step;
}

// Where the cut first falls to `level` from the peak at `peak` toward the
// end `toward` (-1 down, +1 up): the steps bracketing it, the crossing
// interpolated in dB, then once more between the nearer step and the gain
// at the first estimate. NaN where the cut does not fall that far.
double LevelCrossing(const GroundArray& a, const std::vector<double>& cut, double peak,
                     double level, int toward) {
  int inside = static_cast<int>(std::lround(peak / kCutStepDeg));
  for (int k = inside + toward; k >= 0 && k < kCutSteps; k += toward) {
    if (cut[k] < level) {
      double in_deg = inside * kCutStepDeg, out_deg = k * kCutStepDeg;
      double in_db = Db(cut[inside]), out_db = Db(cut[k]);
      const double target = Db(level);
      double estimate = in_deg;
      for (int pass = 0; pass < 2; ++pass) {
        estimate = in_deg + (target - in_db) / (out_db - in_db) * (out_deg - in_deg);
        const double g = Db(Gain(a, estimate, 0.0));
        if (g < target) {
          out_deg = estimate;
          out_db = g;
        } else {
          in_deg = estimate;
          in_db = g;
        }
      }
      return estimate;
    }
    inside = k;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// The worst of the rear half at elevation psi: azimuth 90 to 180 degrees in
// 2-degree steps (the pattern is the same either side of the boom), as the
// free-space F/R is read off its cuts' steps.
double WorstRear(const GroundArray& a, double psi_deg) {
  constexpr int kSteps = 46;
  const DegreeTable& deg = Degrees();
  const double cos_psi = std::cos(psi_deg * kDegree);
  std::vector<float> u(kSteps);
  for (int k = 0; k < kSteps; ++k) u[k] = static_cast<float>(cos_psi * deg.cos[90 + 2 * k]);
  std::vector<Phasor> af;
  ArrayFactors(a, u.data(), kSteps, af);
  const GroundTerms terms = TermsAt(a, cos_psi, std::sin(psi_deg * kDegree), true);
  double worst = 0.0;
  for (int k = 0; k < kSteps; ++k) {
    worst = std::max(worst,
                     GainWith(a, terms, deg.cos[90 + 2 * k], deg.sin[90 + 2 * k], &af[k], kSteps));
  }
  return worst;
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
  BuildPointMatrix(design, Freq, m, sweep.Z, sweep.mutual);
  const bool single = design.Feed.kind == FeedKind::kSingle;
  const float TransZo = single ? 0.0f : design.TransZo;

  const int N = design.Numel;
  const int beams = std::clamp(stack.count, 1, kMostStackedBeams);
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
  // Within a block of two beams (or a beam and its image, or another beam's
  // image) an entry depends only on how far apart the two elements lie along
  // the boom: each distinct distance is evaluated once, the side-by-side
  // ones together across lanes.
  std::vector<double> apart;
  std::vector<int> pair_of(static_cast<std::size_t>(N) * N);
  {
    // Open addressing on the distance's bits, the table well above the
    // N (N + 1) / 2 distances a beam can have.
    constexpr int kSlotBits = 11;
    constexpr std::uint32_t kSlots = 1u << kSlotBits;
    static_assert(kSlots > 2 * (kMaxElements * (kMaxElements + 1) / 2));
    std::vector<std::uint64_t> key(kSlots, ~std::uint64_t{0});
    std::vector<int> index(kSlots);
    apart.reserve(static_cast<std::size_t>(N) * (N + 1) / 2);
    for (int i = 0; i < N; ++i) {
      for (int j = i; j < N; ++j) {
        const double d = std::fabs(a.x[i] - a.x[j]);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        std::uint32_t slot =
            static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
        while (key[slot] != ~std::uint64_t{0} && key[slot] != bits)
          slot = (slot + 1) & (kSlots - 1);
        if (key[slot] != bits) {
          key[slot] = bits;
          index[slot] = static_cast<int>(apart.size());
          apart.push_back(d);
        }
        pair_of[static_cast<std::size_t>(i) * N + j] = index[slot];
        pair_of[static_cast<std::size_t>(j) * N + i] = index[slot];
      }
    }
  }
  // The impedances of every distinct distance of a block whose elements lie
  // dz apart square to the boom in the vertical and dy along the elements.
  std::vector<float> across(apart.size());
  std::vector<MutualResult> results(apart.size());
  std::vector<Phasor> block(apart.size());
  auto block_impedances = [&](double dz, double dy) {
    if (std::fabs(dy) < kSideBySide) {
      for (std::size_t k = 0; k < apart.size(); ++k) {
        across[k] = static_cast<float>(std::sqrt(apart[k] * apart[k] + dz * dz));
      }
      for (std::size_t at = 0; at < apart.size(); at += kMutualAcrossMost) {
        const int n = static_cast<int>(std::min<std::size_t>(kMutualAcrossMost, apart.size() - at));
        MutualZAcross(&across[at], n, &results[at]);
      }
      for (std::size_t k = 0; k < apart.size(); ++k) block[k] = {results[k].R, results[k].X};
    } else {
      for (std::size_t k = 0; k < apart.size(); ++k) {
        block[k] = EchelonMutualZ(std::sqrt(apart[k] * apart[k] + dz * dz), dy);
      }
    }
  };
  std::vector<double> Zr(static_cast<std::size_t>(M) * M), Zi(Zr.size());
  auto add_block = [&](int ba, int bb, Phasor weight) {
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) {
        const Phasor z = weight * block[pair_of[static_cast<std::size_t>(i) * N + j]];
        const std::size_t at = static_cast<std::size_t>(ba * N + i) * M + (bb * N + j);
        Zr[at] += z.real();
        Zi[at] += z.imag();
      }
    }
  };
  for (int b = 0; b < beams; ++b) {
    for (int i = 1; i <= N; ++i) {
      for (int j = 1; j <= N; ++j) {
        const std::size_t at = static_cast<std::size_t>(b * N + i - 1) * M + (b * N + j - 1);
        Zr[at] = sweep.Z(i, j).re;
        Zi[at] = sweep.Z(i, j).im;
      }
    }
  }
  for (int ba = 0; ba < beams; ++ba) {
    for (int bb = ba; bb < beams; ++bb) {
      const double za = a.z[ba * N], zb = a.z[bb * N];
      const double dy = a.y[ba * N] - a.y[bb * N];
      if (ba != bb) {
        block_impedances(za - zb, dy);
        add_block(ba, bb, 1.0);
        add_block(bb, ba, 1.0);
      }
      if (image != 0.0) {
        block_impedances(za + zb, dy);
        add_block(ba, bb, image);
        if (ba != bb) add_block(bb, ba, image);
      }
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
  std::vector<double> Zr_copy = Zr, Zi_copy = Zi;
  if (!SolveSymmetric(Zr, Zi, V, M)) {
    std::vector<Phasor> Z(Zr.size());
    for (std::size_t k = 0; k < Z.size(); ++k) Z[k] = {Zr_copy[k], Zi_copy[k]};
    V = drive;
    if (!Solve(Z, V, M)) return false;
  }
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
  const std::vector<double> cut = ForwardCut(a);
  f.takeoff_deg = a.kind == GroundKind::kFree ? 0.0 : PeakElevation(a, cut);
  const double peak = Gain(a, f.takeoff_deg, 0.0);
  f.peak_gain_dbi = Db(peak);
  const double half = peak / 2.0;
  if (a.kind == GroundKind::kFree) {
    // The same either side of the horizon.
    const double edge = LevelCrossing(a, cut, 0.0, half, +1);
    f.lower_3db_deg = -edge;
    f.upper_3db_deg = edge;
  } else {
    f.lower_3db_deg = LevelCrossing(a, cut, f.takeoff_deg, half, -1);
    f.upper_3db_deg = LevelCrossing(a, cut, f.takeoff_deg, half, +1);
  }
  f.fb_db = Db(peak / Gain(a, f.takeoff_deg, 180.0));
  f.fr_db = Db(peak / WorstRear(a, f.takeoff_deg));
  return f;
}

}  // namespace qyx
