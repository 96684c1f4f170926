// The common coaxial cables a quarter-wave transformer is cut from, with
// their characteristic impedance and velocity factor as their datasheets
// give them (solid polyethylene 0.66, foamed or air-spaced more), and the
// pairs of one cable laid in parallel that builders use for the
// impedances no single cable has (two 75 ohm cables: 37.5 ohms). The line
// to the shack has a table of its own, with the cables' losses
// (design/coax_cables.h).
#ifndef QYX_CONSTRUCTION_TRANSFORMER_CABLES_H_
#define QYX_CONSTRUCTION_TRANSFORMER_CABLES_H_

#include <optional>
#include <span>
#include <string_view>

namespace qyx {

struct TransformerCable {
  const char* name;
  float z0;        // ohms
  float velocity;  // the velocity factor
};

std::span<const TransformerCable> TransformerCables();

// The cable named `name` (as TransformerCables names it, any case); empty: none.
std::optional<TransformerCable> TransformerCableNamed(std::string_view name);

// The cable whose impedance is nearest `z0` as a ratio (the SWR it leaves
// is the least), the first of the table where two are as near.
TransformerCable NearestTransformerCable(double z0);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_TRANSFORMER_CABLES_H_
