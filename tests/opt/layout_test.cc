// --keep-order's rule on the reflector: how far a design lies outside it,
// worked by hand, and a search that would shorten the reflector past the
// shorter driven element held at it. --taper-directors' rule: how far a
// design lies outside it, worked by hand.
#include "opt/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/program_run.h"
#include "opt/design_io.h"
#include "opt/optimise.h"
#include "opt/opt_report.h"

namespace qyx::testing {
namespace {

double HalfElement(const YagiDesign& d, int i) {
  double half = 0;
  for (int j = 1; j <= d.MaxSeg(i); ++j) half += d.SegLen(i, j);
  return half;
}

// 5el-20m with its driven pair lengthened: element 2 to 144 + 96 = 240
// inches a half, element 3 to 144 + 90 = 234, the reflector left at
// 144 + 84 = 228, six inches shorter than the shorter driven element. The
// directors (198 and 188) stay shorter than the longer one.
YagiDesign LongDrivenPair() {
  YagiDesign d;
  EXPECT_EQ(LoadDesign((SourceDir() / "examples" / "5el-20m.yag").string(), d), "");
  d.SegLen(2, 4) = 96.0f;
  d.SegLen(3, 4) = 90.0f;
  return d;
}

// The excess of a design at its own point, in inches, worked from the half
// elements: a reflector short of 234 by its shortfall, a director past 240
// by its overshoot, summed.
TEST(KeepOrder, TheExcessIsTheReflectorsShortfallAndTheDirectorsOvershoot) {
  struct Case {
    const char* name;
    float reflector_outer;  // the reflector's outer tube, inches
    float director_outer;   // element 4's outer tube (54: 198 a half)
    bool keep_order;
    double excess;
  };
  const Case cases[] = {
      {"reflector 228, 6 short", 84, 54, true, 6.0},
      {"reflector 233.5, half an inch short", 89.5f, 54, true, 0.5},
      {"reflector 234, as long as the shorter driven element", 90, 54, true, 0.0},
      {"reflector 244, longer", 100, 54, true, 0.0},
      {"reflector 228 and director 244: 6 + 4", 84, 100, true, 10.0},
      {"reflector 228 without the rule", 84, 54, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YagiDesign d = LongDrivenPair();
    d.SegLen(1, 4) = c.reflector_outer;
    d.SegLen(4, 4) = c.director_outer;
    GeometryOptions o;
    o.keep_order = c.keep_order;
    Layout layout;
    ASSERT_EQ(MakeLayout(d, o, layout), "");
    EXPECT_NEAR(GeometryExcess(layout, PointOf(layout, d)), c.excess, 1e-3);
  }
}

// Held to the order, a search that on its own shortens this design's
// reflector (to some 211 inches, for gain) lengthens it instead, to no less
// than the shorter driven element's 234 inches. Only the reflector moves.
TEST(KeepOrder, AShortReflectorIsMadeLongerAndNeverShorterThanTheShorterDrivenElement) {
  const YagiDesign start = LongDrivenPair();
  ASSERT_EQ(HalfElement(start, 1), 228.0);
  OptimiseOptions o;
  o.geometry.frozen = {2, 3, 4, 5};
  o.geometry.keep_order = true;
  o.goals.min_fb = -100.0;
  o.goals.min_fr = -100.0;
  o.goals.max_swr = 1e6;
  o.search.starts = 2;
  o.search.evaluations = 150;
  o.search.threads = 2;
  o.nec.enabled = false;
  const OptimiseResult r = Optimise(start, o);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(HalfElement(r.design, 2), 240.0);
  EXPECT_EQ(HalfElement(r.design, 3), 234.0);
  EXPECT_GE(HalfElement(r.design, 1), 234.0 - 1e-3);
  // Within the search's box: the outer tube by at most 8 % of the half element.
  EXPECT_LE(HalfElement(r.design, 1), 228.0 + 0.08 * 228.0 + 1e-3);
}

// 12el-2m's half elements: reflector 20.5 inches, the driven pair 19.6
// and 19.2, directors 18.8 down to 18.0 by a tenth. Each case lengthens
// outer tubes by the inches given; the excess is each director's overshoot
// of the one before it (the first director is measured against none),
// plus, with --keep-order, a director's overshoot of the longer driven
// element.
TEST(TaperDirectors, TheExcessIsEachDirectorsOvershootOfTheOneBeforeIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> longer;  // element, inches added
    bool taper;
    bool keep_order;
    double excess;
  };
  const Case cases[] = {
      {"as built", {}, true, false, 0.0},
      {"director 6 at 18.9, 0.2 past director 5", {{6, 0.3f}}, true, false, 0.2},
      {"director 12 as long as director 11", {{12, 0.1f}}, true, false, 0.0},
      {"the last director 0.2 past the one before", {{12, 0.3f}}, true, false, 0.2},
      {"directors 6 and 9 past theirs: 0.2 + 0.4", {{6, 0.3f}, {9, 0.5f}}, true, false, 0.6},
      {"the first director at 20.0, past no director", {{4, 1.2f}}, true, false, 0.0},
      {"the first director at 20.0 with --keep-order: 0.4 past 19.6", {{4, 1.2f}}, true, true,
       0.4},
      {"director 6 at 18.9 without the rule", {{6, 0.3f}}, false, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YagiDesign d;
    ASSERT_EQ(LoadDesign((SourceDir() / "examples" / "12el-2m.yag").string(), d), "");
    for (const auto& [element, inches] : c.longer) d.SegLen(element, 3) += inches;
    GeometryOptions o;
    o.taper_directors = c.taper;
    o.keep_order = c.keep_order;
    Layout layout;
    ASSERT_EQ(MakeLayout(d, o, layout), "");
    EXPECT_NEAR(GeometryExcess(layout, PointOf(layout, d)), c.excess, 1e-4);
  }
}

// A single-fed design's directors follow its driven element: in
// 20el-70cm-single (element 2 driven) element 3 is the first director, so
// its overshoot of the driven element is none of the taper's, and element 4
// grown 0.25 inch past element 3 is.
TEST(TaperDirectors, ASingleFedDesignsDirectorsFollowItsDrivenElement) {
  YagiDesign d;
  ASSERT_EQ(LoadDesign((SourceDir() / "examples" / "20el-70cm-single.toml").string(), d), "");
  ASSERT_EQ(d.Feed.kind, FeedKind::kSingle);
  ASSERT_EQ(d.Feed.DrivenEl, 2);
  GeometryOptions o;
  o.taper_directors = true;
  o.length_range = 0.5;
  struct Case {
    const char* name;
    int element;
    double half;  // the element's new half element, inches
    double excess;
  };
  const double driven = HalfElement(d, 2), first = HalfElement(d, 3);
  ASSERT_LT(first, driven);
  const Case cases[] = {
      {"the first director past the driven element", 3, driven + 0.5, 0.0},
      {"the second director 0.25 past the first", 4, first + 0.25, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YagiDesign e = d;
    e.SegLen(c.element, e.MaxSeg(c.element)) += static_cast<float>(c.half - HalfElement(d, c.element));
    Layout layout;
    ASSERT_EQ(MakeLayout(e, o, layout), "");
    EXPECT_NEAR(GeometryExcess(layout, PointOf(layout, e)), c.excess, 1e-4);
  }
}

// An order no design within the bounds can keep (12el-2m's director 6
// lengthened to 18.9 inches past director 5's 18.7, both frozen) is not
// traded away silently: the goals are not met, and the report says why.
// With the order in reach (director 6 free to shorten), it is kept.
TEST(TaperDirectors, AnOrderOutOfReachIsToldAndOneInReachIsKept) {
  YagiDesign start;
  ASSERT_EQ(LoadDesign((SourceDir() / "examples" / "12el-2m.yag").string(), start), "");
  start.SegLen(6, 3) += 0.3f;
  struct Case {
    const char* name;
    std::vector<int> frozen;
    bool out_of_order;
  };
  const Case cases[] = {{"directors 5 and 6 frozen", {5, 6}, true}, {"director 6 free", {5}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptimiseOptions o;
    o.geometry.taper_directors = true;
    o.geometry.frozen = c.frozen;
    o.goals.min_fb = -100.0;
    o.goals.min_fr = -100.0;
    o.goals.max_swr = 1e6;
    o.search.starts = 2;
    o.search.evaluations = 200;
    o.search.threads = 2;
    o.nec.enabled = false;
    const OptimiseResult r = Optimise(start, o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.out_of_order, c.out_of_order);
    EXPECT_EQ(r.goals_met(), !c.out_of_order);
    const std::string said = "The elements are not in the order asked for";
    EXPECT_EQ(OptimiseReport(r, "in.yag", "out.yag").find(said) != std::string::npos,
              c.out_of_order);
    if (c.out_of_order) continue;
    for (int i = 5; i <= r.design.Numel; ++i) {
      EXPECT_LE(HalfElement(r.design, i), HalfElement(r.design, i - 1)) << "director " << i;
    }
  }
}

}  // namespace
}  // namespace qyx::testing
