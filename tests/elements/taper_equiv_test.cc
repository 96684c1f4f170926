#include "elements/taper_equiv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "figure_match.h"
#include "worked_design.h"

namespace qyx {
namespace {

// Runs TaperEquiv on a design at frequency f.
ElectricalModel Reduce(const YagiDesign& design, float f) {
  ElectricalModel model;
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, f, model.EqLen,
             model.StdDia, design.MaxSeg, design.ElSpace, model.ElPos);
  return model;
}

TEST(TaperEquiv, WorkedThreeElementDesignAt28MHz) {
  const YagiDesign design = WorkedDesign();
  ElectricalModel model;
  // Entries above Numel must come back as they were.
  model.EqLen(4) = -1.0f;
  model.ElPos(4) = -1.0f;
  TaperEquiv(design.Numel, design.SegLen, design.SegDia, kWorkedFreq,
             model.EqLen, model.StdDia, design.MaxSeg, design.ElSpace,
             model.ElPos);

  EXPECT_TRUE(MatchesFigure(model.StdDia, "0.968246"));
  EXPECT_TRUE(MatchesFigure(model.EqLen(1), "211.122"));
  EXPECT_TRUE(MatchesFigure(model.EqLen(2), "203.361"));
  EXPECT_TRUE(MatchesFigure(model.EqLen(3), "203.867"));
  EXPECT_EQ(model.ElPos(1), 0.0f);
  EXPECT_TRUE(MatchesFigure(model.ElPos(2), "0.142339"));
  EXPECT_TRUE(MatchesFigure(model.ElPos(3), "0.213508"));
  EXPECT_EQ(model.EqLen(4), -1.0f);
  EXPECT_EQ(model.ElPos(4), -1.0f);
}

// One segment spans the whole angle range, so W = (K + 1/K) / 2 up to the
// tiny M = sin(3.141592) / 3.141592: with K = 1.103663 for a 0.5 inch tube
// against a 1 inch standard at 14 MHz, EqLen = 100 (K + 1/K) = 200.9737.
TEST(TaperEquiv, OneSegmentThinnerThanStandard) {
  YagiDesign design;
  design.Numel = 3;
  SetElement(design, 1, {{100.0f, 0.5f}});
  SetElement(design, 2, {{100.0f, 1.0f}});
  SetElement(design, 3, {{100.0f, 1.0f}});
  const ElectricalModel model = Reduce(design, 14.0f);
  EXPECT_EQ(model.StdDia, 1.0f);
  EXPECT_TRUE(MatchesFigure(model.EqLen(1), "200.9737"));
}

// K + 1/K > 2 for every K other than 1, so a one-segment element comes out
// longer than its metal whether its tube is thinner or thicker than StdDia.
TEST(TaperEquiv, OneSegmentOfOtherDiameterIsAlwaysLonger) {
  for (float diameter : {0.25f, 0.5f, 2.0f, 4.0f}) {
    SCOPED_TRACE(diameter);
    YagiDesign design;
    design.Numel = 3;
    SetElement(design, 1, {{100.0f, diameter}});
    SetElement(design, 2, {{100.0f, 1.0f}});
    SetElement(design, 3, {{100.0f, 1.0f}});
    EXPECT_GT(Reduce(design, 14.0f).EqLen(1), 200.0f);
  }
}

// Segments of the standard diameter have K = 1 and W = 1 exactly, so the
// element is exactly as long as its metal, both sides, at every frequency.
TEST(TaperEquiv, UniformElementIsTwiceItsSegmentLengths) {
  YagiDesign design;
  design.Numel = 3;
  SetElement(design, 1, {{60.0f, 1.0f}, {48.0f, 1.0f}});
  SetElement(design, 2, {{60.5f, 1.0f}, {44.25f, 1.0f}, {1.125f, 1.0f}});
  SetElement(design, 3, {{52.0f, 1.0f}});
  for (float f : {7.0f, 14.0f, 28.0f, 50.125f}) {
    SCOPED_TRACE(f);
    const ElectricalModel model = Reduce(design, f);
    EXPECT_EQ(model.StdDia, 1.0f);
    EXPECT_EQ(model.EqLen(1), 216.0f);
    EXPECT_EQ(model.EqLen(2), 211.75f);
    EXPECT_EQ(model.EqLen(3), 104.0f);
  }
}

// StdDia: the geometric mean of the innermost and outermost diameter of
// element 3, its only diameter when it has one segment, and element 1 under
// the same rule when element 3 has none. The diameters are chosen so that
// every mean is exact.
TEST(TaperEquiv, StandardDiameterRules) {
  struct Case {
    const char* situation;
    int element3_segments;  // 0..3, diameters 2, 1.5, 0.5
    int element1_segments;  // 1 or 2, diameters 4, 0.25
    float std_dia;
  };
  const Case cases[] = {
      {"ElementThreeTapered", 3, 2, 1.0f},
      {"ElementThreeTwoSegments", 2, 2, std::sqrt(3.0f)},
      {"ElementThreeOneSegmentNoRoot", 1, 2, 2.0f},
      {"ElementThreeEmptyFallsBackToTaperedElementOne", 0, 2, 1.0f},
      {"ElementThreeEmptyFallsBackToOneSegmentElementOne", 0, 1, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    YagiDesign design;
    // Only the standard diameter is checked; one element keeps the sweep of
    // elements clear of the empty element 3.
    design.Numel = 1;
    const Segment element1[] = {{50.0f, 4.0f}, {50.0f, 0.25f}};
    const Segment element3[] = {{40.0f, 2.0f}, {30.0f, 1.5f}, {20.0f, 0.5f}};
    design.MaxSeg(1) = c.element1_segments;
    for (int j = 1; j <= c.element1_segments; ++j) {
      design.SegLen(1, j) = element1[j - 1].length;
      design.SegDia(1, j) = element1[j - 1].diameter;
    }
    design.MaxSeg(3) = c.element3_segments;
    for (int j = 1; j <= c.element3_segments; ++j) {
      design.SegLen(3, j) = element3[j - 1].length;
      design.SegDia(3, j) = element3[j - 1].diameter;
    }
    EXPECT_EQ(Reduce(design, 14.0f).StdDia, c.std_dia);
  }
}

// Designs are validated before the sweep; a non-finite frequency or a
// zero-length segment reaching this routine anyway is carried as NaN.
TEST(TaperEquiv, InvalidInputIsCarriedAsNaN) {
  const YagiDesign worked = WorkedDesign();
  const ElectricalModel at_nan =
      Reduce(worked, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(at_nan.EqLen(1)));
  EXPECT_TRUE(std::isnan(at_nan.ElPos(2)));

  YagiDesign zero_segment = worked;
  zero_segment.SegLen(1, 2) = 0.0f;  // M becomes 0 / 0
  const ElectricalModel model = Reduce(zero_segment, kWorkedFreq);
  EXPECT_TRUE(std::isnan(model.EqLen(1)));
  EXPECT_TRUE(MatchesFigure(model.EqLen(2), "203.361"));
}

}  // namespace
}  // namespace qyx
