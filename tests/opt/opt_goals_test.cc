// qyx-opt's goals honoured in what it writes: each result is read back from
// its file and analysed again at all 19 sweep points, in QYX's model and,
// for the goals judged in NEC, in nec2c itself. Small designs and budgets:
// the goals are what is tested, not how far the search gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "analysis/design_analysis.h"
#include "nec/nec_check.h"

namespace qyx::testing {
namespace {

// A goal counts as met within a millionth of its unit, as the search judges
// it; any real miss is far larger.
constexpr double kSlack = 1e-5;

constexpr const char* kQuick = " --starts 2 --evaluations 300 -j 2";

std::string Example(const std::string& name) { return (SourceDir() / "examples" / name).string(); }

Ran Opt(const std::string& arguments) {
  return RunCommand(std::string(QYX_OPT_BINARY) + " " + arguments);
}

// SWR on `z0` of a feed impedance, by hand: |G| = |Z - Z0| / |Z + Z0|.
double SwrOf(std::complex<double> z, double z0) {
  const double g = std::abs(z - z0) / std::abs(z + z0);
  return (1 + g) / (1 - g);
}

// The band's figures of a design file in QYX's model: worst and mean over
// the 19 sweep points.
struct Band {
  double min_gain = HUGE_VAL;
  double mean_gain = 0;
  double worst_fb = HUGE_VAL;
  double worst_fr = HUGE_VAL;
  double worst_swr = 0;
  double r_min = HUGE_VAL;
  double r_max = -HUGE_VAL;
  double x_max = 0;  // largest |X|
};

Band QyxBand(const std::string& path, double z0 = 50) {
  AnalysisOptions options;
  options.Z0 = static_cast<float>(z0);
  const DesignAnalysis a = AnalyseDesign(path, options);
  EXPECT_TRUE(a.ok()) << a.error;
  Band b;
  int points = 0;
  for (const PointFigures& p : a.points) {
    EXPECT_FALSE(p.failed) << path << " point " << p.PointNo;
    if (p.failed || !p.Zfeed || !p.Zline || !p.FrDb) continue;
    ++points;
    // The match window is the feed's; the SWR is the line's, through the
    // design's match where it has one.
    const std::complex<double> z(p.Zfeed->re, p.Zfeed->im);
    const std::complex<double> line(p.Zline->re, p.Zline->im);
    b.min_gain = std::min(b.min_gain, double{p.GainDb});
    b.mean_gain += p.GainDb;
    b.worst_fb = std::min(b.worst_fb, double{p.FbDb});
    b.worst_fr = std::min(b.worst_fr, double{*p.FrDb});
    b.worst_swr = std::max(b.worst_swr, SwrOf(line, z0));
    b.r_min = std::min(b.r_min, z.real());
    b.r_max = std::max(b.r_max, z.real());
    b.x_max = std::max(b.x_max, std::abs(z.imag()));
  }
  EXPECT_EQ(points, kSweepPoints) << path;
  b.mean_gain /= std::max(points, 1);
  return b;
}

// The same from nec2c's run of the design's stepped-tube deck (F/B toward
// the rear, gain toward the front, SWR of its input impedance).
Band NecBand(const std::string& path, double z0 = 50) {
  const DesignAnalysis a = AnalyseDesign(path, {});
  EXPECT_TRUE(a.ok()) << a.error;
  const NecCheck check = CheckAgainstNec(a, NecModel::kStepped);
  EXPECT_TRUE(check.ok()) << check.run.message;
  EXPECT_EQ(check.rows.size(), static_cast<std::size_t>(kSweepPoints));
  Band b;
  for (const NecCheckRow& row : check.rows) {
    const std::complex<double> z(row.NecZin.re, row.NecZin.im);
    b.min_gain = std::min(b.min_gain, double{row.NecGainDb});
    b.worst_fb = std::min(b.worst_fb, double{row.NecFbDb});
    b.worst_swr = std::max(b.worst_swr, SwrOf(z, z0));
  }
  return b;
}

// The half element of element i: all its tubes, one side of the boom.
double HalfElement(const YagiDesign& d, int i) {
  double half = 0;
  for (int j = 1; j <= d.MaxSeg(i); ++j) half += d.SegLen(i, j);
  return half;
}

using OptGoals = InTempDir;

// An unset goal is the start's own figure: F/B and F/R at least as good
// as the start's, and the gain no worse.
void ExpectAtLeastTheStart(const Band& result, const Band& start) {
  EXPECT_GE(result.worst_fb, start.worst_fb - kSlack);
  EXPECT_GE(result.worst_fr, start.worst_fr - kSlack);
  EXPECT_GE(result.min_gain, start.min_gain - kSlack);
}

TEST_F(OptGoals, TheWrittenResultMeetsTheSwrGoalAtEverySweepPoint) {
  const Band start = QyxBand(Example("3el-20m.yag"));
  ASSERT_GT(start.worst_swr, 4.5);  // the goal asks for more than the start has
  const Ran ran = Opt(Example("3el-20m.yag") + " -o best.yag --no-nec --swr 4.5" + kQuick);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const Band result = QyxBand("best.yag");
  EXPECT_LE(result.worst_swr, 4.5 + kSlack);
  ExpectAtLeastTheStart(result, start);
}

TEST_F(OptGoals, AMatchableResultStaysInsideItsResistanceAndReactanceWindow) {
  const Band start = QyxBand(Example("3el-20m.yag"));
  ASSERT_LT(start.r_min, 15.0);  // the start lies outside the window
  ASSERT_GT(start.x_max, 20.0);
  const Ran ran = Opt(Example("3el-20m.yag") +
                      " -o best.yag --no-nec --matchable --r-range 15,30 --x-max 20" + kQuick);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const Band result = QyxBand("best.yag");
  EXPECT_GE(result.r_min, 15.0 - kSlack);
  EXPECT_LE(result.r_max, 30.0 + kSlack);
  EXPECT_LE(result.x_max, 20.0 + kSlack);
  ExpectAtLeastTheStart(result, start);
}

// 5el-20m's gain varies across the band, so the mean and the minimum are
// different aims: the same search aimed at the mean ends with a higher
// mean than when aimed at the minimum.
TEST_F(OptGoals, GainMeanRaisesTheBandsMeanGainAboveWhatGainMinReaches) {
  const std::string start = Example("5el-20m.yag");
  const Ran mean = Opt(start + " -o mean.yag --no-nec --gain mean" + kQuick);
  const Ran min = Opt(start + " -o min.yag --no-nec --gain min" + kQuick);
  ASSERT_EQ(mean.status, 0) << mean.out << mean.err;
  ASSERT_EQ(min.status, 0) << min.out << min.err;
  const Band by_mean = QyxBand("mean.yag");
  const Band by_min = QyxBand("min.yag");
  EXPECT_GT(by_mean.mean_gain, by_min.mean_gain + 0.01);
  EXPECT_GT(by_mean.mean_gain, QyxBand(start).mean_gain);
}

// With the NEC polish the goals are judged in NEC: an F/B goal above the
// start's NEC figure, and the start's NEC gain and SWR, all met in
// nec2c's own run of the written design.
TEST_F(OptGoals, GoalsJudgedInNecHoldInNec2csRunOfTheWrittenDesign) {
  SKIP_WITHOUT_NEC2C();
  const Band start = NecBand(Example("3el-20m.yag"));
  ASSERT_LT(start.worst_fb, 12.0);
  const Ran ran = Opt(Example("3el-20m.yag") +
                      " -o best.yag --fb 12 --nec-runs 40 --starts 1 --evaluations 100 -j 2");
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("Goals met in NEC: yes"), std::string::npos) << ran.out;
  const Band result = NecBand("best.yag");
  EXPECT_GE(result.worst_fb, 12.0 - kSlack);
  EXPECT_GE(result.min_gain, start.min_gain - kSlack);
  // nec2c prints the impedance to five digits; the SWR from it is good to
  // about a thousandth.
  EXPECT_LE(result.worst_swr, start.worst_swr + 1e-3);
}

// 5el-20m with its directors lengthened to within 2 and 6 inches of the
// longer driven element: without --keep-order the search takes them past
// it, which is where QYX's model is least to be trusted.
void PutLongDirectorDesign(const std::string& path) {
  std::string design = FileBytes(Example("5el-20m.yag"));
  for (const auto& [from, to] : {std::pair{"  54.000\r\n", "  70.000\r\n"},
                                 std::pair{"  44.000\r\n", "  66.000\r\n"}}) {
    const std::size_t at = design.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    design.replace(at, std::strlen(from), to);
  }
  WriteFileBytes(path, design);
}

// The elements a design drives: the phased pair 2 and 3, or a single-fed
// design's driven element.
std::pair<int, int> Driven(const YagiDesign& d) {
  if (d.Feed.kind == FeedKind::kSingle) return {d.Feed.DrivenEl, d.Feed.DrivenEl};
  return {2, 3};
}

// --keep-order's rule in a written design: no director longer than the
// longest driven element, no reflector shorter than the shortest.
void ExpectKeptOrder(const YagiDesign& d) {
  const auto [first, last] = Driven(d);
  double shortest = HalfElement(d, first), longest = shortest;
  for (int i = first; i <= last; ++i) {
    shortest = std::min(shortest, HalfElement(d, i));
    longest = std::max(longest, HalfElement(d, i));
  }
  for (int i = 1; i < first; ++i) EXPECT_GE(HalfElement(d, i), shortest) << "reflector " << i;
  for (int i = last + 1; i <= d.Numel; ++i) {
    EXPECT_LE(HalfElement(d, i), longest) << "director " << i;
  }
}

// --taper-directors' rule: each director no longer than the one before it.
void ExpectTaperedDirectors(const YagiDesign& d) {
  for (int i = Driven(d).second + 2; i <= d.Numel; ++i) {
    EXPECT_LE(HalfElement(d, i), HalfElement(d, i - 1)) << "director " << i;
  }
}

// --keep-order: on QYX's model (the written design when there is no
// polish) and in the design the NEC polish writes, no director is longer
// than the longer driven element and the reflector no shorter than the
// shorter one (unheld, this polish took element 4 1.7 inches past element
// 2); the polished design still meets the start's NEC figures in nec2c.
TEST_F(OptGoals, KeepOrderHoldsOnQyxsModelAndInThePolishedResultWhichMeetsItsNecGoals) {
  PutLongDirectorDesign("long.yag");
  const Ran ran = Opt("long.yag -o best.yag --keep-order --no-nec" + std::string(kQuick));
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const DesignAnalysis a = AnalyseDesign("best.yag", {});
  ASSERT_TRUE(a.ok()) << a.error;
  ASSERT_EQ(a.design.Numel, 5);
  ExpectKeptOrder(a.design);

  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const Band start = NecBand("long.yag");
  const Ran polished = Opt("long.yag -o polished.yag --keep-order --nec-runs 40" + std::string(kQuick));
  ASSERT_EQ(polished.status, 0) << polished.out << polished.err;
  const DesignAnalysis p = AnalyseDesign("polished.yag", {});
  ASSERT_TRUE(p.ok()) << p.error;
  ExpectKeptOrder(p.design);
  const Band result = NecBand("polished.yag");
  EXPECT_GE(result.worst_fb, start.worst_fb - kSlack);
  EXPECT_GE(result.min_gain, start.min_gain - kSlack);
  EXPECT_LE(result.worst_swr, start.worst_swr + 1e-3);
}

// --taper-directors in the design the NEC polish writes, alone and with
// --keep-order. 12el-2m's directors step down by a tenth of an inch each;
// unheld, this polish (matchable, F/B 15 dB) made director 8 longer than
// director 7 by 0.12 inch.
TEST_F(OptGoals, TaperDirectorsHoldsInThePolishedResult) {
  SKIP_WITHOUT_NEC2C();
  for (const char* options : {"--taper-directors", "--taper-directors --keep-order"}) {
    SCOPED_TRACE(options);
    const Ran ran = Opt(Example("12el-2m.yag") + " -o best.yag --matchable --fb 15 --nec-runs 40 " +
                        options + std::string(kQuick));
    ASSERT_TRUE(ran.status == 0 || ran.status == 1) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("NEC polish:"), std::string::npos) << ran.out;
    const DesignAnalysis a = AnalyseDesign("best.yag", {});
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_EQ(a.design.Numel, 12);
    ExpectTaperedDirectors(a.design);
    if (std::string(options).find("--keep-order") != std::string::npos) ExpectKeptOrder(a.design);
  }
}

}  // namespace
}  // namespace qyx::testing
