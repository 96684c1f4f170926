/*
 * Draws one chart into a cell of the canvas: title and legend, the axes with grid and labels, the
 * reference line, and last the curves. The figures are scanned first, because both axis ranges
 * must be settled before py and px can turn values into pixels. NiceAxis chooses the step of
 * either axis and Ticks lists the positions that follow from it. The texts, curves and markers
 * stay recorded in the canvas, where Free takes account of them.
 */
#include "plot/frequency_chart.h"

#include <algorithm>
#include <cmath>

#include "io/float_text.h"

namespace qyx {
namespace {

// Layout within the cell, pixels.
constexpr double kInset = 10;
constexpr double kTitleBaseline = 16;
constexpr double kLegendBaseline = 36;
constexpr double kPlotTop = 50;
constexpr double kPlotHeight = 136;
constexpr double kPlotLeft = 64;   // room for the value labels
constexpr double kPlotRight = 40;  // room for the reference line's name
constexpr double kTickLength = 4;
constexpr double kTickLabelGap = 6;
constexpr double kFreqLabelBaseline = 20;  // below the plot, clear of the lowest value label
constexpr double kAxisTitleBaseline = 38;
constexpr double kLegendSample = 28;
constexpr double kLegendGap = 16;
constexpr double kMarkerRadius = 2.2;
constexpr int kValueTicks = 5;
constexpr int kMostFreqTicks = 7;
constexpr double kLeastTickGap = 10;  // between two frequency labels
constexpr double kEdgeRoom = 0.04;    // share of the value axis kept free at either end

const TextStyle kTitleStyle{14, Anchor::kStart, true};
const TextStyle kLegendStyle{12, Anchor::kStart};
const TextStyle kTickStyleEnd{11, Anchor::kEnd};
const TextStyle kTickStyleMiddle{11, Anchor::kMiddle};
const TextStyle kTickStyleStart{11, Anchor::kStart};
const TextStyle kAxisStyle{12, Anchor::kMiddle};
const TextStyle kNoteStyle{13, Anchor::kMiddle, false, "#a02020"};
const Stroke kGrid{"#e0e0e0", 0.8};
const Stroke kFrame{"#404040", 1.2};

// Ticks from the first multiple of the step at or above axis.lo.
std::vector<double> Ticks(const Axis& axis) {
  std::vector<double> ticks;
  // The tolerances allow for rounding: 1e-9 keeps a first tick whose quotient came out a hair
  // above a whole number, 1e-6 of a step keeps the last one when repeated adding overshoots
  // axis.hi.
  for (double v = std::ceil(axis.lo / axis.step - 1e-9) * axis.step; v <= axis.hi + axis.step * 1e-6;
       v += axis.step) {
    // A sum that misses zero by rounding is made exactly 0 before it is labelled.
    ticks.push_back(std::fabs(v) < axis.step * 1e-9 ? 0.0 : v);
  }
  return ticks;
}

}  // namespace

Axis NiceAxis(double lo, double hi, int ticks, bool pad) {
  if (!(hi > lo)) {
    // One value: a range a hundredth of it to either side, so that a band of
    // no width at 0.001 MHz is not drawn from -0.5 to 0.5.
    const double half = lo != 0 ? std::fabs(lo) * 0.01 : 0.5;
    lo -= half;
    hi += half;
  }
  // The step is the raw one rounded up to 1, 2, 5 or 10 times a power of ten. For 0..37 and 5
  // ticks raw is 7.4 and magnitude 1; 1, 2 and 5 fall short, so the step is 10 and a padded axis
  // runs 0..40.
  const double raw = (hi - lo) / std::max(ticks, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * magnitude;
    if (step >= raw * (1 - 1e-9)) break;
  }
  Axis axis;
  axis.step = step;
  // Without the tolerances, rounding error could push a bound that already lies on a multiple out
  // by a whole step.
  axis.lo = pad ? std::floor(lo / step + 1e-9) * step : lo;
  axis.hi = pad ? std::ceil(hi / step - 1e-9) * step : hi;
  // Just the decimals the step needs: 0.05 has a logarithm of about -1.3, floored to -2, hence 2;
  // a step of 1 or more gives 0.
  axis.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return axis;
}

void DrawFrequencyChart(PlotCanvas& canvas, double left, double top, double width,
                        const FrequencyChart& chart, const std::string& id) {
  const Box plot{left + kPlotLeft, top + kPlotTop, left + width - kPlotRight,
                 top + kPlotTop + kPlotHeight};
  canvas.Text(left + kInset, top + kTitleBaseline, chart.title, kTitleStyle);
  double lx = left + kInset;
  for (const LegendEntry& entry : chart.legend) {
    const double y = top + kLegendBaseline;
    Stroke sample = entry.stroke;
    sample.width = std::max(sample.width, 2.5);
    canvas.Line({lx, y - 4}, {lx + kLegendSample, y - 4}, sample);
    const Box box = canvas.Text(lx + kLegendSample + 6, y, entry.text, kLegendStyle);
    // The next entry starts where the measured text ended; after the loop lx is also the place for
    // the note on clipped points.
    lx = box.x1 + kLegendGap;
  }

  // The value axis over the figures, the reference line and the bounds.
  bool any = false;
  double vlo = HUGE_VAL;
  double vhi = -HUGE_VAL;
  std::size_t count = 0;
  std::size_t above_top = 0;
  for (const ChartSeries& s : chart.series) {
    for (const auto& p : s.points) {
      if (!p) continue;
      any = true;
      vlo = std::min(vlo, p->y);
      vhi = std::max(vhi, p->y);
      ++count;
      above_top += chart.highest_top && p->y > *chart.highest_top;
    }
  }
  // The top is cut when some points lie above it but no more than half: 3 of 10 are clipped, while
  // 6 of 10 keep the full range.
  const bool clipped = above_top > 0 && 2 * above_top <= count;
  if (clipped) {
    canvas.Text(lx, top + kLegendBaseline, "above " + FixedText(*chart.highest_top, 0) + " off the chart",
                kLegendStyle);
  }
  if (!any) vlo = 0, vhi = 1;
  if (chart.reference) {
    vlo = std::min(vlo, chart.reference->value);
    vhi = std::max(vhi, chart.reference->value);
  }
  // The fixed bounds come after the reference line and override it, so a reference outside them
  // does not widen the axis.
  if (chart.lowest) vlo = *chart.lowest;
  if (clipped) vhi = *chart.highest_top;
  // A narrow range is widened about its middle, then moved up if that took it below the lowest
  // value. With lowest 1, least_span 1 and figures up to 1.2, the range 0.6..1.6 becomes 1..2.
  if (vhi - vlo < chart.least_span) {
    const double middle = (vhi + vlo) / 2;
    vlo = middle - chart.least_span / 2;
    vhi = middle + chart.least_span / 2;
    if (chart.lowest && vlo < *chart.lowest) vlo = *chart.lowest, vhi = vlo + chart.least_span;
  }
  Axis y = NiceAxis(vlo, vhi, kValueTicks, true);
  // A curve on the frame's edge is hard to see: a step more of room there.
  const double edge = kEdgeRoom * (y.hi - y.lo);
  // On an axis of 0..40 the edge is 1.6: a highest figure of 39 leaves 1, so y.hi grows to 50. The
  // top stays put once the range reaches highest_top.
  if (any && vlo - y.lo < edge) y.lo -= y.step;
  if (any && y.hi - vhi < edge && !(chart.highest_top && vhi >= *chart.highest_top)) y.hi += y.step;
  // Takes back what padding and the added step put below the bound. The axis may then start
  // between two multiples, and Ticks begins at the next one.
  if (chart.lowest) y.lo = std::max(y.lo, *chart.lowest);
  // SVG counts y downwards, so the lowest value lies on plot.y1.
  auto py = [&](double v) { return plot.y1 - (v - y.lo) / (y.hi - y.lo) * (plot.y1 - plot.y0); };

  // The frequency axis, with as many ticks as leave room between labels.
  const bool have_freq = std::isfinite(chart.freq_lo) && std::isfinite(chart.freq_hi);
  Axis x;
  if (have_freq) {
    const double flo = std::min(chart.freq_lo, chart.freq_hi);
    const double fhi = std::max(chart.freq_lo, chart.freq_hi);
    // Label width depends on the step's decimals, so the labels are measured afresh for each count
    // of ticks. Fewer than two ticks cannot collide; if nothing fits, the axis for one tick
    // stands.
    for (int ticks = kMostFreqTicks; ticks >= 1; --ticks) {
      x = NiceAxis(flo, fhi, ticks, false);
      const std::vector<double> at = Ticks(x);
      double widest = 0;
      for (const double f : at) {
        const Box b = canvas.TextBox(0, 0, FixedText(f, x.decimals), kTickStyleMiddle);
        widest = std::max(widest, b.x1 - b.x0);
      }
      const double spacing = x.step / (x.hi - x.lo) * (plot.x1 - plot.x0);
      if (at.size() < 2 || spacing >= widest + kLeastTickGap) break;
    }
  }
  // Meaningful only with have_freq; otherwise x still has its default range of 0..1, so the uses
  // below are guarded.
  auto px = [&](double f) { return plot.x0 + (f - x.lo) / (x.hi - x.lo) * (plot.x1 - plot.x0); };

  for (const double v : Ticks(y)) {
    canvas.Line({plot.x0, py(v)}, {plot.x1, py(v)}, kGrid);
    canvas.Text(plot.x0 - kTickLabelGap, py(v) + 4, FixedText(v, y.decimals), kTickStyleEnd);
  }
  if (have_freq) {
    for (const double f : Ticks(x)) {
      canvas.Line({px(f), plot.y1}, {px(f), plot.y1 + kTickLength}, kFrame);
      canvas.Text(px(f), plot.y1 + kFreqLabelBaseline, FixedText(f, x.decimals), kTickStyleMiddle);
    }
  }
  canvas.Line({plot.x0, plot.y1}, {plot.x1, plot.y1}, kFrame);
  canvas.Line({plot.x0, plot.y0}, {plot.x0, plot.y1}, kFrame);
  canvas.Text((plot.x0 + plot.x1) / 2, plot.y1 + kAxisTitleBaseline,
              have_freq ? "Frequency (MHz)" : "Frequency (MHz): the band edges are not numbers",
              kAxisStyle);

  if (chart.reference) {
    const double yr = py(chart.reference->value);
    canvas.Line({plot.x0, yr}, {plot.x1, yr}, Stroke{"#707070", 1.2, "6 3"});
    canvas.Text(plot.x1 + 4, yr + 4, chart.reference->label, kTickStyleStart);
  }

  // The extra pixel leaves room for the stroke of a curve that runs along the frame.
  const Clip clip = canvas.ClipRect(id, plot.Grown(1));
  if (have_freq) {
    for (const ChartSeries& s : chart.series) {
      // A gap ends the run: points 1, 2, gap, 4, 5 make two polylines. A lone point between gaps
      // makes no line but still gets its marker.
      std::vector<PlotPoint> run;
      auto flush = [&] {
        canvas.Polyline(run, s.stroke, true, &clip);
        run.clear();
      };
      for (const auto& p : s.points) {
        if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) {
          flush();
          continue;
        }
        const PlotPoint at{px(p->x), py(p->y)};
        run.push_back(at);
        // Points beyond the plot stay in the run, so the curve leaves the frame in its true
        // direction. The marker has no clip and must be held back here.
        if (at.y >= plot.y0 && at.y <= plot.y1) {
          canvas.Circle(at, kMarkerRadius, Stroke{"none", 0}, s.stroke.colour);
          canvas.Obstacle(Box{at.x, at.y, at.x, at.y}.Grown(kMarkerRadius));
        }
      }
      flush();
    }
  }
  if (!any && !chart.empty_note.empty()) {
    canvas.Text((plot.x0 + plot.x1) / 2, (plot.y0 + plot.y1) / 2 + 4, chart.empty_note, kNoteStyle);
  }
}

}  // namespace qyx
