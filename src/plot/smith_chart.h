// The feed impedance across the band on a Smith chart: the reflection
// coefficient G = (z - 1) / (z + 1) of the impedance normalised to the
// reference, z = Zfeed / Z0, drawn in the unit circle with its real part to
// the right and its imaginary part upwards (inductive reactance in the upper
// half). The grid holds the circles of constant resistance and the arcs of
// constant reactance at 0.2, 0.5, 1, 2 and 5, and the SWR 2 circle,
// |G| = 1/3. Each trace runs from the first sweep point (a dot) to the last
// (a square).
#ifndef QYX_PLOT_SMITH_CHART_H_
#define QYX_PLOT_SMITH_CHART_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plot/plot_canvas.h"
#include "model/model.h"

namespace qyx {

struct SmithTrace {
  Stroke stroke;
  std::vector<std::optional<Complex>> gamma;  // per sweep point; empty: a gap
};

// The SWR circle drawn on the chart.
inline constexpr double kSmithSwrCircle = 2.0;

// The chart centred on `centre` with the unit circle of `radius` pixels;
// `id` names its clip path.
void DrawSmithChart(PlotCanvas& canvas, PlotPoint centre, double radius,
                    std::span<const SmithTrace> traces, const std::string& id);

}  // namespace qyx

#endif  // QYX_PLOT_SMITH_CHART_H_
