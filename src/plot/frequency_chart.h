// A chart of figures against frequency in a cell of a plot picture: the
// title, a legend line, the plot area with its grid, tick labels chosen so
// that they never touch, and the curves, each broken where a point has no
// figure. The value axis is scaled to the figures' own range.
#ifndef QYX_PLOT_FREQUENCY_CHART_H_
#define QYX_PLOT_FREQUENCY_CHART_H_

#include <optional>
#include <string>
#include <vector>

#include "plot/plot_canvas.h"

namespace qyx {

struct ChartSeries {
  Stroke stroke;
  std::vector<std::optional<PlotPoint>> points;  // x in MHz, y the figure; empty: a gap
};

struct LegendEntry {
  Stroke stroke;
  std::string text;
};

// A horizontal line at `value` named at the plot's right edge ("2:1").
struct ReferenceLine {
  double value = 0;
  std::string label;
};

struct FrequencyChart {
  std::string title;
  std::vector<LegendEntry> legend;
  std::vector<ChartSeries> series;
  std::optional<ReferenceLine> reference;
  double least_span = 0;              // the value axis spans at least this
  std::optional<double> lowest;       // the axis starts here (SWR: 1)
  // The axis ends no higher while most points lie below it; the others
  // leave the plot, and the legend says so.
  std::optional<double> highest_top;
  // MHz: the range of the frequency axis; not finite: no frequency axis.
  double freq_lo = 0;
  double freq_hi = 0;
  std::string empty_note;  // shown when no series has a point
};

// Tick positions: 1, 2 or 5 times a power of ten.
struct Axis {
  double lo = 0;
  double hi = 1;
  double step = 1;
  int decimals = 0;
};
// An axis over lo..hi with about `ticks` steps, widened to whole steps when
// `pad` is set.
Axis NiceAxis(double lo, double hi, int ticks, bool pad);

inline constexpr double kChartCellHeight = 236;

// Draws the chart in the cell whose top-left corner is (left, top) and
// width is `width`; `id` names its clip path.
void DrawFrequencyChart(PlotCanvas& canvas, double left, double top, double width,
                        const FrequencyChart& chart, const std::string& id);

}  // namespace qyx

#endif  // QYX_PLOT_FREQUENCY_CHART_H_
