// The sweep as comma-separated values: one header row, then one row per
// sweep point of each design. Numbers are in the C locale at full float
// precision (the shortest decimal that reads back as the same float); a
// figure the model cannot give is an empty cell, so that every cell of a
// number column reads as a number or as missing. The design column holds
// the design file's path, its control characters escaped (\xHH), quoted
// when it holds a comma or a quote. Rows end with LF.
#ifndef QYX_EXPORT_CSV_REPORT_H_
#define QYX_EXPORT_CSV_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "analysis/design_analysis.h"
#include "model/analysis_model.h"
#include "nec/nec_check.h"

namespace qyx {

inline constexpr const char* kCsvHeader =
    "design,point,freq_mhz,gain_dbi,gain_dbd,fb_db,fr_db,beamwidth_e_deg,beamwidth_h_deg,"
    "feed_r_ohm,feed_x_ohm,swr,failed";

// Written where a figure is not defined: no phasing line for the feed
// impedance, no resistance for the SWR, a pattern that never reaches half
// power for a beamwidth, every figure but the gain and F/B of a failed
// point, and any figure a numerical fault left infinite or NaN.
inline constexpr const char* kNotDefined = "";

// The column a CSV gains when a design of it may be swept in the calibrated
// model: each row's model, "specified" or "calibrated to NEC-2".
inline constexpr const char* kCsvModelColumn = ",qyx_model";

// The columns a CSV gains when a design of it stands over ground or in a
// stack: each point's figures there (analysis/design_analysis.h,
// GroundPointFigures), empty for a design in free space alone.
inline constexpr const char* kCsvGroundColumns =
    ",peak_gain_dbi,takeoff_deg,elevation_bw_deg,ground_fb_db,ground_fr_db,ground_feed_r_ohm,"
    "ground_feed_x_ohm,ground_swr,stack_gain_db";

// The columns a CSV gains when a design of it has a line to the shack: the
// cable and its length in metres, the matched loss, the loss its SWR adds
// and the total, the impedance at the shack end and the SWR there on the
// cable's impedance. A design without a line has them empty.
inline constexpr const char* kCsvLineColumns =
    ",feedline,feedline_length_m,line_loss_db,line_added_loss_db,line_total_loss_db,shack_r_ohm,"
    "shack_x_ohm,shack_swr";

// The header row, ended by LF; with the model, the ground and the line
// columns when asked for, in that order.
std::string CsvHeaderRow(bool with_model = false, bool with_ground = false,
                         bool with_line = false);

// The 19 rows of an analysed design, with the model, the ground and the
// line columns when asked for.
std::string CsvRows(const DesignAnalysis& analysis, bool with_model = false,
                    bool with_ground = false, bool with_line = false);

// The side-by-side check against nec2c (--check-nec): the columns of its
// table, differences QYX minus NEC, then the deck's model and whether it
// drives element 2 as the program does (1, or 0 with TransZo 0 or less:
// the rows then compare two different antennas).
inline constexpr const char* kNecCheckCsvHeader =
    "design,point,freq_mhz,qyx_gain_dbi,nec_gain_dbi,gain_diff_db,qyx_fb_db,nec_fb_db,"
    "fb_diff_db,qyx_feed_r_ohm,qyx_feed_x_ohm,nec_feed_r_ohm,nec_feed_x_ohm,nec_model,"
    "same_drive";
std::string NecCheckCsvHeaderRow(bool with_model = false);
// `model` given: the model column holds it.
std::string NecCheckCsvRows(const std::string& path, const NecCheck& check,
                            std::optional<AnalysisModel> model = std::nullopt);

// A field as it stands in a row.
std::string CsvField(const std::string& text);

}  // namespace qyx

#endif  // QYX_EXPORT_CSV_REPORT_H_
