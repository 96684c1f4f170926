/*
 * Keeps the printer's page position and breaks the page when it is full.
 */
#include "report/printer_pages.h"

namespace qyx {

IoStatus CountLine(int& LineCount, Units& units) {
  LineCount = LineCount + 1;
  if (LineCount > kPageLines) {
    QYX_RETURN_IF_ERROR(units.Write(kPrinterUnit, kNewPageRecord));
    // The count is the next record's place on the page, so 58 becomes 1, not 0.
    LineCount = 1;
  }
  return {};
}

}  // namespace qyx
