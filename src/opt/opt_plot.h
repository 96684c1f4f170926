// qyx-opt's picture: the start and the result, each as QYX's model sees it
// and as nec2c does, in one set of plots, so that the fast model's promise
// is never shown alone.
#ifndef QYX_OPT_OPT_PLOT_H_
#define QYX_OPT_OPT_PLOT_H_

#include <string>
#include <vector>

#include "analysis/design_analysis.h"
#include "nec/nec_output.h"
#include "opt/optimise.h"

namespace qyx {

// `qyx` with its figures replaced by nec2c's 19 `points` (gain, F/B, F/R,
// feed impedance and SWR on `Z0`). NEC's patterns are not kept, so the
// polar plots list its figures without a trace, and it has no beamwidth.
// Fewer points than the sweep's: `qyx` unchanged.
DesignAnalysis WithNecFigures(const DesignAnalysis& qyx, const std::vector<NecPoint>& points,
                              float Z0);

// The SVG of the start (read from `input`) and the result (from `output`,
// as written) in QYX's model and, where the run has them, in NEC: up to
// four traces named "start, QYX", "start, NEC", "result, QYX" and
// "result, NEC". Empty `error` on success.
std::string StartAndResultSvg(const std::string& input, const std::string& output,
                              const OptimiseResult& result, std::string* error);

}  // namespace qyx

#endif  // QYX_OPT_OPT_PLOT_H_
