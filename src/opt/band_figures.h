// The four figures a beam is judged by across its whole band, from QYX's
// own 19-point sweep or from nec2c's: the forward gain (band minimum and
// mean), the worst front-to-back ratio, the worst rear ratio (F/R: the
// front over the strongest rear direction) and the worst SWR, with the range
// of the feed impedance for a match goal that leaves the match to a hairpin
// or beta match.
#ifndef QYX_OPT_BAND_FIGURES_H_
#define QYX_OPT_BAND_FIGURES_H_

#include <vector>

#include "array/sweep_point.h"
#include "design/design_details.h"
#include "nec/nec_output.h"
#include "model/analysis_model.h"
#include "model/model.h"
#include "model/surroundings.h"

namespace qyx {

struct BandFigures {
  bool ok = false;     // every point solved with a defined feed impedance
  double min_gain = 0;  // dBi
  double mean_gain = 0;
  double worst_fb = 0;  // dB
  double worst_fr = 0;  // dB
  double worst_swr = 0;  // on Z0
  double r_min = 0;      // ohms, feed resistance over the band
  double r_max = 0;
  double x_max = 0;      // ohms, largest |feed reactance|
};

// The band figures of `design` from QYX's sweep at its 19 points; `sweep`
// must have its angle tables built (BuildAngleTables) and is overwritten.
// With a `match`, the SWR is that of the line through it (the feed's R and X
// stay the feed's own).
//
// Over a ground or as a stack (`ground` not free, `stack` of more than one
// beam) each point's figures are those of the beam there
// (array/ground_point.h): the gain the lobe's peak in the plane of the boom,
// at the take-off angle, F/B and F/R at that elevation, the feed that of
// the lowest beam; in the specified model, whatever `model` says.
BandFigures SweepBandFigures(const YagiDesign& design, float Z0, SweepState& sweep,
                             const MatchNetwork* match = nullptr,
                             AnalysisModel model = kDefaultAnalysisModel,
                             const Ground& ground = {}, const Stack& stack = {});

// The same figures from a nec2c run's points (forward, rear, the strongest
// rear direction of the two cuts, the input impedance).
BandFigures NecBandFigures(const std::vector<NecPoint>& points, float Z0,
                           const MatchNetwork* match = nullptr);

}  // namespace qyx

#endif  // QYX_OPT_BAND_FIGURES_H_
