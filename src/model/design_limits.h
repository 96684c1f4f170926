// The limits a design must respect before it may reach the numerical core:
// the arrays hold 35 elements of at most 7 segments, elements 2 and 3 are
// the driven pair, and the formulas take logarithms of frequencies and
// diameters and divide by segment lengths.
#ifndef QYX_MODEL_DESIGN_LIMITS_H_
#define QYX_MODEL_DESIGN_LIMITS_H_

#include <string>

#include "model/model.h"

namespace qyx {

inline constexpr int kMinElements = 3;
// A single-fed design needs no driven pair: a lone dipole is a design.
inline constexpr int kMinSingleFedElements = 1;
inline constexpr int kMinSegments = 1;

// "3 to 35": a count's limits as the refusals name them.
std::string RangeText(int least, int most);

bool NumelInLimits(int Numel);
// The element count a feed allows: 3 to 35 phased, 1 to 35 single-fed.
int MinElementsOf(FeedKind kind);
bool NumelInLimits(int Numel, FeedKind kind);
bool MaxSegInLimits(int MaxSeg);
// A frequency, a segment diameter or a segment length: finite and above 0.
bool PositiveMeasure(float value);

enum class DesignField { kNone, kNumel, kFreqLow, kFreqHigh, kMaxSeg, kSegDia, kSegLen, kDrivenEl };

// The first field of a design found outside its limits; `field` is kNone
// when the whole design is within them.
struct LimitViolation {
  DesignField field = DesignField::kNone;
  int element = 0;  // for MaxSeg, SegDia and SegLen
  int segment = 0;  // for SegDia and SegLen

  bool ok() const { return field == DesignField::kNone; }
};

// Checks Numel first (against the limits of the design's feed), so that no
// per-element field is ever read beyond the bound of the arrays; a
// single-fed design's driven element must be one of its elements.
LimitViolation CheckDesignLimits(const YagiDesign& design);

}  // namespace qyx

#endif  // QYX_MODEL_DESIGN_LIMITS_H_
