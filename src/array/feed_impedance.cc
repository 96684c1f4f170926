/*
 * Turns the solved element currents into the impedance seen by the source, and that into a
 * standing-wave ratio. DesignFeedImpedance picks the formula by the design's feed kind, and both
 * formulas read their currents from the matrix, so the solver must have run first. Results that
 * cannot be given as a finite number come back as nullopt, which callers have to test.
 */
#include "array/feed_impedance.h"

#include <cassert>
#include <cmath>
#include <complex>

namespace qyx {
namespace {

using Phasor = std::complex<double>;

Phasor CurrentOf(const ImpedanceMatrix& Z, int N, int i) {
  const Complex& I = Z(i, N + 1);
  return {double{I.re}, double{I.im}};
}

}  // namespace

std::optional<Complex> FeedImpedance(const ImpedanceMatrix& Z, int N,
                                     float PhaseLen, float TransZo) {
  assert(N >= 3 && N <= kMaxElements);
  if (TransZo == 0.0f) return std::nullopt;
  // The same float cosine and tangent as the solver's drive of element 2
  // and the line reactance on Z(2,2), so that the line equations are the
  // ones the matrix was solved with.
  const float cos_L = static_cast<float>(std::cos(double{PhaseLen}));
  if (cos_L == 0.0f) return std::nullopt;
  const float tan_L = static_cast<float>(std::tan(double{PhaseLen}));

  const Phasor I2 = CurrentOf(Z, N, 2);
  const Phasor I3 = CurrentOf(Z, N, 3);
  // At PhaseLen 0 the cosine is 1 and the tangent 0, so Iline is just -I2: the crossed line then
  // only reverses the current.
  const Phasor Iline = -I2 / double{cos_L} + Phasor(0.0, double{kDriveVolts} / TransZo * tan_L);
  const Phasor Ifeed = I3 + Iline;
  if (Ifeed == Phasor(0.0, 0.0)) return std::nullopt;

  const Phasor Zfeed = double{kDriveVolts} / Ifeed;
  const Complex feed{static_cast<float>(Zfeed.real()), static_cast<float>(Zfeed.imag())};
  // A tiny current can give a quotient that fits a double but overflows the float, so the test
  // comes after the narrowing.
  if (!std::isfinite(feed.re) || !std::isfinite(feed.im)) return std::nullopt;
  return feed;
}

std::optional<Complex> SingleFeedImpedance(const ImpedanceMatrix& Z, int N, int Driven) {
  assert(Driven >= 1 && Driven <= N && N <= kMaxElements);
  const Phasor I = CurrentOf(Z, N, Driven);
  if (I == Phasor(0.0, 0.0)) return std::nullopt;
  const Phasor Zfeed = double{kDriveVolts} / I;
  const Complex feed{static_cast<float>(Zfeed.real()), static_cast<float>(Zfeed.imag())};
  if (!std::isfinite(feed.re) || !std::isfinite(feed.im)) return std::nullopt;
  return feed;
}

std::optional<Complex> DesignFeedImpedance(const YagiDesign& design, const ImpedanceMatrix& Z,
                                           float PhaseLen) {
  if (design.Feed.kind == FeedKind::kSingle) {
    return SingleFeedImpedance(Z, design.Numel, design.Feed.DrivenEl);
  }
  return FeedImpedance(Z, design.Numel, PhaseLen, design.TransZo);
}

std::optional<float> StandingWaveRatio(const Complex& Zfeed, float Z0) {
  if (!(Z0 > 0.0f) || !std::isfinite(Z0)) return std::nullopt;
  const Phasor z{double{Zfeed.re}, double{Zfeed.im}};
  const double gamma = std::abs((z - double{Z0}) / (z + double{Z0}));
  // Written as a negation so that a NaN is refused as well. For 25 ohms on a 50 ohm feeder gamma
  // is 25 / 75 = 1/3, and the ratio (4/3) / (2/3) = 2.
  if (!(gamma < 1.0)) return std::nullopt;
  return static_cast<float>((1.0 + gamma) / (1.0 - gamma));
}

}  // namespace qyx
