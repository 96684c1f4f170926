// The text qyx-opt prints when it is done: the goals, the start and the
// result side by side in QYX's model and in nec2c, what moved, and how
// long it took.
#ifndef QYX_OPT_OPT_REPORT_H_
#define QYX_OPT_OPT_REPORT_H_

#include <optional>
#include <string>

#include "opt/optimise.h"

namespace qyx {

// One line: the figures as the progress line and the report show them.
std::string FiguresLine(const BandFigures& f);

// The whole report, lines ended by LF; lengths in `unit`, the design's own.
// With a `boom` the elements pass through, the report says its lengths are
// the design's, in free space, and where the cut lengths are.
// `written` false: the result could not be written to `output`, and the
// report says so where it would say it was.
std::string OptimiseReport(const OptimiseResult& r, const std::string& input,
                           const std::string& output, const LengthUnit& unit = Inches(),
                           const std::optional<BoomMount>& boom = std::nullopt,
                           bool written = true);

}  // namespace qyx

#endif  // QYX_OPT_OPT_REPORT_H_
