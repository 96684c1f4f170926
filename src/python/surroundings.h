// Where a script puts a beam: the keywords ground=, height=, stack=,
// stack_spacing= and stack_direction= that Design(...), Design.replace(),
// analyse() and analyse_many() take, under the names of qyx-batch's options,
// and the ground and stack a design or a result gives back as dicts.
//
// ground is "free", "perfect" or a named real ground ("average", ...), or a
// pair (permittivity, conductivity in S/m) for a real ground given by its
// numbers; height and stack_spacing a number in the design's units or a
// length with its unit ("12m", "40ft"); stack a number of beams;
// stack_direction "vertical" or "horizontal". Each one left out (None)
// keeps what the design has, as the options keep a design file's [ground]
// and [stack].
#ifndef QYX_PYTHON_SURROUNDINGS_H_
#define QYX_PYTHON_SURROUNDINGS_H_

#include <pybind11/pybind11.h>

#include "design/design_details.h"
#include "model/surroundings.h"

namespace qyx {

struct PlaceKeywords {
  pybind11::object ground = pybind11::none();
  pybind11::object height = pybind11::none();
  pybind11::object stack = pybind11::none();
  pybind11::object stack_spacing = pybind11::none();
  pybind11::object stack_direction = pybind11::none();

  bool empty() const {
    return ground.is_none() && height.is_none() && stack.is_none() && stack_spacing.is_none() &&
           stack_direction.is_none();
  }
};

// The names of the keywords, in the order above.
inline constexpr const char* kPlaceKeywordNames[] = {"ground", "height", "stack", "stack_spacing",
                                                      "stack_direction"};

// Takes the keywords out of `kwargs` (those present), leaving the others.
PlaceKeywords TakePlaceKeywords(pybind11::dict& kwargs);

// `details` with the keywords applied, checked as qyx-batch checks its
// options on a design: ValueError (TypeError for a value of the wrong type)
// naming the keyword where they do not make a ground or a stack.
void ApplyPlace(DesignDetails& details, const PlaceKeywords& keywords);

// {"kind": "average", "height": 12.0, "permittivity": 13.0,
// "conductivity": 0.005}, lengths in `unit`, the numbers of a real ground
// only; None in free space.
pybind11::object GroundDict(const Ground& ground, const LengthUnit& unit);
// {"count": 2, "spacing": 2.1, "direction": "vertical"}; None for one beam.
pybind11::object StackDict(const Stack& stack, const LengthUnit& unit);

// The keywords that give back the ground and stack of `details`, for a
// pickle: ground and stack dicts as above (None for none).
PlaceKeywords PlaceOfDicts(const pybind11::object& ground, const pybind11::object& stack);

}  // namespace qyx

#endif  // QYX_PYTHON_SURROUNDINGS_H_
