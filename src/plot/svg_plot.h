// The plots of one or more designs as a self-contained SVG picture (no
// scripts, no external files or fonts):
//
// - the E- and H-plane polar patterns, forward direction (increasing element
//   number) at the top with an arrow along the boom and angles clockwise
//   from it; the first, middle and last sweep points of one design, or the
//   middle point of each design of an overlay; beside each plot the peak
//   gain, F/B, worst rear ratio and -3 dB beamwidth of every trace;
// - over ground, a row more: the elevation pattern in the plane of the boom
//   on the upper half of a polar plot, the ground line along its diameter,
//   forward to the right, each trace's take-off angle marked; and the
//   pattern around the horizon at each trace's take-off angle, forward at
//   the top; under them the peak gain over ground, take-off angle,
//   elevation beamwidth, and F/B and F/R there;
// - the forward gain, and F/B with the worst rear ratio, each against
//   frequency on an axis scaled to its own range;
// - the SWR on the reference impedance against frequency with the 2:1 line,
//   and the feed resistance and reactance;
// - a Smith chart of the feed impedance across the band, normalised to the
//   reference impedance, with the SWR 2 circle and the SWR bandwidths.
//
// Polar levels are in dB relative to the strongest direction drawn in that
// plane (the forward direction of any working beam). The radius is linear
// in dB from kPolarFloorDb at the centre to 0 dB at the outer ring, or the
// ARRL log scale, on which every 2 dB down shrinks the radius to 0.89 of
// itself; rings at 0, -3, -10, -20 and -30 dB. The 180 angle steps give one
// side of the boom; the other side is its mirror image.
//
// Every label is measured (batch/text_measure.h) and set where it covers no
// other label and no curve. A failed point has no pattern and is named so;
// in the charts it leaves a gap. A design of which no point could be
// computed is drawn with its empty plots, and the picture says so.
#ifndef QYX_PLOT_SVG_PLOT_H_
#define QYX_PLOT_SVG_PLOT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/design_analysis.h"
#include "plot/plot_canvas.h"

namespace qyx {

inline constexpr int kSvgWidth = 1000;
inline constexpr double kPolarFloorDb = -40.0;
// ARRL log scale: the radius is kArrlRatio ** (-dB / 2); levels below
// kArrlFloorDb sit on its ring.
inline constexpr double kArrlRatio = 0.89;
inline constexpr double kArrlFloorDb = -60.0;

enum class PolarScale { kLinear, kArrl };
const char* PolarScaleName(PolarScale scale);  // "linear", "arrl"
std::optional<PolarScale> PolarScaleNamed(std::string_view name);

// The radius of a level (dB, at most 0) as a share of the outer ring's.
double PolarRadiusShare(double level_db, PolarScale scale);

// Designs in one picture: each drawn in its own colour and named in the
// legend by `name`.
inline constexpr int kMaxOverlaidDesigns = 6;
struct PlottedDesign {
  const DesignAnalysis* analysis = nullptr;  // with its levels kept
  std::string name;
};

struct PlotOptions {
  PolarScale scale = PolarScale::kLinear;
  float Z0 = 50.0f;  // ohms, the reference the SWR was computed on
};

// The picture and the layout it was drawn from.
struct SvgDrawing {
  std::string svg;
  int width = 0;
  int height = 0;
  std::vector<PlacedText> texts;
  std::vector<CurveSegment> curves;
  std::vector<std::string> colours;  // of each design's (one design: each point's) traces
};

// One design, or (at most kMaxOverlaidDesigns) several overlaid: qyx-batch
// --overlay, and qyx-opt's start beside its result. The analyses need their
// levels (AnalysisOptions::keep_levels).
SvgDrawing DrawPlots(std::span<const PlottedDesign> designs, const PlotOptions& options);

// True when no sweep point gave a figure (every one failed or came out
// infinite or NaN): the picture then holds the design and says so.
bool NothingComputed(const DesignAnalysis& analysis);

// One design's picture.
std::string SvgPlot(const DesignAnalysis& analysis, const PlotOptions& options = {});

}  // namespace qyx

#endif  // QYX_PLOT_SVG_PLOT_H_
