// The cut sheet as a page to print and take to the saw: the elements drawn
// to scale on the boom (one scale for both directions, each tube as thick
// as it is, but never thinner than a hairline), each marked with its
// number, its full length as cut and its place on the boom, and under the
// drawing the same figures as the text sheet gives them.
#ifndef QYX_PLOT_CUT_SHEET_SVG_H_
#define QYX_PLOT_CUT_SHEET_SVG_H_

#include <string>

#include "construction/cut_sheet.h"
#include "plot/plot_canvas.h"

namespace qyx {

struct CutSheetDrawing {
  std::string svg;
  PlotCanvas canvas;  // the layout, for checks of what was placed where
  double scale = 0;   // pixels per inch of the design
};

// `sheet` must be ok().
CutSheetDrawing DrawCutSheet(const CutSheet& sheet, const YagiDesign& design,
                             const DesignDetails& details, const std::string& name);

}  // namespace qyx

#endif  // QYX_PLOT_CUT_SHEET_SVG_H_
