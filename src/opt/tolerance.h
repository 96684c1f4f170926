// How a design's figures spread under random build errors: every element's
// outer tube length and every element's place on the boom taken off by a
// normal error of a given standard deviation, the design swept again in
// QYX's model, many times (Monte Carlo), or run in nec2c for a smaller
// sample of the same builds.
#ifndef QYX_OPT_TOLERANCE_H_
#define QYX_OPT_TOLERANCE_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "model/model.h"
#include "opt/band_figures.h"

namespace qyx {

// One figure over the trials.
struct Spread {
  double mean = 0;
  double sd = 0;
  double low = 0;   // the 5th percentile
  double high = 0;  // the 95th percentile
  double worst = 0;  // the worst trial (lowest, or for the SWR highest)
};

struct ToleranceResult {
  int asked = 0;     // trials asked for
  int trials = 0;    // trials whose sweep succeeded, the only ones in the spreads
  // Trials whose sweep failed, or gave a figure that is no number: a feed
  // resistance of 0 ohms or less has no SWR, and no real beam has it.
  int failed = 0;
  double sd_mm = 0;
  bool interrupted = false;  // stopped before every trial was swept
  Spread min_gain, worst_fb, worst_fr, worst_swr;
  bool nec = false;  // nec2c's figures, not QYX's
};

// Build number `build` of `design` with errors of `sd_mm` millimetres
// (standard deviation) on each element's outer tube (both halves alike) and
// on each element's position; the same for the same seed and build.
YagiDesign BuiltWithErrors(const YagiDesign& design, double sd_mm, std::uint64_t seed, int build);

// `trials` designs with errors of `sd_mm` millimetres (standard deviation)
// on each element's outer tube (both halves alike, as the model has them)
// and on each element's position; repeatable for a seed. A raised `stop`
// ends it early (the trials not swept are left out, `interrupted` set).
ToleranceResult Tolerance(const YagiDesign& design, double sd_mm, int trials, std::uint64_t seed,
                          float Z0, int threads, const std::atomic<bool>* stop = nullptr);

// The same in nec2c: the first `builds` builds of the same seed, each run
// on all 19 points of the stepped-tube deck (the figures the polish judges
// by). A raised `stop` ends the runs in hand (the builds not run are left
// out, `interrupted` set).
ToleranceResult ToleranceNec(const YagiDesign& design, double sd_mm, int builds,
                             std::uint64_t seed, float Z0, int threads,
                             const std::atomic<bool>* stop);

// The spread as text lines, each ended by LF: how many builds it is of and
// how many were left out or not run (an interrupted run); no table when no
// build could be swept.
std::string ToleranceReport(const ToleranceResult& t);

}  // namespace qyx

#endif  // QYX_OPT_TOLERANCE_H_
