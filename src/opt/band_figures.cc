/*
 * Folds the results at single frequencies into one set of figures for the band. The QYX sweep and
 * the nec2c points both go through Accumulator: Add takes one frequency at a time, and Done then
 * sets the mean and the ok flag. The sweep solves its points as a ground array when there is a
 * ground or a stack, and through SweepRun otherwise. On either path the first point without usable
 * figures ends the sweep with a default result, whose ok is false.
 */
#include "opt/band_figures.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "array/feed_impedance.h"
#include "array/ground_point.h"
#include "array/pattern_figures.h"
#include "construction/feed_match.h"
#include "model/band_values.h"

namespace qyx {
namespace {

// Accumulates the per-point figures into the band's.
struct Accumulator {
  BandFigures f;
  int points = 0;
  double gain_sum = 0;

  // `z` the feed's impedance, `line` what the line sees through the match.
  void Add(double gain, double fb, double fr, const Complex& z, const std::optional<Complex>& line,
           float Z0) {
    const std::optional<float> swr = line ? StandingWaveRatio(*line, Z0) : std::nullopt;
    // A point with no defined SWR counts as infinitely bad, so it alone sets worst_swr for the
    // band; it does not clear ok.
    const double s = swr ? double{*swr} : HUGE_VAL;
    // The first point must set the extremes: against the default of 0, gains of 10.2 and 9.8 would
    // give a minimum of 0.
    if (points == 0) {
      f.min_gain = gain;
      f.worst_fb = fb;
      f.worst_fr = fr;
      f.worst_swr = s;
      f.r_min = f.r_max = z.re;
      f.x_max = std::fabs(z.im);
    } else {
      f.min_gain = std::min(f.min_gain, gain);
      f.worst_fb = std::min(f.worst_fb, fb);
      f.worst_fr = std::min(f.worst_fr, fr);
      f.worst_swr = std::max(f.worst_swr, s);
      f.r_min = std::min(f.r_min, double{z.re});
      f.r_max = std::max(f.r_max, double{z.re});
      f.x_max = std::max(f.x_max, std::fabs(double{z.im}));
    }
    gain_sum += gain;
    ++points;
  }
  BandFigures Done(int expected) {
    // The second test keeps an empty run from passing when no points were expected either.
    f.ok = points == expected && points > 0;
    if (points > 0) f.mean_gain = gain_sum / points;
    return f;
  }
};

std::optional<Complex> AtTheLineOf(const Complex& z, const MatchNetwork* match, double mhz) {
  return match != nullptr ? AtTheLine(z, *match, mhz) : std::optional<Complex>(z);
}

}  // namespace

BandFigures SweepBandFigures(const YagiDesign& design, float Z0, SweepState& sweep,
                             const MatchNetwork* match, AnalysisModel model, const Ground& ground,
                             const Stack& stack) {
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, band.FreqStep);
  Accumulator acc;
  if (!ground.IsFree() || !stack.IsSingle()) {
    for (int p = 1; p <= kSweepPoints; ++p) {
      GroundArray array;
      if (!SolveGroundArray(design, freq(p), ground, stack, sweep, array)) return BandFigures{};
      const GroundFigures g = ComputeGroundFigures(array);
      if (!std::isfinite(g.peak_gain_dbi) || !std::isfinite(g.fb_db) || !std::isfinite(g.fr_db)) {
        return BandFigures{};
      }
      const std::complex<double>& feed = array.feed.front();
      const Complex z{static_cast<float>(feed.real()), static_cast<float>(feed.imag())};
      acc.Add(g.peak_gain_dbi, g.fb_db, g.fr_db, z, AtTheLineOf(z, match, freq(p)), Z0);
    }
    return acc.Done(kSweepPoints);
  }
  SweepRun points(design, freq, sweep, model);
  for (int p = 1; p <= kSweepPoints; ++p) {
    // Point(p) has to run first: the figures read below from `sweep` are those of the point just
    // solved.
    if (points.Point(p) == PointOutcome::kFailed) return BandFigures{};
    const std::optional<float> fr = WorstRearRatioDb(sweep.common);
    const std::optional<Complex> z = DesignFeedImpedance(design, sweep.Z, sweep.model.PhaseLen);
    if (!fr || !z || !std::isfinite(sweep.common.GainDb) || !std::isfinite(sweep.common.FbDb)) {
      return BandFigures{};
    }
    acc.Add(sweep.common.GainDb, sweep.common.FbDb, *fr, *z, AtTheLineOf(*z, match, freq(p)), Z0);
  }
  return acc.Done(kSweepPoints);
}

BandFigures NecBandFigures(const std::vector<NecPoint>& points, float Z0,
                           const MatchNetwork* match) {
  Accumulator acc;
  for (const NecPoint& p : points) {
    // The rear values are levels like GainDb, so the ratios are differences: 10 forward and -12 to
    // the rear give 22 dB.
    acc.Add(p.GainDb, double{p.GainDb} - p.RearDb, double{p.GainDb} - p.RearMaxDb, p.Zin,
            AtTheLineOf(p.Zin, match, p.Freq), Z0);
  }
  // The expected count is the list's own length, so only an empty list makes ok false here.
  return acc.Done(static_cast<int>(points.size()));
}

}  // namespace qyx
