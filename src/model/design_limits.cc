/*
 * Checks a design against the model's limits and reports the first breach found. CheckDesignLimits
 * uses the small range tests above it and returns the field, with element and segment numbers
 * where they apply.
 */
#include "model/design_limits.h"

#include <cmath>

namespace qyx {

std::string RangeText(int least, int most) {
  return std::to_string(least) + " to " + std::to_string(most);
}

bool NumelInLimits(int Numel) {
  return Numel >= kMinElements && Numel <= kMaxElements;
}

int MinElementsOf(FeedKind kind) {
  return kind == FeedKind::kSingle ? kMinSingleFedElements : kMinElements;
}

bool NumelInLimits(int Numel, FeedKind kind) {
  return Numel >= MinElementsOf(kind) && Numel <= kMaxElements;
}

bool MaxSegInLimits(int MaxSeg) {
  return MaxSeg >= kMinSegments && MaxSeg <= kMaxSegments;
}

// NaN and infinity fail isfinite, and zero fails the comparison.
bool PositiveMeasure(float value) { return std::isfinite(value) && value > 0; }

LimitViolation CheckDesignLimits(const YagiDesign& design) {
  // The element count is checked first because it bounds the loop and the indexes below.
  if (!NumelInLimits(design.Numel, design.Feed.kind)) return {DesignField::kNumel};
  if (design.Feed.kind == FeedKind::kSingle &&
      (design.Feed.DrivenEl < 1 || design.Feed.DrivenEl > design.Numel)) {
    return {DesignField::kDrivenEl, design.Feed.DrivenEl};
  }
  if (!PositiveMeasure(design.FreqLow)) return {DesignField::kFreqLow};
  if (!PositiveMeasure(design.FreqHigh)) return {DesignField::kFreqHigh};
  for (int i = 1; i <= design.Numel; ++i) {
    // The segment count must pass before the inner loop runs up to it.
    if (!MaxSegInLimits(design.MaxSeg(i))) return {DesignField::kMaxSeg, i};
    for (int j = 1; j <= design.MaxSeg(i); ++j) {
      if (!PositiveMeasure(design.SegDia(i, j))) return {DesignField::kSegDia, i, j};
      if (!PositiveMeasure(design.SegLen(i, j))) return {DesignField::kSegLen, i, j};
    }
  }
  // An empty violation means that every check passed.
  return {};
}

}  // namespace qyx
