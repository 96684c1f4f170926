// The limits a design must keep to reach the numerical core.
#include "model/design_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qyx {
namespace {

// The accepted baseline: each case makes its change to this design, so a violation comes from that
// change alone. Elements 4 and up are left as constructed, which is why raising Numel to 35 is
// refused at MaxSeg(4).
YagiDesign ThreeElements() {
  YagiDesign d;
  d.Numel = 3;
  d.FreqLow = 14.0f;
  d.FreqHigh = 14.35f;
  for (int i = 1; i <= 3; ++i) {
    // Two segments let a case break the second one, or cut MaxSeg to 1 and leave a segment beyond
    // the last.
    d.MaxSeg(i) = 2;
    d.SegDia(i, 1) = 1.0f;
    d.SegLen(i, 1) = 100.0f;
    d.SegDia(i, 2) = 0.75f;
    d.SegLen(i, 2) = 100.0f;
  }
  return d;
}

struct LimitCase {
  const char* situation;
  std::function<void(YagiDesign&)> change;
  DesignField field;
  // 0 when the field belongs to the whole design. For kDrivenEl it is the refused element number
  // itself, such as 4 in a design of three.
  int element;
  // Set just for SegDia and SegLen; a bad MaxSeg names its element with segment 0.
  int segment;
};

TEST(CheckDesignLimits, NamesTheFirstFieldOutOfRange) {
  // Every ordered comparison with NaN is false, so a check that only refuses values <= 0 would let
  // it through; infinity would pass that check too.
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const LimitCase cases[] = {
      {"within the limits", [](YagiDesign&) {}, DesignField::kNone, 0, 0},
      {"two elements", [](YagiDesign& d) { d.Numel = 2; }, DesignField::kNumel, 0, 0},
      {"36 elements", [](YagiDesign& d) { d.Numel = 36; }, DesignField::kNumel, 0, 0},
      {"35 elements of no segments", [](YagiDesign& d) { d.Numel = 35; }, DesignField::kMaxSeg, 4, 0},
      {"negative count", [](YagiDesign& d) { d.Numel = -3; }, DesignField::kNumel, 0, 0},
      {"zero low edge", [](YagiDesign& d) { d.FreqLow = 0; }, DesignField::kFreqLow, 0, 0},
      {"no-number high edge", [=](YagiDesign& d) { d.FreqHigh = kNaN; }, DesignField::kFreqHigh, 0, 0},
      {"infinite high edge", [=](YagiDesign& d) { d.FreqHigh = kInf; }, DesignField::kFreqHigh, 0, 0},
      {"element without segments", [](YagiDesign& d) { d.MaxSeg(2) = 0; }, DesignField::kMaxSeg, 2, 0},
      {"eight segments", [](YagiDesign& d) { d.MaxSeg(3) = 8; }, DesignField::kMaxSeg, 3, 0},
      {"zero diameter", [](YagiDesign& d) { d.SegDia(2, 2) = 0; }, DesignField::kSegDia, 2, 2},
      {"negative length", [](YagiDesign& d) { d.SegLen(3, 1) = -1; }, DesignField::kSegLen, 3, 1},
      // A single-fed design needs no driven pair, but its driven element
      // must be one of its own.
      {"single-fed dipole", [](YagiDesign& d) { d.Numel = 1; d.Feed = {FeedKind::kSingle, 1}; },
       DesignField::kNone, 0, 0},
      {"single-fed, no elements", [](YagiDesign& d) { d.Numel = 0; d.Feed = {FeedKind::kSingle, 1}; },
       DesignField::kNumel, 0, 0},
      {"single-fed, 36 elements", [](YagiDesign& d) { d.Numel = 36; d.Feed = {FeedKind::kSingle, 1}; },
       DesignField::kNumel, 0, 0},
      {"driven element beyond the last", [](YagiDesign& d) { d.Feed = {FeedKind::kSingle, 4}; },
       DesignField::kDrivenEl, 4, 0},
      {"driven element 0", [](YagiDesign& d) { d.Feed = {FeedKind::kSingle, 0}; },
       DesignField::kDrivenEl, 0, 0},
      // Segments beyond MaxSeg are never read, whatever they hold.
      {"zero beyond the last segment", [](YagiDesign& d) { d.MaxSeg(1) = 1; d.SegLen(1, 2) = 0; },
       DesignField::kNone, 0, 0},
  };
  for (const LimitCase& c : cases) {
    // A fresh design each time keeps one case's change out of the next.
    YagiDesign d = ThreeElements();
    c.change(d);
    const LimitViolation v = CheckDesignLimits(d);
    EXPECT_EQ(v.field, c.field) << c.situation;
    EXPECT_EQ(v.element, c.element) << c.situation;
    EXPECT_EQ(v.segment, c.segment) << c.situation;
    // ok() has to agree with the field, so a caller may test either.
    EXPECT_EQ(v.ok(), c.field == DesignField::kNone) << c.situation;
  }
}

}  // namespace
}  // namespace qyx
