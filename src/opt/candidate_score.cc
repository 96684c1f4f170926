/*
 * Turns a design's band figures into a score that can be ranked. ResolveGoals first fills the
 * goals left open, Shortfalls expresses each goal as a signed miss, and ScoreOf adds up the
 * positive misses and the geometry excess for Better to compare. NecShortfalls applies the same
 * scales to each nec2c point separately instead of to the band's extremes.
 */
#include "opt/candidate_score.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "array/feed_impedance.h"
#include "construction/feed_match.h"

namespace qyx {

bool Better(const Score& a, const Score& b) {
  if (a.in_order() != b.in_order()) return a.in_order();
  if (a.feasible() && b.feasible()) return a.gain > b.gain;
  if (a.feasible() != b.feasible()) return a.feasible();
  // Between two designs that miss, gain only breaks exact ties: an excess of 0.5 at 8 dBi beats
  // 0.6 at 12 dBi.
  return a.excess < b.excess || (a.excess == b.excess && a.gain > b.gain);
}

double GainOf(const BandFigures& f, const Goals& g) {
  return g.gain == GainGoal::kMean ? f.mean_gain : f.min_gain;
}

std::vector<double> Shortfalls(const BandFigures& f, const Goals& g) {
  // The result has five entries in every case, unused ones being 0, so its length does not depend
  // on the match goal or on failure.
  if (!f.ok) return std::vector<double>(5, kFailedExcess);
  std::vector<double> c{g.min_fb - f.worst_fb, g.min_fr - f.worst_fr};
  if (g.match == MatchGoal::kSwr) {
    // The cap keeps an infinite SWR finite: against a goal of 2 it gives (1000 - 2) * 10 = 9980.
    c.push_back((std::min(f.worst_swr, 1e3) - g.max_swr) * kSwrScale);
    c.push_back(0);
    c.push_back(0);
  } else {
    c.push_back((g.r_low - f.r_min) * kOhmScale);
    c.push_back((f.r_max - g.r_high) * kOhmScale);
    c.push_back((f.x_max - g.x_max) * kOhmScale);
  }
  return c;
}

Score ScoreOf(const BandFigures& f, const Goals& g, const Layout& layout,
              const std::vector<double>& x, double wl) {
  Score s;
  // Set before the failure return, so that Better can still rank a failed design by its element
  // order.
  s.order = ElementOrderExcess(layout, x);
  if (!f.ok) return s;
  // With a wavelength of 400 inches one unit is 4 inches, so 2 inches of excess add 0.5.
  s.excess = (SpacingExcess(layout, x) + s.order) / (kWavelengthShare * wl);
  // A goal met with room to spare adds nothing and cannot offset another that is missed.
  for (double c : Shortfalls(f, g)) s.excess += std::max(0.0, c);
  s.gain = GainOf(f, g);
  return s;
}

Goals ResolveGoals(const GoalOptions& asked, const BandFigures& start) {
  Goals g;
  g.gain = asked.gain;
  // A goal not given becomes the start's own figure, so the result may not be worse than the start
  // there.
  g.min_fb = asked.min_fb.value_or(start.worst_fb);
  g.min_fr = asked.min_fr.value_or(start.worst_fr);
  g.match = asked.match;
  g.max_swr = asked.max_swr.value_or(start.worst_swr);
  g.Z0 = asked.Z0;
  g.r_low = asked.r_low;
  g.r_high = asked.r_high;
  g.x_max = asked.x_max;
  return g;
}

std::vector<double> NecShortfalls(const std::vector<NecPoint>& points, const Goals& g,
                                  std::optional<double> level, const MatchNetwork* match) {
  std::vector<double> c;
  for (const NecPoint& point : points) {
    const double gain = point.GainDb;
    if (level) c.push_back(*level - gain);
    c.push_back(g.min_fb - (gain - point.RearDb));
    c.push_back(g.min_fr - (gain - point.RearMaxDb));
    if (g.match == MatchGoal::kSwr) {
      const std::optional<Complex> line =
          match != nullptr ? AtTheLine(point.Zin, *match, point.Freq) : std::optional(point.Zin);
      const std::optional<float> swr =
          line ? StandingWaveRatio(*line, g.Z0) : std::optional<float>();
      c.push_back((std::min(swr ? double{*swr} : 1e3, 1e3) - g.max_swr) * kSwrScale);
    } else {
      c.push_back((g.r_low - point.Zin.re) * kOhmScale);
      c.push_back((point.Zin.re - g.r_high) * kOhmScale);
      c.push_back((std::fabs(double{point.Zin.im}) - g.x_max) * kOhmScale);
    }
  }
  return c;
}

bool MeetsGoals(const BandFigures& f, const Goals& goals) {
  if (!f.ok) return false;
  for (double c : Shortfalls(f, goals)) {
    if (c > kFeasible) return false;
  }
  return true;
}

}  // namespace qyx
