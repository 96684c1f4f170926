// The optimiser's options as a caller gathers them, and the one place they
// are checked: qyx-opt's command line and the Python module's keyword
// arguments both fill an OptimiseRequest and hand it here, so that a value
// one of them refuses the other refuses too, with the same words. Each
// message names the option as its caller spells it: "--r-range" for the
// program, "r_range" for Python.
#ifndef QYX_OPT_OPTION_CHECKS_H_
#define QYX_OPT_OPTION_CHECKS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "opt/optimise.h"

namespace qyx {

enum class OptionSpelling { kCommandLine, kPython };

// Builds of the tolerance run unless asked otherwise.
inline constexpr int kToleranceTrials = 200;

struct OptimiseRequest {
  // The numbers as given (goals, geometry, seed, NEC). The choices below are
  // decided into it by CheckOptimiseRequest.
  OptimiseOptions options;
  std::string gain = "min";   // "min" or "mean"
  std::string local = "auto";  // "auto", "bobyqa", "sbplx" or "cobyla"
  bool matchable = false;
  std::optional<std::pair<double, double>> r_range;  // LO, HI ohms, with matchable
  std::optional<double> boom_max_ft;  // the boom's cap, with BoomRule::kMax
  std::optional<int> evaluations;     // sweeps per start; unset: by the variable count
  std::optional<int> jobs;            // threads; unset: every core
  bool front = false;                 // a gain / F/B front, which sets the F/B goals itself
  std::vector<double> front_fb;       // the front's F/B goals, dB (empty: from the start)
  double tolerance_mm = 0;            // 0: no tolerance run
  int tolerance_trials = kToleranceTrials;
  int tolerance_nec = 0;              // builds of the tolerance run also run in nec2c
  // Lengths as typed, each a number with its unit ("1mm", "2m") or a bare
  // number in the option's own unit: the build step in inches, the boom's
  // cap in feet, the tolerance in millimetres. Set, they replace the
  // numbers above.
  std::optional<std::string> step_text, boom_max_text, tolerance_text;
};

// Empty when every option holds; request.options then carries the choices.
// Otherwise the first fault found, the option named as `spelling` names it.
std::string CheckOptimiseRequest(OptimiseRequest& request, OptionSpelling spelling);

// Empty when nec2c is on PATH or the request does without it; otherwise
// what to do about it, in the caller's words.
std::string NecNeededMessage(const OptimiseRequest& request, OptionSpelling spelling);

}  // namespace qyx

#endif  // QYX_OPT_OPTION_CHECKS_H_
