// The optimiser's option checks, shared by qyx-opt and the Python module:
// each fault refused with the option named as each caller spells it, NaN
// refused wherever a number is asked for, and a sound request's choices
// decided.
#include "opt/option_checks.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qyx {
namespace {

// Two tests drive CheckOptimiseRequest, which answers with an error text, empty when the request
// is accepted, and writes its decisions into the request it is given. The first walks a table of
// faults, applying each to a default request and comparing the whole message in both spellings.
// The second passes an acceptable request and reads the decided options back from the same object
// after the call.
constexpr double kNaN = NAN;

// One fault and its two expected messages. The messages are compared whole, so a change of wording
// or of a limit in the checks needs the same change here.
struct Case {
  // Edits a default-constructed request in place, so a row states only what departs from the
  // defaults.
  std::function<void(OptimiseRequest&)> ask;
  std::string program;  // qyx-opt's message
  std::string python;   // qyx.optimise's
};

TEST(OptionChecks, EachFaultIsNamedAsItsCallerSpellsIt) {
  // A row also sets whatever lets the check get as far as its fault: a reversed r_range of 40 to
  // 10 comes with matchable set, since without it the answer would be that the range needs
  // matchable. NaN has rows of its own because each ordered comparison with it is false, so a test
  // such as x < low || x > high would let it through.
  const std::vector<Case> cases{
      {[](auto& r) { r.gain = "best"; }, "--gain must be \"min\" or \"mean\"",
       "gain must be \"min\" or \"mean\""},
      {[](auto& r) { r.local = "newton"; },
       "--local must be \"auto\", \"bobyqa\", \"sbplx\" or \"cobyla\"",
       "local must be \"auto\", \"bobyqa\", \"sbplx\" or \"cobyla\""},
      {[](auto& r) { r.options.goals.min_fb = kNaN; }, "--fb must be a number of dB",
       "fb must be a number of dB"},
      {[](auto& r) { r.options.goals.min_fr = INFINITY; }, "--fr must be a number of dB",
       "fr must be a number of dB"},
      {[](auto& r) { r.options.goals.max_swr = kNaN; }, "--swr must be 1 to 1000000",
       "swr must be 1 to 1000000"},
      {[](auto& r) { r.options.goals.max_swr = 0.9; }, "--swr must be 1 to 1000000",
       "swr must be 1 to 1000000"},
      {[](auto& r) { r.options.goals.max_swr = 2; r.matchable = true; },
       "--swr and --matchable exclude each other", "swr and matchable exclude each other"},
      {[](auto& r) { r.options.goals.Z0 = NAN; }, "--z0 must be a number of ohms above 0",
       "z0 must be a number of ohms above 0"},
      {[](auto& r) { r.options.goals.Z0 = 0; }, "--z0 must be a number of ohms above 0",
       "z0 must be a number of ohms above 0"},
      {[](auto& r) { r.r_range = {{10, 40}}; }, "--r-range needs --matchable",
       "r_range needs matchable=True"},
      {[](auto& r) { r.matchable = true; r.r_range = {{40, 10}}; },
       "--r-range: LO must be at least 0 and below HI",
       "r_range: LO must be at least 0 and below HI"},
      {[](auto& r) { r.matchable = true; r.r_range = {{kNaN, 40}}; },
       "--r-range: LO must be at least 0 and below HI",
       "r_range: LO must be at least 0 and below HI"},
      {[](auto& r) { r.options.goals.x_max = kNaN; }, "--x-max must be at least 0",
       "x_max must be at least 0"},
      {[](auto& r) { r.options.geometry.boom = BoomRule::kMax; r.boom_max_ft = -3; },
       "--boom max: FEET must be a number above 0",
       "boom (\"max\", FEET): FEET must be a number above 0"},
      {[](auto& r) { r.options.geometry.length_range = kNaN; }, "--length-range must be a number",
       "length_range must be a number"},
      {[](auto& r) { r.options.search.starts = 0; }, "--starts must be 1 to 1000",
       "starts must be 1 to 1000"},
      {[](auto& r) { r.evaluations = 0; }, "--evaluations must be 1 to 100000000",
       "evaluations must be 1 to 100000000"},
      {[](auto& r) { r.jobs = 5000; }, "--jobs must be 1 to 4096", "jobs must be 1 to 4096"},
      {[](auto& r) { r.options.nec.polish_runs = -2; }, "--nec-runs must be -1 to 1000000",
       "nec_runs must be -1 to 1000000"},
      {[](auto& r) { r.tolerance_mm = kNaN; }, "--tolerance must be 0 to 1000 mm",
       "tolerance must be 0 to 1000 mm"},
      {[](auto& r) { r.tolerance_trials = 1; }, "--tolerance-trials must be 2 to 1000000",
       "tolerance_trials must be 2 to 1000000"},
      {[](auto& r) { r.front = true; r.options.goals.min_fb = 20; },
       "--front sets the F/B goals: drop --fb", "optimise_front sets the F/B goals: drop fb"},
      {[](auto& r) { r.front = true; r.tolerance_mm = 1; }, "--front takes no --tolerance",
       "optimise_front takes no tolerance"},
      {[](auto& r) { r.tolerance_mm = 1; r.tolerance_nec = 1; },
       "--tolerance-nec must be 2 to 100000 builds", "tolerance_nec must be 2 to 100000 builds"},
      {[](auto& r) { r.tolerance_nec = 20; }, "--tolerance-nec needs --tolerance",
       "tolerance_nec needs tolerance"},
      {[](auto& r) { r.tolerance_mm = 1; r.tolerance_nec = 20; r.options.nec.enabled = false; },
       "--tolerance-nec runs nec2c: it cannot go with --no-nec",
       "tolerance_nec runs nec2c: it cannot go with nec=False"},
  };
  for (const Case& c : cases) {
    // The check may write into its request, so each spelling gets a fresh one and nothing left by
    // the first call can sway the second.
    OptimiseRequest program, python;
    c.ask(program);
    c.ask(python);
    // EXPECT rather than ASSERT: a mismatch in one row still lets the later rows run, and the
    // printed messages tell which row failed.
    EXPECT_EQ(CheckOptimiseRequest(program, OptionSpelling::kCommandLine), c.program);
    EXPECT_EQ(CheckOptimiseRequest(python, OptionSpelling::kPython), c.python);
  }
}

TEST(OptionChecks, ASoundRequestHasItsChoicesDecided) {
  OptimiseRequest r;
  r.gain = "mean";
  r.local = "cobyla";
  // Needed for the range on the next line, which is refused without it.
  r.matchable = true;
  r.r_range = {{15, 30}};
  r.options.geometry.boom = BoomRule::kMax;
  // Must be above 0 under BoomRule::kMax. 12.5 is exact in binary, so the equality test below
  // holds without a tolerance.
  r.boom_max_ft = 12.5;
  r.evaluations = 300;
  r.jobs = 3;
  // Stops here on a refusal, as the decided fields below mean something only once the request is
  // accepted.
  ASSERT_EQ(CheckOptimiseRequest(r, OptionSpelling::kCommandLine), "");
  // The words given as text come back as enum values in the options.
  EXPECT_EQ(r.options.goals.gain, GainGoal::kMean);
  EXPECT_EQ(r.options.search.local, LocalAlgorithm::kCobyla);
  EXPECT_EQ(r.options.goals.match, MatchGoal::kMatchable);
  // The pair 15 and 30 passes as 0 <= 15 < 30 and is split into the two resistance goals.
  EXPECT_EQ(r.options.goals.r_low, 15);
  EXPECT_EQ(r.options.goals.r_high, 30);
  EXPECT_EQ(r.options.geometry.boom_max_ft, 12.5);
  // Evaluations and jobs are set on the request itself and must arrive in the search options, jobs
  // under the name threads.
  EXPECT_EQ(r.options.search.evaluations, 300);
  EXPECT_EQ(r.options.search.threads, 3);
}

}  // namespace
}  // namespace qyx
