// Printer pages: the design summary and the results report count every
// printer record they write, and a page holds 57 counted records.
#ifndef QYX_REPORT_PRINTER_PAGES_H_
#define QYX_REPORT_PRINTER_PAGES_H_

#include "records/units.h"

namespace qyx {

inline constexpr int kPageLines = 57;

// The record that starts a new printer page.
inline constexpr const char* kNewPageRecord = "(1H1)";

// Advances the printer line counter after a counted printer record and
// starts a new page (not counted) when it passes 57: the page breaks right
// after its 57th counted record.
IoStatus CountLine(int& LineCount, Units& units);

}  // namespace qyx

#endif  // QYX_REPORT_PRINTER_PAGES_H_
