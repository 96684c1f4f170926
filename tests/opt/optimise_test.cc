// The optimiser as a library: a two-variable case whose answer a fine grid
// finds, the bounds and the freeze held, the same seed giving the same
// design, and options that do not fit the design refused.
#include "opt/optimise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "../support/program_run.h"
#include "array/angle_tables.h"
#include "opt/band_figures.h"
#include "opt/design_io.h"
#include "opt/tolerance.h"

namespace qyx::testing {
namespace {

YagiDesign Example(const std::string& name) {
  YagiDesign d;
  const std::string error = LoadDesign((SourceDir() / "examples" / name).string(), d);
  EXPECT_EQ(error, "");
  return d;
}

double HalfElement(const YagiDesign& d, int i) {
  double half = 0;
  for (int j = 1; j <= d.MaxSeg(i); ++j) half += d.SegLen(i, j);
  return half;
}

double WaveLenAtCentre(const YagiDesign& d) {
  return 11802.85 / std::sqrt(double{d.FreqLow} * d.FreqHigh);
}

// Only the reflector moves: its outer tube and its spacing to the driven
// pair. The goal: the band's minimum gain under worst F/B >= 12 dB.
OptimiseOptions TwoVariables() {
  OptimiseOptions o;
  o.geometry.frozen = {2, 3};
  o.geometry.driven_range = 0;
  o.geometry.boom = BoomRule::kFree;
  o.goals.min_fb = 12.0;
  o.goals.min_fr = -100.0;
  o.goals.max_swr = 1e6;
  o.search.starts = 4;
  o.search.evaluations = 400;
  o.search.threads = 2;
  o.nec.enabled = false;
  return o;
}

TEST(Optimise, ReachesTheBestOfAFineGridOnTwoVariables) {
  const YagiDesign start = Example("3el-20m.yag");
  const OptimiseOptions options = TwoVariables();
  const OptimiseResult r = Optimise(start, options);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.variables, 2);
  ASSERT_TRUE(r.qyx_goals_met);

  // The grid over the same box: the outer tube within 8 % of the half
  // element, the spacing from 0.1 to 0.5 wavelength; each point to the
  // 0.001 inch the design file stores. A coarse pass, then two finer ones
  // around the best feasible point.
  const double outer = start.SegLen(1, 4);
  const double half = HalfElement(start, 1);
  const double wl = WaveLenAtCentre(start);
  double lo_l = outer - 0.08 * half, hi_l = outer + 0.08 * half;
  double lo_s = 0.1 * wl, hi_s = 0.5 * wl;
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  double best = -1e9, best_l = outer, best_s = start.ElSpace(1);
  for (int pass = 0; pass < 3; ++pass) {
    constexpr int kSteps = 24;
    for (int a = 0; a <= kSteps; ++a) {
      for (int b = 0; b <= kSteps; ++b) {
        YagiDesign d = start;
        const double l = lo_l + (hi_l - lo_l) * a / kSteps;
        const double s = lo_s + (hi_s - lo_s) * b / kSteps;
        d.SegLen(1, 4) = FileValue(l);
        d.ElSpace(1) = FileValue(s);
        const BandFigures f = SweepBandFigures(d, 50.0f, *sweep);
        if (f.ok && f.worst_fb >= 12.0 && f.min_gain > best) {
          best = f.min_gain;
          best_l = l;
          best_s = s;
        }
      }
    }
    const double wide_l = (hi_l - lo_l) / 6, wide_s = (hi_s - lo_s) / 6;
    lo_l = std::max(outer - 0.08 * half, best_l - wide_l);
    hi_l = std::min(outer + 0.08 * half, best_l + wide_l);
    lo_s = std::max(0.1 * wl, best_s - wide_s);
    hi_s = std::min(0.5 * wl, best_s + wide_s);
  }
  ASSERT_GT(best, 0.0);
  EXPECT_GE(r.result_qyx.min_gain, best - 0.02);
  // Nothing in the box does better than the grid's best by more than the
  // grid's own resolution.
  EXPECT_LE(r.result_qyx.min_gain, best + 0.05);
  EXPECT_GE(r.result_qyx.worst_fb, 12.0);
}

// The start's boom is 40 ft; the 20 m wavelength at the band centre is
// 832.6 inches.
struct GeometryCase {
  const char* name;
  BoomRule boom;
  double boom_max_ft;
  double min_spacing_wl;
  std::vector<int> frozen;
  double step;
};

TEST(Optimise, KeepsTheBoundsTheFreezeTheStepAndTheBoom) {
  const YagiDesign start = Example("5el-20m.yag");
  const GeometryCase cases[] = {
      {"boom kept, 1/16 inch step", BoomRule::kKeep, 0, 0.1, {1, 4}, 0.0625},
      {"boom at most 36 ft, wider spacing", BoomRule::kMax, 36, 0.12, {3}, 0.25},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    OptimiseOptions o;
    o.geometry.boom = c.boom;
    o.geometry.boom_max_ft = c.boom_max_ft;
    o.geometry.min_spacing_wl = c.min_spacing_wl;
    o.geometry.frozen = c.frozen;
    o.geometry.step = c.step;
    o.geometry.keep_order = true;
    o.search.starts = 2;
    o.search.evaluations = 150;
    o.nec.enabled = false;
    const OptimiseResult r = Optimise(start, o);
    ASSERT_TRUE(r.ok()) << r.error;
    const YagiDesign& d = r.design;
    const double wl = WaveLenAtCentre(start);
    auto frozen = [&](int i) {
      return std::find(c.frozen.begin(), c.frozen.end(), i) != c.frozen.end();
    };
    auto on_grid = [&](float v) {
      return std::fabs(v - std::round(v / c.step) * c.step) <= 0.0005 + 1e-5;
    };
    double boom0 = 0, boom1 = 0;
    for (int i = 1; i <= d.Numel; ++i) {
      ASSERT_EQ(d.MaxSeg(i), start.MaxSeg(i));
      const int m = d.MaxSeg(i);
      for (int j = 1; j <= m; ++j) {
        EXPECT_EQ(d.SegDia(i, j), start.SegDia(i, j)) << i << "," << j;
        if (j < m || frozen(i)) {
          EXPECT_EQ(d.SegLen(i, j), start.SegLen(i, j)) << i << "," << j;
        }
      }
      EXPECT_LE(std::fabs(d.SegLen(i, m) - start.SegLen(i, m)),
                0.08 * HalfElement(start, i) + 1e-3);
      if (!frozen(i)) {
        EXPECT_TRUE(on_grid(d.SegLen(i, m))) << i << ": " << d.SegLen(i, m);
      }
      if (i == d.Numel) continue;
      boom0 += start.ElSpace(i);
      boom1 += d.ElSpace(i);
      if (i == 2) {
        EXPECT_NEAR(d.ElSpace(i), start.ElSpace(i), 0.25 * start.ElSpace(i) + 1e-3);
      } else {
        EXPECT_GE(d.ElSpace(i), c.min_spacing_wl * wl - 1e-3) << i;
      }
      // With the boom kept the last spacing is what the boom leaves.
      if (c.boom != BoomRule::kKeep || i < d.Numel - 1) {
        EXPECT_TRUE(on_grid(d.ElSpace(i))) << i << ": " << d.ElSpace(i);
      }
    }
    // With keep_order and no NEC polish: no director longer than the longer
    // driven element, nor the reflector shorter than the shorter one.
    const double driven_short = std::min(HalfElement(d, 2), HalfElement(d, 3));
    const double driven_long = std::max(HalfElement(d, 2), HalfElement(d, 3));
    EXPECT_GE(HalfElement(d, 1), driven_short - 1e-3);
    for (int i = 4; i <= d.Numel; ++i) EXPECT_LE(HalfElement(d, i), driven_long + 1e-3) << i;
    if (c.boom == BoomRule::kKeep) {
      EXPECT_NEAR(boom1, boom0, 0.001 * d.Numel);
    } else {
      EXPECT_LE(boom1, c.boom_max_ft * 12 + 1e-3);
    }
  }
}

TEST(Tolerance, NoErrorGivesTheDesignsOwnFiguresAndErrorsASpread) {
  const YagiDesign d = Example("3el-20m.yag");
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  const BandFigures own = SweepBandFigures(d, 50.0f, *sweep);
  const ToleranceResult none = Tolerance(d, 0.0, 8, 1, 50.0f, 2);
  EXPECT_EQ(none.trials, 8);
  EXPECT_DOUBLE_EQ(none.min_gain.mean, own.min_gain);
  EXPECT_DOUBLE_EQ(none.min_gain.sd, 0.0);
  EXPECT_DOUBLE_EQ(none.worst_swr.worst, own.worst_swr);

  const ToleranceResult a = Tolerance(d, 5.0, 40, 3, 50.0f, 3);
  const ToleranceResult b = Tolerance(d, 5.0, 40, 3, 50.0f, 1);
  EXPECT_EQ(a.trials, 40);
  EXPECT_GT(a.worst_fb.sd, 0.0);
  EXPECT_LE(a.worst_fb.low, a.worst_fb.mean);
  EXPECT_GE(a.worst_fb.high, a.worst_fb.mean);
  EXPECT_LE(a.worst_fb.worst, a.worst_fb.low);
  EXPECT_GE(a.worst_swr.worst, a.worst_swr.high);
  EXPECT_EQ(a.min_gain.mean, b.min_gain.mean);  // the same seed, whatever the threads
}

TEST(Optimise, TheSameSeedGivesTheSameDesign) {
  const YagiDesign start = Example("3el-20m.yag");
  OptimiseOptions o;
  o.search.starts = 3;
  o.search.evaluations = 120;
  o.search.seed = 42;
  o.nec.enabled = false;
  o.search.threads = 3;
  const OptimiseResult a = Optimise(start, o);
  o.search.threads = 1;
  const OptimiseResult b = Optimise(start, o);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(SameDesign(a.design, b.design));
  EXPECT_EQ(a.result_qyx.min_gain, b.result_qyx.min_gain);
}

// Each start keeps to its --evaluations sweeps, the smallest budgets too
// (a budget of 1 once let NLopt's first sub-search run unbounded: about ten
// times the sweeps of a budget of 2 on a long beam). Counted: the start's
// own sweep, each start's budget and the sweep of its own point before it,
// the grid search on the build step (its first point and at most 200
// sweeps or 40 a variable) and the result's.
TEST(Optimise, EachStartKeepsToItsBudgetOfSweeps) {
  struct Case {
    const char* design;
    int starts;
    int evaluations;
  };
  const Case cases[] = {
      {"5el-20m.yag", 4, 1}, {"5el-20m.yag", 2, 2}, {"12el-2m.yag", 2, 1}, {"12el-2m.yag", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.design) + ", " + std::to_string(c.starts) + " starts of " +
                 std::to_string(c.evaluations));
    OptimiseOptions o;
    o.search.starts = c.starts;
    o.search.evaluations = c.evaluations;
    o.search.threads = 2;
    o.nec.enabled = false;
    const OptimiseResult r = Optimise(Example(c.design), o);
    ASSERT_TRUE(r.ok()) << r.error;
    const long grid = std::max(200, 40 * r.variables);
    EXPECT_LE(r.evaluations, 1 + c.starts * (c.evaluations + 1) + 1 + grid + 1);
    EXPECT_GE(r.evaluations, 1 + c.starts + 1 + 1);
  }
}

TEST(Optimise, RefusesOptionsThatDoNotFitTheDesign) {
  const YagiDesign start = Example("3el-20m.yag");
  struct Case {
    const char* name;
    void (*set)(OptimiseOptions&);
    const char* says;
  };
  const Case cases[] = {
      {"freeze beyond the last element", [](OptimiseOptions& o) { o.geometry.frozen = {4}; },
       "element 4"},
      {"a step below the file's precision", [](OptimiseOptions& o) { o.geometry.step = 0.0001; },
       "step"},
      {"a boom cap shorter than the minimum spacings",
       [](OptimiseOptions& o) {
         o.geometry.boom = BoomRule::kMax;
         o.geometry.boom_max_ft = 5;
       },
       "boom"},
      {"a length range beyond half the element",
       [](OptimiseOptions& o) { o.geometry.length_range = 0.7; }, "length range"},
  };
  for (const Case& c : cases) {
    OptimiseOptions o;
    o.nec.enabled = false;
    c.set(o);
    const OptimiseResult r = Optimise(start, o);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(Optimise, AGoalNoDesignMeetsIsReportedWithTheBestFound) {
  const YagiDesign start = Example("3el-20m.yag");
  OptimiseOptions o;
  o.goals.min_fb = 80.0;
  o.search.starts = 2;
  o.search.evaluations = 100;
  o.nec.enabled = false;
  const OptimiseResult r = Optimise(start, o);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.goals_met());
  EXPECT_TRUE(r.result_qyx.ok);
  // The best found is the nearest to the goal: at least the start's F/B.
  EXPECT_GE(r.result_qyx.worst_fb, r.start_qyx.worst_fb);
}

}  // namespace
}  // namespace qyx::testing
