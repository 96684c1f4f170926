// The figures read off one sweep point beside the gain and F/B: the feed
// impedance at element 3 and its standing-wave ratio, the worst rear ratio
// and the half-power beamwidths of both planes.
//
// Feed: the source drives element 3 at V3 = 10 volts and, in parallel, the
// crossed phasing line (TransZo, electrical length L = PhaseLen) to element
// 2. With the line's far end at element 2 carrying -V2 and -I2, the current
// into the line is
//   Iline = -I2 / cos L + j (V3 / TransZo) tan L,
// cos L and tan L each rounded to float, and Zfeed = V3 / (I3 + Iline),
// carried in double and rounded to float. There is none without a line
// (TransZo = 0), where cos L is 0, where the feed current is 0 or where the
// impedance does not come out finite.
//
// SWR: (1 + |G|) / (1 - |G|), G = (Zfeed - Z0) / (Zfeed + Z0); none for a Z0
// not above 0 or a |G| of 1 or more.
//
// Rear ratio: per plane, the forward power (step 1) over the strongest of
// steps 91..180, in dB; the smaller of the two planes. None where a forward
// or rear power is not above 0 or not finite.
//
// Beamwidth: the level of each step against step 1 (as the report prints
// it); at the first step k whose level is at or below -3.0103 dB (half
// power, in float), the crossing lies the share (previous - edge) /
// (previous - level) of a degree past the angle of step k - 1, (k - 1.5)
// degrees; the beamwidth is twice that. None where the forward power is not
// above 0 or not finite, or the level never falls that far.
#include <algorithm>
#include <cmath>
#include <complex>

#include "reference_sweep.h"

namespace qyx::reference {
namespace {

using Phasor = std::complex<double>;

constexpr double kVolts = 10.0;
constexpr float kHalfPowerDb = -3.0103f;

Phasor Current(const ImpedanceMatrix& Z, int N, int i) {
  return Phasor(Z(i, N + 1).re, Z(i, N + 1).im);
}

bool Usable(double power) { return power > 0.0 && std::isfinite(power); }

}  // namespace

std::optional<Complex> FeedImpedance(const ImpedanceMatrix& Z, int N, float PhaseLen,
                                     float TransZo) {
  if (TransZo == 0.0f) return std::nullopt;
  const float cos_L = static_cast<float>(std::cos(double{PhaseLen}));
  const float tan_L = static_cast<float>(std::tan(double{PhaseLen}));
  if (cos_L == 0.0f) return std::nullopt;
  const Phasor line_current =
      -Current(Z, N, 2) / double{cos_L} + Phasor(0.0, kVolts / TransZo * tan_L);
  const Phasor feed_current = Current(Z, N, 3) + line_current;
  if (feed_current == Phasor(0.0, 0.0)) return std::nullopt;
  const Phasor z = kVolts / feed_current;
  const Complex feed{static_cast<float>(z.real()), static_cast<float>(z.imag())};
  if (!std::isfinite(feed.re) || !std::isfinite(feed.im)) return std::nullopt;
  return feed;
}

std::optional<float> StandingWaveRatio(const Complex& Zfeed, float Z0) {
  if (!(Z0 > 0.0f) || !std::isfinite(Z0)) return std::nullopt;
  const Phasor z(Zfeed.re, Zfeed.im);
  const double g = std::abs((z - double{Z0}) / (z + double{Z0}));
  if (!(g < 1.0)) return std::nullopt;
  return static_cast<float>((1.0 + g) / (1.0 - g));
}

std::optional<float> WorstRearRatioDb(const CommonArea& common) {
  double worst = HUGE_VAL;
  for (const auto* plane : {&common.EPlane, &common.HPlane}) {
    const double forward = (*plane)(1);
    double rear = 0.0;
    for (int k = 91; k <= kAngleSteps; ++k) rear = std::max(rear, double{(*plane)(k)});
    if (!Usable(forward) || !Usable(rear)) return std::nullopt;
    worst = std::min(worst, 10.0 * std::log10(forward / rear));
  }
  return static_cast<float>(worst);
}

std::optional<float> BeamwidthDeg(const Vec<float, 0, kAngleSteps>& plane) {
  if (!Usable(plane(1))) return std::nullopt;
  float previous = RelativeLevel(plane(1), plane(1));
  for (int k = 2; k <= kAngleSteps; ++k) {
    const float level = RelativeLevel(plane(1), plane(k));
    if (level <= kHalfPowerDb) {
      const double share = (double{previous} - kHalfPowerDb) / (double{previous} - level);
      return static_cast<float>(2.0 * ((k - 1.5) + share));
    }
    previous = level;
  }
  return std::nullopt;
}

}  // namespace qyx::reference
