// The optimiser's work in nec2c: the polish deck's far field gives the
// written deck's figures, the polish meets explicit goals on all 19 points
// of an independent nec2c run and stops by itself well inside a large
// budget, the tolerance run in NEC gives the design's own NEC figures
// without errors and a spread with them, and a deck run one process per
// frequency gives the whole deck's points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "../support/program_run.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "opt/band_figures.h"
#include "opt/design_io.h"
#include "opt/nec_by_point.h"
#include "opt/opt_report.h"
#include "opt/optimise.h"
#include "opt/tolerance.h"

namespace qyx::testing {
namespace {

// nec2c prints its gains to 0.01 dB.
constexpr double kNecPrint = 0.0101;

bool Nec2cInstalled() {
  const char* path = std::getenv("PATH");
  return FindOnPath(kNec2cName, path == nullptr ? "" : path).has_value();
}

YagiDesign Example(const std::string& name) {
  YagiDesign d;
  EXPECT_EQ(LoadDesign((SourceDir() / "examples" / name).string(), d), "");
  return d;
}

// nec2c's figures of the deck qyx-batch writes (the whole sphere, 5 degrees).
BandFigures WrittenDeckFigures(const YagiDesign& d) {
  const NecRun run = RunNec2c(NecDeck(d, NecModel::kStepped, NecPattern::kGrid));
  EXPECT_TRUE(run.ok()) << run.message;
  return NecBandFigures(run.points, 50.0f);
}

// The quarter sphere the optimiser asks for holds every direction of the
// figures: at every point the same forward gain, rear gain and strongest
// rear direction as the written deck's whole sphere.
TEST(NecPolish, ThePolishDeckGivesTheWrittenDecksFigures) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  for (const char* name : {"5el-20m.yag", "3el-20m-single.toml"}) {
    const YagiDesign d = Example(name);
    const NecRun grid = RunNec2c(NecDeck(d, NecModel::kStepped, NecPattern::kGrid));
    const NecRun cuts = RunNec2c(NecDeck(d, NecModel::kStepped, NecPattern::kCuts));
    ASSERT_TRUE(grid.ok() && cuts.ok()) << name << ": " << grid.message << cuts.message;
    ASSERT_EQ(grid.points.size(), cuts.points.size());
    for (std::size_t p = 0; p < grid.points.size(); ++p) {
      EXPECT_NEAR(cuts.points[p].GainDb, grid.points[p].GainDb, kNecPrint) << name << " " << p;
      EXPECT_NEAR(cuts.points[p].RearDb, grid.points[p].RearDb, kNecPrint) << name << " " << p;
      EXPECT_NEAR(cuts.points[p].RearMaxDb, grid.points[p].RearMaxDb, kNecPrint)
          << name << " " << p;
    }
  }
}

// A deck run one process per frequency gives every figure of every point
// exactly as one run of the whole deck does: the phased 5-element beam with
// its phasing line, the single-fed 3-element one, each on the polish's 7
// points and all 19, and the 3-element beam swept downwards (its band
// given high to low: a negative step). (Apart from the timings, nec2c's
// outputs differ only in a network loss of 1e-15 watts.)
TEST(NecPolish, OneProcessPerFrequencyGivesTheWholeDecksPoints) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  YagiDesign down = Example("3el-20m-single.toml");
  std::swap(down.FreqLow, down.FreqHigh);
  struct Case {
    const char* name;
    YagiDesign design;
    int stride;
  };
  const Case cases[] = {
      {"5el-20m, 7 points", Example("5el-20m.yag"), 3},
      {"5el-20m, 19 points", Example("5el-20m.yag"), 1},
      {"3el-20m-single, 7 points", Example("3el-20m-single.toml"), 3},
      {"3el-20m-single swept downwards, 19 points", down, 1},
  };
  NecByPoint by_point(4);
  const char* path_value = std::getenv("PATH");
  const std::string path = path_value == nullptr ? "" : path_value;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deck = NecDeck(c.design, NecModel::kStepped, NecPattern::kCuts, c.stride);
    const int points = NecDeckPoints(c.stride);
    ASSERT_EQ(OnePointDecks(deck).size(), static_cast<std::size_t>(points));
    const NecRun whole = RunNec2c(deck, path, points);
    const NecRun split = by_point.Run(deck, path, points, {});
    ASSERT_TRUE(whole.ok() && split.ok()) << whole.message << split.message;
    ASSERT_EQ(split.points.size(), whole.points.size());
    for (std::size_t p = 0; p < whole.points.size(); ++p) {
      SCOPED_TRACE("point " + std::to_string(p + 1));
      const NecPoint& a = whole.points[p];
      const NecPoint& b = split.points[p];
      EXPECT_EQ(b.Freq, a.Freq);
      EXPECT_EQ(b.GainDb, a.GainDb);
      EXPECT_EQ(b.RearDb, a.RearDb);
      EXPECT_EQ(b.FbDb, a.FbDb);
      EXPECT_EQ(b.RearMaxDb, a.RearMaxDb);
      EXPECT_EQ(b.Zin.re, a.Zin.re);
      EXPECT_EQ(b.Zin.im, a.Zin.im);
      ASSERT_EQ(b.CutE.size(), a.CutE.size());
      ASSERT_EQ(b.CutH.size(), a.CutH.size());
      for (std::size_t k = 0; k < a.CutE.size(); ++k) EXPECT_EQ(b.CutE[k].gain_db, a.CutE[k].gain_db);
      for (std::size_t k = 0; k < a.CutH.size(); ++k) EXPECT_EQ(b.CutH[k].gain_db, a.CutH[k].gain_db);
    }
  }
  // A deck without a linear sweep is run whole, and so is every deck when
  // one process runs at a time.
  EXPECT_TRUE(OnePointDecks("CM no sweep\nCE\nEN\n").empty());
  const std::string deck = NecDeck(Example("5el-20m.yag"), NecModel::kStepped, NecPattern::kCuts);
  EXPECT_EQ(NecByPoint(1).Run(deck, path, kSweepPoints, {}).points.size(),
            static_cast<std::size_t>(kSweepPoints));
}

// The uniform 3-element beam misses an SWR of 2.2 in NEC at its band edge
// (2.37); the polish must find a design that meets it and keeps F/B >= 15
// dB at all 19 points, as an independent run of the written deck sees it.
// With room for 5000 runs it stops by itself long before.
TEST(NecPolish, MeetsExplicitGoalsOnAll19PointsAndStopsByItself) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const YagiDesign start = Example("3el-20m-single.toml");
  OptimiseOptions o;
  o.goals.min_fb = 15.0;
  o.goals.min_fr = 0.0;
  o.goals.max_swr = 2.2;
  o.search.starts = 2;
  o.search.evaluations = 200;
  o.search.threads = 4;
  o.nec.polish_runs = 5000;
  const OptimiseResult r = Optimise(start, o);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_TRUE(r.start_nec && r.result_nec) << r.nec_note;
  EXPECT_GT(r.start_nec->worst_swr, 2.2);  // the start misses the goal

  const BandFigures own = WrittenDeckFigures(r.design);
  ASSERT_TRUE(own.ok);
  EXPECT_NEAR(r.result_nec->min_gain, own.min_gain, kNecPrint);
  EXPECT_NEAR(r.result_nec->worst_fb, own.worst_fb, 2 * kNecPrint);
  EXPECT_NEAR(r.result_nec->worst_fr, own.worst_fr, 2 * kNecPrint);
  EXPECT_NEAR(r.result_nec->worst_swr, own.worst_swr, 0.01);
  EXPECT_GE(own.worst_fb, 15.0 - 2 * kNecPrint);
  EXPECT_LE(own.worst_swr, 2.2 + 0.01);
  EXPECT_TRUE(r.nec_goals_met);
  EXPECT_TRUE(r.goals_met());

  EXPECT_LT(r.nec_runs, 1000);
  EXPECT_GE(r.polishes, 2);  // the search's answer and the start at least
  ASSERT_FALSE(r.polished_from.empty());
  const std::string report = OptimiseReport(r, "in", "out");
  EXPECT_NE(report.find("the result is the polish of " + r.polished_from), std::string::npos)
      << report;
  EXPECT_NE(report.find("Goals met in NEC: yes"), std::string::npos) << report;
}

TEST(NecPolish, ToleranceInNecWithoutErrorsIsTheDesignsOwnAndWithErrorsASpread) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const YagiDesign d = Example("3el-20m-single.toml");
  const BandFigures own = WrittenDeckFigures(d);
  const ToleranceResult none = ToleranceNec(d, 0.0, 2, 1, 50.0f, 2, nullptr);
  EXPECT_TRUE(none.nec);
  EXPECT_EQ(none.trials, 2);
  EXPECT_NEAR(none.min_gain.mean, own.min_gain, kNecPrint);
  EXPECT_NEAR(none.worst_fb.worst, own.worst_fb, 2 * kNecPrint);
  EXPECT_DOUBLE_EQ(none.worst_fb.sd, 0.0);

  // 10 mm errors on a 20 m beam move its F/B by tenths of a dB.
  const ToleranceResult spread = ToleranceNec(d, 10.0, 4, 1, 50.0f, 4, nullptr);
  EXPECT_EQ(spread.trials, 4);
  EXPECT_GT(spread.worst_fb.sd, 0.01);
  EXPECT_LE(spread.worst_fb.worst, spread.worst_fb.mean);
  EXPECT_NE(ToleranceReport(spread).find("in nec2c"), std::string::npos);
}

}  // namespace
}  // namespace qyx::testing
