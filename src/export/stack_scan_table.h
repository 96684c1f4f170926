// The stacking distance scan (analysis/stack_scan.h) for a person, as a
// table of the stack's gain against the spacing with the best spacings and
// the rule of thumb under it, and as CSV, one row per spacing and sweep
// point.
#ifndef QYX_EXPORT_STACK_SCAN_TABLE_H_
#define QYX_EXPORT_STACK_SCAN_TABLE_H_

#include <string>

#include "analysis/design_analysis.h"
#include "analysis/stack_scan.h"

namespace qyx {

std::string StackScanText(const DesignAnalysis& a, const StackScan& scan);

inline constexpr const char* kStackScanCsvHeader =
    "design,count,direction,spacing_wl,spacing,units,point,freq_mhz,stack_gain_db";
// The rows of one design, without the header.
std::string StackScanCsvRows(const DesignAnalysis& a, const StackScan& scan);

}  // namespace qyx

#endif  // QYX_EXPORT_STACK_SCAN_TABLE_H_
