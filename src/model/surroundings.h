// Where the beam is: in free space (every design's default and the only
// place the console program knows), or at a height over perfect or real
// ground; and whether it is one beam or a stack of identical beams fed in
// phase. Lengths in inches, as every length of the model.
#ifndef QYX_MODEL_SURROUNDINGS_H_
#define QYX_MODEL_SURROUNDINGS_H_

#include <string>

namespace qyx {

enum class GroundKind {
  kFree,     // no ground: the free-space model, figures and bytes unchanged
  kPerfect,  // a perfectly conducting plane: each element's image, current reversed
  kReal,     // a real ground of the given permittivity and conductivity
};

struct Ground {
  GroundKind kind = GroundKind::kFree;
  float height = 0;        // inches, the boom above the ground (the lowest beam's, in a stack)
  float permittivity = 0;  // relative permittivity of a real ground
  float conductivity = 0;  // S/m, of a real ground
  // The named ground a design file or option chose ("average", ...), empty
  // when the permittivity and conductivity were given as numbers.
  std::string name;

  bool IsFree() const { return kind == GroundKind::kFree; }
};

enum class StackDirection {
  kVertical,    // beams one above another, booms parallel
  kHorizontal,  // beams side by side, booms parallel, at the same height
};

// The most beams a stack holds.
inline constexpr int kMostStackedBeams = 8;

struct Stack {
  int count = 1;       // identical beams, fed in phase with equal power
  float spacing = 0;   // inches, boom to boom
  StackDirection direction = StackDirection::kVertical;

  bool IsSingle() const { return count <= 1; }
};

}  // namespace qyx

#endif  // QYX_MODEL_SURROUNDINGS_H_
