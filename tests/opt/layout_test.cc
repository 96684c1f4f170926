// --keep-order's rule on the reflector: how far a design lies outside it,
// worked by hand, and a search that would shorten the reflector past the
// shorter driven element held at it.
#include "opt/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/program_run.h"
#include "opt/design_io.h"
#include "opt/optimise.h"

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

}  // namespace
}  // namespace qyx::testing
