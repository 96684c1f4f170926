// The optimiser in two stages, as the page runs it: the search once, then the
// NEC stage again and again, each time from its beginning with more of
// nec2c's answers known, until a run needs no answer it does not have. That
// run must be Optimise's own, to the design, the figures and the counts; and
// a runner that can answer nothing ends the stage as a stop does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "nec/nec_runner.h"
#include "opt/candidate_score.h"
#include "opt/design_io.h"
#include "opt/optimise.h"

namespace qyx::testing {
namespace {

YagiDesign Example(const std::string& name) {
  YagiDesign d;
  EXPECT_EQ(LoadDesign((SourceDir() / "examples" / name).string(), d), "");
  return d;
}

bool Nec2cInstalled() {
  const char* path = std::getenv("PATH");
  return FindOnPath(kNec2cName, path == nullptr ? "" : path).has_value();
}

OptimiseOptions Small(bool nec) {
  OptimiseOptions o;
  o.search.starts = 2;
  o.search.evaluations = 60;
  o.search.seed = 7;
  o.search.threads = 2;
  o.nec.enabled = nec;
  o.nec.polish_runs = 40;
  return o;
}

void ExpectSameResult(const OptimiseResult& a, const OptimiseResult& b) {
  EXPECT_TRUE(SameDesign(a.design, b.design));
  EXPECT_EQ(a.result_qyx.min_gain, b.result_qyx.min_gain);
  EXPECT_EQ(a.result_qyx.worst_fb, b.result_qyx.worst_fb);
  EXPECT_EQ(a.evaluations, b.evaluations);
  EXPECT_EQ(a.nec_runs, b.nec_runs);
  EXPECT_EQ(a.interrupted, b.interrupted);
  EXPECT_EQ(a.polishes, b.polishes);
  EXPECT_EQ(a.polished_from, b.polished_from);
  EXPECT_EQ(a.polish_rounds, b.polish_rounds);
  ASSERT_EQ(a.result_nec.has_value(), b.result_nec.has_value());
  if (a.result_nec) {
    EXPECT_EQ(a.result_nec->min_gain, b.result_nec->min_gain);
    EXPECT_EQ(a.result_nec->worst_swr, b.result_nec->worst_swr);
  }
  EXPECT_EQ(a.goals_met(), b.goals_met());
}

TEST(StagedOptimise, WithoutNecIsOptimise) {
  const YagiDesign start = Example("5el-20m.yag");
  const OptimiseOptions options = Small(false);
  StagedOptimise staged(start, options);
  ASSERT_TRUE(staged.Search().ok());
  const OptimiseResult once = staged.Finish();
  ExpectSameResult(once, Optimise(start, options));
  // the NEC stage again from the same search: the same answer
  ExpectSameResult(staged.Finish(), once);
}

// Each start searched by a StagedOptimise of its own, as the page's workers
// do, then the search ended with their answers: Optimise's own answer and
// count of sweeps.
TEST(StagedOptimise, StartsSearchedApartAreOptimise) {
  const YagiDesign start = Example("5el-20m.yag");
  OptimiseOptions options = Small(false);
  options.search.starts = 3;
  StagedOptimise whole(start, options);
  std::vector<Candidate> found(whole.StartCount());
  long sweeps = 0;
  for (int k = 0; k < whole.StartCount(); ++k) {
    StagedOptimise apart(start, options);
    long own = 0;
    ASSERT_TRUE(apart.SearchStart(k, found[k], own).ok());
    EXPECT_GT(own, 0);
    sweeps += own;
  }
  ASSERT_TRUE(whole.SearchWith(found, sweeps).ok());
  ExpectSameResult(whole.Finish(), Optimise(start, options));
}

// nec2c run by the caller between the stage's runs: each run asks for the
// decks it has no answer to and stops there.
TEST(StagedOptimise, RunAgainWithNec2csAnswersIsOptimise) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const YagiDesign start = Example("5el-20m.yag");
  OptimiseOptions options = Small(true);
  std::atomic<bool> stop{false};
  std::map<std::string, NecRun> answers;
  std::map<std::string, int> asked;  // deck -> its frequencies
  options.stop = &stop;
  options.nec_runner = [&](const std::string& deck, int points) {
    if (auto it = answers.find(deck); it != answers.end()) return it->second;
    asked[deck] = points;
    stop = true;
    return NecFailure(NecFault::kInterrupted, "not yet run");
  };
  StagedOptimise staged(start, options);
  ASSERT_TRUE(staged.Search().ok());
  OptimiseResult r;
  int rounds = 0;
  for (;; ++rounds) {
    asked.clear();
    stop = false;
    r = staged.Finish();
    if (asked.empty()) break;
    ASSERT_LT(rounds, 1000);
    for (const auto& [deck, points] : asked) answers[deck] = RunNec2c(deck, std::getenv("PATH"), points);
  }
  EXPECT_GT(rounds, 3);
  ASSERT_TRUE(r.result_nec.has_value()) << r.nec_note;
  EXPECT_FALSE(r.interrupted);
  OptimiseOptions plain = Small(true);
  ExpectSameResult(r, Optimise(start, plain));
}

// A runner that never has an answer: the start is not checked in NEC, and
// the answer is the search's, as after a stop before the NEC check.
TEST(StagedOptimise, ARunnerWithNoAnswerEndsTheNecStageAsAStop) {
  const YagiDesign start = Example("5el-20m.yag");
  OptimiseOptions options = Small(true);
  std::atomic<bool> stop{false};
  options.stop = &stop;
  options.nec_runner = [&](const std::string&, int) {
    stop = true;
    return NecFailure(NecFault::kInterrupted, "cancelled");
  };
  StagedOptimise staged(start, options);
  ASSERT_TRUE(staged.Search().ok());
  const OptimiseResult r = staged.Finish();
  EXPECT_TRUE(r.interrupted);
  EXPECT_FALSE(r.result_nec.has_value());
  EXPECT_FALSE(r.nec_failed);
  EXPECT_EQ(r.nec_note, "NEC check skipped: cancelled");
  EXPECT_EQ(r.goals_met(), r.qyx_goals_met);  // judged in QYX's model, as NEC never ran
  OptimiseOptions no_nec = Small(false);
  EXPECT_TRUE(SameDesign(r.design, Optimise(start, no_nec).design));
}

TEST(StagedOptimise, OptionsThatDoNotFitAreRefusedBySearch) {
  const YagiDesign start = Example("5el-20m.yag");
  OptimiseOptions options = Small(false);
  options.geometry.frozen = {9};
  StagedOptimise staged(start, options);
  EXPECT_EQ(staged.Search().error, "element 9 cannot be frozen: the design has elements 1 to 5");
  EXPECT_EQ(staged.Finish().error, "element 9 cannot be frozen: the design has elements 1 to 5");
}

}  // namespace
}  // namespace qyx::testing
