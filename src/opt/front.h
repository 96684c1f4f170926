// The trade-off between gain and front-to-back ratio: a series of "best
// gain with worst F/B >= X" runs for rising X, each started from the last
// run's answer within the bounds of the first start, and the series as CSV
// and as an SVG chart.
#ifndef QYX_OPT_FRONT_H_
#define QYX_OPT_FRONT_H_

#include <string>
#include <vector>

#include "opt/optimise.h"

namespace qyx {

struct FrontPoint {
  double fb_goal = 0;  // dB
  OptimiseResult result;
};

// One run per F/B goal, in the order given; `options.goals.min_fb` is
// replaced by each goal. Stops early (keeping the points done) when a run
// is interrupted or fails.
std::vector<FrontPoint> GainFbFront(const YagiDesign& start, const OptimiseOptions& options,
                                    const std::vector<double>& fb_goals);

// One header row and one row per point: the goal, whether it was met, QYX's
// and NEC's band-minimum gain, worst F/B, worst F/R and worst SWR, and the
// design file of the point (`design_files`, one per point).
std::string FrontCsv(const std::vector<FrontPoint>& points,
                     const std::vector<std::string>& design_files);

// The band-minimum gain against the worst F/B of every point, QYX's and
// (where checked) NEC's, each point labelled with its goal.
std::string FrontSvg(const std::vector<FrontPoint>& points, const std::string& title);

}  // namespace qyx

#endif  // QYX_OPT_FRONT_H_
