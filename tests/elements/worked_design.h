// The three-element design of the worked example at 28 MHz, shared by the
// tapered-element and impedance-matrix tests (lengths and diameters in
// inches, one side of the boom, segment 1 at the boom).
#ifndef QYX_TESTS_ELEMENTS_WORKED_DESIGN_H_
#define QYX_TESTS_ELEMENTS_WORKED_DESIGN_H_

#include "model/model.h"

namespace qyx {

inline constexpr float kWorkedFreq = 28.0f;  // MHz

struct Segment {
  float length;
  float diameter;
};

// Sets element i to the given segments, from the boom outwards.
template <int N>
void SetElement(YagiDesign& design, int i, const Segment (&segments)[N]) {
  design.MaxSeg(i) = N;
  for (int j = 1; j <= N; ++j) {
    design.SegLen(i, j) = segments[j - 1].length;
    design.SegDia(i, j) = segments[j - 1].diameter;
  }
}

inline YagiDesign WorkedDesign() {
  YagiDesign design;
  design.Numel = 3;
  design.TransZo = 50.0f;
  SetElement(design, 1, {{60.0f, 1.0f}, {48.0f, 0.625f}});
  SetElement(design, 2, {{60.0f, 1.0f}, {44.0f, 0.625f}});
  SetElement(design, 3, {{48.0f, 1.25f}, {36.0f, 1.0f}, {20.0f, 0.75f}});
  design.ElSpace(1) = 60.0f;
  design.ElSpace(2) = 30.0f;
  return design;
}

}  // namespace qyx

#endif  // QYX_TESTS_ELEMENTS_WORKED_DESIGN_H_
