// One design's plot as a self-contained SVG picture (no scripts, no external
// files or fonts): the E- and H-plane polar patterns at the first, middle
// and last sweep points, and the forward gain and F/B against frequency.
//
// The polar plots put the forward direction (increasing element number) at
// the top, marked by an arrow along the boom, with angles clockwise from it;
// the levels are in dB relative to the strongest direction drawn in that
// plane (the forward direction of any working beam), linear in dB from
// kPolarFloorDb at the centre to 0 dB at the outer ring, with rings at 0,
// -3, -10, -20 and -30 dB. The 180 angle steps give one side of the boom;
// the other side is its mirror image. A failed point has no pattern and is
// named so in the legend; in the chart it leaves a gap.
#ifndef QYX_BATCH_SVG_PLOT_H_
#define QYX_BATCH_SVG_PLOT_H_

#include <string>

#include "batch/design_analysis.h"

namespace qyx {

inline constexpr int kSvgWidth = 960;
inline constexpr int kSvgHeight = 860;
inline constexpr double kPolarFloorDb = -40.0;

// Needs the analysis with its levels kept (AnalysisOptions::keep_levels).
std::string SvgPlot(const DesignAnalysis& analysis);

}  // namespace qyx

#endif  // QYX_BATCH_SVG_PLOT_H_
