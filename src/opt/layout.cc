/*
 * Translates between a design and the vector of tube lengths and spacings that a search moves.
 * MakeLayout checks the options and sets the variables with their bounds; it must succeed first,
 * because the other functions match x to layout.vars by index. PointOf reads a design into such a
 * vector, OnGrid rounds the vector to the build step, and DesignAt makes a design of it. The
 * excess functions measure, in inches, how far a point breaks the rules that bounds on single
 * variables cannot express: the boom length and the order of the elements.
 */
#include "opt/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/band_values.h"
#include "records/format.h"

namespace qyx {
namespace {

// The largest value the design file's F7.3 fields hold.
constexpr double kFieldMax = 999.999;
// The shortest outer tube, as a fraction of its start length.
constexpr double kShortestTube = 0.25;
// The widest parasitic spacing, in wavelengths (or 1.5 times the start's).
constexpr double kWidestSpacingWl = 0.5;
// Absorbs rounding in the division: 0.3 / 0.1 comes out just below 3 in double, and a plain floor
// would lose a whole step.
constexpr double kGridSlack = 1e-9;

// Lower bounds are rounded up and upper bounds down, so both are grid points within the allowed
// range.
double Up(double v, double step) { return std::ceil(v / step - kGridSlack) * step; }
double Down(double v, double step) { return std::floor(v / step + kGridSlack) * step; }

bool Frozen(const GeometryOptions& o, int element) {
  return std::find(o.frozen.begin(), o.frozen.end(), element) != o.frozen.end();
}

}  // namespace

double CentreWaveLen(const YagiDesign& design) {
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  return band.WaveLen;
}

std::string MakeLayout(const YagiDesign& start, const GeometryOptions& o, Layout& layout) {
  const int n = start.Numel;
  // Written as a negated comparison so that a NaN is refused too; the range checks below do the
  // same.
  if (!(o.step >= 0.001) || !std::isfinite(o.step) || o.step > 10.0) {
    return "the build step must lie between 0.001 and 10 inches";
  }
  if (!(o.length_range >= 0.0 && o.length_range <= 0.5)) {
    return "the length range must lie between 0 and 0.5 of the half element";
  }
  if (!(o.min_spacing_wl >= 0.0 && o.min_spacing_wl < kWidestSpacingWl)) {
    return "the minimum spacing must lie between 0 and 0.5 wavelength";
  }
  if (!(o.driven_range >= 0.0 && o.driven_range < 1.0)) {
    return "the driven pair's range must lie between 0 and 1 (a fraction of its spacing)";
  }
  for (int e : o.frozen) {
    if (e < 1 || e > n) {
      return "element " + std::to_string(e) + " cannot be frozen: the design has elements 1 to " +
             std::to_string(n);
    }
  }
  // From here on the layout is overwritten, and the later errors leave it partly filled: use it
  // only when the returned message is empty.
  layout = Layout{};
  layout.start = start;
  layout.step = o.step;
  layout.unit = o.unit;
  layout.boom = o.boom;
  layout.keep_order = o.keep_order;
  layout.taper_directors = o.taper_directors;
  const double step = o.step;
  const double wl = CentreWaveLen(start);

  for (int i = 1; i <= n; ++i) {
    if (Frozen(o, i) || o.length_range == 0.0) continue;
    const int m = start.MaxSeg(i);
    double half = 0;
    for (int j = 1; j <= m; ++j) half += start.SegLen(i, j);
    const double outer = start.SegLen(i, m);
    // Only the outermost tube moves, but its range is a share of the whole half element. With a
    // half of 200, an outer tube of 50 and a range of 0.05 it may go from 40 to 60; with 0.2 the
    // quarter-length floor of 12.5 replaces 10.
    const double lo = Up(std::max(outer - o.length_range * half, kShortestTube * outer), step);
    const double hi = Down(std::min(outer + o.length_range * half, kFieldMax), step);
    if (hi > lo) layout.vars.push_back({Variable::Kind::kOuterTube, i, lo, hi});
  }

  // Indexed by element number as ElSpace is, so entry 0 is unused.
  layout.spacing_lo.assign(n, 0.0);
  layout.spacing_hi.assign(n, 0.0);
  double boom = 0;
  for (int i = 1; i < n; ++i) {
    const double s = start.ElSpace(i);
    boom += s;
    double lo, hi;
    if (i == 2 && start.Feed.kind == FeedKind::kPhased) {  // the driven pair and its line
      lo = s * (1.0 - o.driven_range);
      hi = s * (1.0 + o.driven_range);
    } else {
      lo = o.min_spacing_wl * wl;
      hi = std::max(kWidestSpacingWl * wl, 1.5 * s);
    }
    // At least one step, so that a minimum spacing of 0 cannot put two elements in the same place.
    lo = Up(std::max(lo, step), step);
    hi = Down(std::min(hi, kFieldMax), step);
    // A range with no grid point in it collapses. With a step of 1, 10.3 to 10.5 rounds to 11 and
    // 10, so both become 11 and the spacing gets no variable below.
    if (hi < lo) hi = lo;
    layout.spacing_lo[i] = lo;
    layout.spacing_hi[i] = hi;
  }
  if (o.boom == BoomRule::kKeep) {
    layout.boom_in = boom;
    // With the boom kept, the last spacing is whatever the others leave, so it is computed in
    // DesignAt and is not a variable.
    layout.derived_spacing = n - 1;
  } else if (o.boom == BoomRule::kMax) {
    if (!(o.boom_max_ft > 0) || !std::isfinite(o.boom_max_ft)) {
      return "the longest boom must be above 0 feet";
    }
    layout.boom_in = o.boom_max_ft * 12.0;
    // Refuses a limit that even the smallest spacings together exceed, before a search starts.
    double shortest = 0;
    for (int i = 1; i < n; ++i) shortest += layout.spacing_lo[i];
    if (shortest > layout.boom_in) {
      return "a boom of at most " + std::to_string(o.boom_max_ft) +
             " feet cannot hold the elements at their minimum spacings (" +
             std::to_string(shortest / 12.0) + " feet)";
    }
  }
  for (int i = 1; i < n; ++i) {
    if (i == layout.derived_spacing) continue;
    if (layout.spacing_hi[i] > layout.spacing_lo[i]) {
      layout.vars.push_back(
          {Variable::Kind::kSpacing, i, layout.spacing_lo[i], layout.spacing_hi[i]});
    }
  }
  if (layout.vars.empty()) return "nothing is left to move: every length and spacing is fixed";
  return {};
}

std::vector<double> PointOf(const Layout& layout, const YagiDesign& design) {
  std::vector<double> x;
  for (const Variable& v : layout.vars) {
    const double value = v.kind == Variable::Kind::kOuterTube
                             ? design.SegLen(v.element, design.MaxSeg(v.element))
                             : design.ElSpace(v.element);
    // The design may lie outside the bounds, for instance with a spacing under the minimum; the
    // point then starts at the nearest bound, and DesignAt will not give that design back exactly.
    x.push_back(std::clamp(value, v.lo, v.hi));
  }
  return x;
}

// Goes through the F7.3 text and back, so the value in memory is the one a reader of the file
// gets: 12.3456 becomes 12.346. If the text cannot be read, the value is kept unrounded.
float FileValue(double value) {
  const std::string text = FormatReal(static_cast<float>(value), 7, 3);
  float stored = 0;
  const ReadItem item(stored);
  const IoStatus s = ConvertFields(CompiledFormat("(F7.3)"), text, std::span(&item, 1));
  return s.ok() ? stored : static_cast<float>(value);
}

float FileValue(double inches, const LengthUnit& unit) {
  if (unit.per_inch == 1.0) return FileValue(inches);
  // Rounds to three decimals in the design's own unit: at 25.4 per inch, 10.00001 inches is
  // 254.000254, which becomes 254.000 and then 10 inches again.
  return InchesFrom(std::round(inches * unit.per_inch * 1000.0) / 1000.0, unit);
}

// Whatever is not a variable keeps the start's value. layout.unit is dereferenced here and must
// not be null.
YagiDesign DesignAt(const Layout& layout, const std::vector<double>& x) {
  YagiDesign d = layout.start;
  double others = 0;
  for (std::size_t k = 0; k < layout.vars.size(); ++k) {
    const Variable& v = layout.vars[k];
    if (v.kind == Variable::Kind::kOuterTube) {
      d.SegLen(v.element, d.MaxSeg(v.element)) = FileValue(x[k], *layout.unit);
    } else {
      d.ElSpace(v.element) = FileValue(x[k], *layout.unit);
    }
  }
  // This comes after the loop because it needs the other spacings as already rounded: a boom of
  // 240 with 60 and 100 taken leaves 80.
  if (layout.derived_spacing != 0) {
    for (int i = 1; i < d.Numel; ++i) {
      if (i != layout.derived_spacing) others += d.ElSpace(i);
    }
    // Never below a step: the geometry constraint keeps it within its bounds.
    d.ElSpace(layout.derived_spacing) =
        FileValue(std::max(layout.boom_in - others, layout.step), *layout.unit);
  }
  return d;
}

namespace {

double HalfLength(const YagiDesign& d, int i) {
  double half = 0;
  for (int j = 1; j <= d.MaxSeg(i); ++j) half += d.SegLen(i, j);
  return half;
}

// The first and last driven element.
std::pair<int, int> DrivenElements(const YagiDesign& d) {
  // A single feed gives the same element twice; a phased pair is elements 2 and 3, which leaves
  // element 1 as the reflector.
  const bool single = d.Feed.kind == FeedKind::kSingle;
  return {single ? d.Feed.DrivenEl : 2, single ? d.Feed.DrivenEl : 3};
}

// How far (inches) a director is longer than the longest driven element,
// or a reflector shorter than the shortest, summed. (Of a phased pair one
// element may well be shorter than the directors.)
double OrderExcess(const YagiDesign& d) {
  const auto [first, last] = DrivenElements(d);
  double shortest = HalfLength(d, first), longest = shortest;
  for (int i = first; i <= last; ++i) {
    shortest = std::min(shortest, HalfLength(d, i));
    longest = std::max(longest, HalfLength(d, i));
  }
  double excess = 0;
  // With a driven pair of 100 and 104, a reflector of 98 adds 2 and a director of 105 adds 1, so
  // the excess is 3.
  for (int i = 1; i < first; ++i) excess += std::max(0.0, shortest - HalfLength(d, i));
  for (int i = last + 1; i <= d.Numel; ++i) excess += std::max(0.0, HalfLength(d, i) - longest);
  return excess;
}

// How far (inches) each director is longer than the one before it, going
// away from the driven element, summed.
double TaperExcess(const YagiDesign& d) {
  const int last = DrivenElements(d).second;
  double excess = 0;
  // Starts at the second director, as the first has no director before it to be compared with.
  for (int i = last + 2; i <= d.Numel; ++i) {
    excess += std::max(0.0, HalfLength(d, i) - HalfLength(d, i - 1));
  }
  return excess;
}

}  // namespace

double GeometryExcess(const Layout& layout, const std::vector<double>& x) {
  return SpacingExcess(layout, x) + ElementOrderExcess(layout, x);
}

double ElementOrderExcess(const Layout& layout, const std::vector<double>& x) {
  if (!layout.keep_order && !layout.taper_directors) return 0.0;
  // Measured on the design with its rounded lengths, while SpacingExcess works on the unrounded x.
  const YagiDesign d = DesignAt(layout, x);
  return (layout.keep_order ? OrderExcess(d) : 0.0) +
         (layout.taper_directors ? TaperExcess(d) : 0.0);
}

double SpacingExcess(const Layout& layout, const std::vector<double>& x) {
  double others = 0;
  double boom = 0;
  for (int i = 1; i < layout.start.Numel; ++i) boom += layout.start.ElSpace(i);
  for (std::size_t k = 0; k < layout.vars.size(); ++k) {
    const Variable& v = layout.vars[k];
    if (v.kind != Variable::Kind::kSpacing) continue;
    // Swaps the start's spacing for the moved one in the total: a boom of 140 whose spacing goes
    // from 80 to 90 becomes 150.
    boom += x[k] - layout.start.ElSpace(v.element);
    others += x[k];
  }
  if (layout.derived_spacing != 0) {
    double fixed = 0;
    for (int i = 1; i < layout.start.Numel; ++i) {
      if (i == layout.derived_spacing) continue;
      bool moves = false;
      for (const Variable& v : layout.vars) {
        moves |= v.kind == Variable::Kind::kSpacing && v.element == i;
      }
      // A spacing without a variable still takes up boom, at the start's value.
      if (!moves) fixed += layout.start.ElSpace(i);
    }
    const double last = layout.boom_in - others - fixed;
    const int i = layout.derived_spacing;
    // Tests the raw remainder, which may be negative, because DesignAt raises it to one step and
    // would hide the miss. A remainder of 40 against a lower bound of 45 gives 5.
    return std::max({0.0, layout.spacing_lo[i] - last, last - layout.spacing_hi[i]});
  }
  // Only length beyond the limit counts; a shorter boom costs nothing.
  if (layout.boom == BoomRule::kMax) return std::max(0.0, boom - layout.boom_in);
  return 0.0;
}

std::vector<double> OnGrid(const Layout& layout, const std::vector<double>& x) {
  std::vector<double> g(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Variable& v = layout.vars[k];
    // Clamping after rounding keeps the value on the grid, since MakeLayout put the bounds there.
    // x needs one entry per variable, in the order of layout.vars.
    g[k] = std::clamp(std::round(x[k] / layout.step) * layout.step, v.lo, v.hi);
  }
  return g;
}

}  // namespace qyx
