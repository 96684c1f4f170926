// The sweep as comma-separated values: one header row, then one row per
// sweep point of each design. Numbers are in the C locale at full float
// precision (the shortest decimal that reads back as the same float); a
// figure the model cannot give is the text "not defined". The design column
// holds the design file's path, quoted when it holds a comma, a quote or a
// line end. Rows end with LF.
#ifndef QYX_BATCH_CSV_REPORT_H_
#define QYX_BATCH_CSV_REPORT_H_

#include <string>
#include <vector>

#include "batch/design_analysis.h"
#include "batch/nec_check.h"

namespace qyx {

inline constexpr const char* kCsvHeader =
    "design,point,freq_mhz,gain_dbi,gain_dbd,fb_db,fr_db,beamwidth_e_deg,beamwidth_h_deg,"
    "feed_r_ohm,feed_x_ohm,swr,failed";

// Written where a figure is not defined: no phasing line for the feed
// impedance, no resistance for the SWR, a pattern that never reaches half
// power for a beamwidth, every figure but the gain and F/B of a failed
// point, and any figure a numerical fault left infinite or NaN.
inline constexpr const char* kNotDefined = "not defined";

// The header row, ended by LF.
std::string CsvHeaderRow();

// The 19 rows of an analysed design.
std::string CsvRows(const DesignAnalysis& analysis);

// The side-by-side check against nec2c (--check-nec): the columns of its
// table, differences QYX minus NEC.
inline constexpr const char* kNecCheckCsvHeader =
    "design,point,freq_mhz,qyx_gain_dbi,nec_gain_dbi,gain_diff_db,qyx_fb_db,nec_fb_db,"
    "fb_diff_db,qyx_feed_r_ohm,qyx_feed_x_ohm,nec_feed_r_ohm,nec_feed_x_ohm";
std::string NecCheckCsvHeaderRow();
std::string NecCheckCsvRows(const std::string& path, const std::vector<NecCheckRow>& rows);

// A field as it stands in a row.
std::string CsvField(const std::string& text);

}  // namespace qyx

#endif  // QYX_BATCH_CSV_REPORT_H_
