/*
 * Turns a caller's gathered request into settled optimiser options, or into a message about the
 * first thing that does not fit. Typed lengths are parsed first, since the numbers they give
 * replace the numeric fields that the later range checks read. Words and flags then become enums,
 * and optional counts are copied over the defaults. The request is changed in place as the checks
 * go, so after a refusal it may be partly filled in and its options are not to be used. Looking
 * for nec2c on PATH is a separate question, which changes nothing.
 */
#include "opt/option_checks.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "design/length_units.h"
#include "nec/nec_runner.h"

namespace qyx {
namespace {

// An option's name for the caller: the keyword itself for Python, the long
// flag for the program ("r_range" is "--r-range"). A few read differently
// on the two sides.
std::string Named(std::string_view keyword, OptionSpelling spelling) {
  struct Special {
    std::string_view keyword, flag, python;
  };
  // Some keys are phrases, not keywords: "matchable on" asks for the option to be switched on,
  // which Python writes as matchable=True, while plain "matchable" just names it. The table has to
  // be searched before the general rule, which would turn "no nec" into "--no nec".
  static constexpr Special kSpecial[] = {
      {"matchable on", "--matchable", "matchable=True"},
      {"boom max", "--boom max", "boom (\"max\", FEET)"},
      {"front", "--front", "optimise_front"},
      {"no nec", "--no-nec", "nec=False"},
      {"front_fb", "--front-fb", "fb_goals"},
  };
  for (const Special& s : kSpecial) {
    if (s.keyword == keyword) {
      return std::string(spelling == OptionSpelling::kPython ? s.python : s.flag);
    }
  }
  if (spelling == OptionSpelling::kPython) return std::string(keyword);
  std::string flag = "--";
  for (char c : keyword) flag += c == '_' ? '-' : c;
  return flag;
}

// NaN fails every comparison, so each test is written as what must hold.
bool Within(double x, double low, double high) { return x >= low && x <= high; }

// `bare` must be the unit that was handed to ParseLength for this option, or the message would
// promise another reading of a number without a unit.
std::string NotALength(const std::string& option, const LengthUnit& bare, const std::string& text) {
  return option + " must be a number of " + bare.plural + " or a length with its unit (1mm, " +
         "2.5cm, 2m, 0.5in, 6ft), not '" + text + "'";
}

}  // namespace

std::string CheckOptimiseRequest(OptimiseRequest& request, OptionSpelling spelling) {
  auto name = [spelling](std::string_view keyword) { return Named(keyword, spelling); };
  OptimiseOptions& o = request.options;

  const LengthUnit& millimetres = *LengthUnitNamed("mm");
  // ParseLength answers in inches whatever unit was typed, so the step needs no conversion. The
  // finiteness test further down then sees this value and not the one it replaced.
  if (request.step_text) {
    const std::optional<double> inches = ParseLength(*request.step_text, Inches());
    if (!inches) return NotALength(name("step"), Inches(), *request.step_text);
    o.geometry.step = *inches;
  }
  // Inches to feet: "2m" is about 78.74 inches and becomes about 6.56 ft. The value is judged
  // below, and only under BoomRule::kMax.
  if (request.boom_max_text) {
    const std::optional<double> inches = ParseLength(*request.boom_max_text, Feet());
    if (!inches) return NotALength(name("boom max"), Feet(), *request.boom_max_text);
    request.boom_max_ft = *inches / 12.0;
  }
  // Back from inches to millimetres through the unit's own factor: "0.5in" gives 0.5 * 25.4 =
  // 12.7.
  if (request.tolerance_text) {
    const std::optional<double> inches = ParseLength(*request.tolerance_text, millimetres);
    if (!inches) return NotALength(name("tolerance"), millimetres, *request.tolerance_text);
    request.tolerance_mm = *inches * millimetres.per_inch;
  }

  if (request.gain != "min" && request.gain != "mean") {
    return name("gain") + " must be \"min\" or \"mean\"";
  }
  // Overwrites whatever options.goals.gain held: the request's word decides, as it does for the
  // local algorithm and the match goal below.
  o.goals.gain = request.gain == "mean" ? GainGoal::kMean : GainGoal::kMinimum;
  if (request.local == "auto") {
    o.search.local = LocalAlgorithm::kAuto;
  } else if (request.local == "bobyqa") {
    o.search.local = LocalAlgorithm::kBobyqa;
  } else if (request.local == "sbplx") {
    o.search.local = LocalAlgorithm::kSbplx;
  } else if (request.local == "cobyla") {
    o.search.local = LocalAlgorithm::kCobyla;
  } else {
    return name("local") + " must be \"auto\", \"bobyqa\", \"sbplx\" or \"cobyla\"";
  }

  // An F/B goal conflicts with a front by being given at all, whatever its value, so this comes
  // before the test of the number.
  if (o.goals.min_fb) {
    if (request.front) return name("front") + " sets the F/B goals: drop " + name("fb");
    if (!std::isfinite(*o.goals.min_fb)) return name("fb") + " must be a number of dB";
  }
  for (const double goal : request.front_fb) {
    if (!std::isfinite(goal)) return name("front_fb") + " must be numbers of dB";
  }
  if (o.goals.min_fr && !std::isfinite(*o.goals.min_fr)) {
    return name("fr") + " must be a number of dB";
  }
  if (o.goals.max_swr) {
    if (request.matchable) return name("swr") + " and " + name("matchable") + " exclude each other";
    // An SWR cannot be below 1. The upper bound also turns infinity away, and NaN fails both
    // comparisons.
    if (!Within(*o.goals.max_swr, 1.0, 1e6)) return name("swr") + " must be 1 to 1000000";
  }
  if (!(std::isfinite(o.goals.Z0) && o.goals.Z0 > 0)) {
    return name("z0") + " must be a number of ohms above 0";
  }
  o.goals.match = request.matchable ? MatchGoal::kMatchable : MatchGoal::kSwr;
  // A range without the matchable goal is refused, not ignored. LO and HI must differ: 0 and 50
  // pass, 25 and 25 do not. When no range is given, r_low and r_high keep the values already in
  // the options.
  if (request.r_range) {
    if (!request.matchable) return name("r_range") + " needs " + name("matchable on");
    const auto [low, high] = *request.r_range;
    if (!(low >= 0 && high > low && std::isfinite(high))) {
      return name("r_range") + ": LO must be at least 0 and below HI";
    }
    o.goals.r_low = low;
    o.goals.r_high = high;
  }
  if (!(o.goals.x_max >= 0 && std::isfinite(o.goals.x_max))) {
    return name("x_max") + " must be at least 0";
  }

  // The cap is read only under kMax. An unset one becomes 0 and is refused by the same test as a
  // bad number, so kMax cannot go on without a cap.
  if (o.geometry.boom == BoomRule::kMax) {
    const double feet = request.boom_max_ft.value_or(0);
    if (!(feet > 0 && std::isfinite(feet))) {
      return name("boom max") + ": FEET must be a number above 0";
    }
    o.geometry.boom_max_ft = feet;
  }
  // Only NaN and infinity are stopped here; sign and size are not judged.
  for (const auto& [keyword, value] : {std::pair{"min_spacing", o.geometry.min_spacing_wl},
                                       std::pair{"driven_range", o.geometry.driven_range},
                                       std::pair{"length_range", o.geometry.length_range},
                                       std::pair{"step", o.geometry.step}}) {
    if (!std::isfinite(value)) return name(keyword) + " must be a number";
  }

  if (!Within(o.search.starts, 1, 1000)) return name("starts") + " must be 1 to 1000";
  // In SearchOptions 0 means a budget chosen by the variable count. A caller gets that by leaving
  // the option unset, and an explicit 0 is refused. The thread count below works the same way,
  // with 0 for every core.
  if (request.evaluations) {
    if (!Within(*request.evaluations, 1, 100000000)) {
      return name("evaluations") + " must be 1 to 100000000";
    }
    o.search.evaluations = *request.evaluations;
  }
  if (request.jobs) {
    if (!Within(*request.jobs, 1, 4096)) return name("jobs") + " must be 1 to 4096";
    o.search.threads = *request.jobs;
  }
  // Both -1 and 0 are let through, as both ask for the check without a polish.
  if (!Within(o.nec.polish_runs, -1, 1000000)) return name("nec_runs") + " must be -1 to 1000000";

  // Exactly 0 means no tolerance run. A negative value or NaN also differs from 0, so it enters
  // the block and fails the range test.
  if (request.tolerance_mm != 0) {
    if (request.front) return name("front") + " takes no " + name("tolerance");
    if (!Within(request.tolerance_mm, 0, 1000)) return name("tolerance") + " must be 0 to 1000 mm";
  }
  // The spread's standard deviation divides by the number of builds less one, so it takes two to
  // have one. This is tested even when no tolerance run is asked for.
  if (!Within(request.tolerance_trials, 2, 1000000)) {
    return name("tolerance_trials") + " must be 2 to 1000000";
  }
  // The nec2c sample draws its builds with the tolerance's errors, so it needs a tolerance above 0
  // as well as NEC left on.
  if (request.tolerance_nec != 0) {
    if (!Within(request.tolerance_nec, 2, 100000)) {
      return name("tolerance_nec") + " must be 2 to 100000 builds";
    }
    if (request.tolerance_mm == 0) return name("tolerance_nec") + " needs " + name("tolerance");
    if (!o.nec.enabled) {
      return name("tolerance_nec") + " runs nec2c: it cannot go with " + name("no nec");
    }
  }
  return "";
}

// A request without NEC returns before PATH is looked at. An unset PATH is searched as an empty
// one, since a std::string must not be made from a null pointer.
std::string NecNeededMessage(const OptimiseRequest& request, OptionSpelling spelling) {
  if (!request.options.nec.enabled) return "";
  const char* path = std::getenv("PATH");
  if (FindOnPath(kNec2cName, path ? path : "")) return "";
  return std::string(kNec2cMissing) +
         (spelling == OptionSpelling::kPython
              ? "; optimise() checks its answer in nec2c: install it, or pass nec=False to trust "
                "QYX's model alone"
              : "; qyx-opt checks its answer in nec2c: install it, or run with --no-nec to "
                "trust QYX's model alone");
}

}  // namespace qyx
