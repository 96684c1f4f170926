// The cut sheet as one printable page in PDF: the beam drawn to a round
// scale along the boom (1:5, 1:10, ...; one scale for both directions,
// with a scale bar, so that a rule laid on the print reads true lengths),
// each element marked with its number and full length as cut, the boom's
// ends marked, and under the drawing the text sheet's lines, every figure
// as --cut-sheet prints it. The page is A4, and all it holds lies within
// the part of it a Letter sheet shares, so that it prints whole on either.
#ifndef QYX_PLOT_CUT_SHEET_PDF_H_
#define QYX_PLOT_CUT_SHEET_PDF_H_

#include <string>

#include "construction/cut_sheet.h"

namespace qyx {

struct CutSheetPage {
  std::string pdf;    // the file's bytes; empty when cairo could not make it
  std::string error;  // why not
  double scale = 0;   // the drawing's scale: 1 length on the page is `scale` of the beam
  double font_size = 0;  // points, the sheet's lines, smaller for a long sheet
};

// `sheet` must be ok(); `name` is the design file's.
CutSheetPage CutSheetPdf(const CutSheet& sheet, const YagiDesign& design,
                         const DesignDetails& details, const std::string& name);

}  // namespace qyx

#endif  // QYX_PLOT_CUT_SHEET_PDF_H_
