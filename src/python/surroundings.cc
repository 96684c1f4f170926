// The keywords that put a script's beam over a ground or in a stack: see
// python/surroundings.h. Names and lengths go through the checks of
// qyx-batch's options (SurroundingsRequestFault, SurroundingsOf), so that a
// height typed here and on the command line is the same float.
#include "python/surroundings.h"

#include <cmath>
#include <string>
#include <utility>

#include "analysis/ground_analysis.h"
#include "design/length_units.h"

namespace py = pybind11;

namespace qyx {
namespace {

// A keyword's value as the options take it: a length as its text, a bare
// number in the design's units.
std::string LengthText(const py::object& value, const char* keyword) {
  // Passed on as typed; whether it is a length at all is decided later, when ApplyPlace has the
  // request checked.
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  // bool is a subclass of int in Python, so without the first test height=True would be read as 1.
  if (!py::isinstance<py::bool_>(value) &&
      (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value))) {
    // repr() of a float is the shortest text that reads back as the same double, so no digits are
    // lost on the way through text: 12 becomes "12.0".
    return py::repr(py::float_(value)).cast<std::string>();
  }
  throw py::type_error(std::string(keyword) +
                       " must be a number in the design's units or a length with its unit "
                       "(\"12m\", \"40ft\")");
}

// The options' own words in a message become the keywords'.
std::string KeywordWords(std::string message) {
  for (const auto& [option, keyword] :
       {std::pair<std::string, std::string>{"--stack-spacing", "stack_spacing="},
        {"--height", "height="},
        {"--ground", "ground="}}) {
    // The search resumes behind the inserted keyword, so a message that names an option twice has
    // both changed.
    for (std::size_t at = message.find(option); at != std::string::npos;
         at = message.find(option, at + keyword.size())) {
      message.replace(at, option.size(), keyword);
    }
  }
  return message;
}

// A real ground given by its numbers, checked as a TOML design's are.
void SetRealGround(Ground& g, const py::object& pair) {
  const char* rule =
      "ground must be a ground's name or (permittivity, conductivity): permittivity a number "
      "from 1 to 100, conductivity S/m from 0 to 100";
  // A name never gets here, since ApplyPlace sends strings another way. A wrong shape or type
  // raises TypeError with the whole rule, a number out of range ValueError.
  if (!py::isinstance<py::tuple>(pair) && !py::isinstance<py::list>(pair)) throw py::type_error(rule);
  const py::sequence values = pair.cast<py::sequence>();
  if (values.size() != 2) throw py::type_error(rule);
  double numbers[2];
  for (int i = 0; i < 2; ++i) {
    const py::object v = values[i];
    if (py::isinstance<py::bool_>(v) ||
        !(py::isinstance<py::float_>(v) || py::isinstance<py::int_>(v))) {
      throw py::type_error(rule);
    }
    numbers[i] = v.cast<double>();
  }
  // Written as a negated range so that NaN is refused too: each comparison with it is false. Both
  // ends are allowed, so 1 and 100 pass.
  if (!(numbers[0] >= 1.0 && numbers[0] <= 100.0)) {
    throw py::value_error("permittivity must be a number from 1 to 100");
  }
  if (!(numbers[1] >= 0.0 && numbers[1] <= 100.0)) {
    throw py::value_error("conductivity must be a number of S/m from 0 to 100");
  }
  // Reached only when both numbers have passed, so a refused pair changes nothing. The name is
  // cleared so that one the design had does not stay with the new numbers; the height is left as
  // it was.
  g.kind = GroundKind::kReal;
  g.name.clear();
  g.permittivity = static_cast<float>(numbers[0]);
  g.conductivity = static_cast<float>(numbers[1]);
}

}  // namespace

PlaceKeywords TakePlaceKeywords(py::dict& kwargs) {
  PlaceKeywords k;
  // Must stand in the order of kPlaceKeywordNames, as the loop pairs the two by index; a new
  // keyword needs an entry in both and a higher loop bound.
  py::object* slots[] = {&k.ground, &k.height, &k.stack, &k.stack_spacing, &k.stack_direction};
  for (int i = 0; i < 5; ++i) {
    if (kwargs.contains(kPlaceKeywordNames[i])) {
      *slots[i] = kwargs[kPlaceKeywordNames[i]];
      // The slot already holds its own reference, so the value outlives its removal from the dict.
      PyDict_DelItemString(kwargs.ptr(), kPlaceKeywordNames[i]);
    }
  }
  return k;
}

void ApplyPlace(DesignDetails& details, const PlaceKeywords& k) {
  if (k.empty()) return;
  // A working copy: the numbers of a ground are written into it, so a failure further down leaves
  // `details` as it was.
  DesignDetails given = details;
  SurroundingsRequest request;
  if (!k.ground.is_none()) {
    if (py::isinstance<py::str>(k.ground)) {
      request.ground = k.ground.cast<std::string>();
    } else {
      // The request's ground stays unset in this case, and SurroundingsOf finds the numbers in
      // `given`.
      SetRealGround(given.ground, k.ground);
    }
  }
  if (!k.height.is_none()) request.height = LengthText(k.height, "height");
  if (!k.stack.is_none()) {
    if (py::isinstance<py::bool_>(k.stack) || !py::isinstance<py::int_>(k.stack)) {
      throw py::type_error("stack must be a whole number of beams");
    }
    // Read wider than int so that a count such as 3000000000 meets the range message below; after
    // that test the narrowing cannot lose anything.
    const long long count = k.stack.cast<long long>();
    if (count < 1 || count > kMostStackedBeams) {
      throw py::value_error("stack must be 1 to " + std::to_string(kMostStackedBeams) + " beams");
    }
    request.stack_count = static_cast<int>(count);
  }
  if (!k.stack_spacing.is_none()) request.stack_spacing = LengthText(k.stack_spacing, "stack_spacing");
  if (!k.stack_direction.is_none()) {
    const std::optional<StackDirection> direction =
        py::isinstance<py::str>(k.stack_direction)
            ? StackDirectionNamed(k.stack_direction.cast<std::string>())
            : std::nullopt;
    if (!direction) throw py::value_error("stack_direction must be \"vertical\" or \"horizontal\"");
    request.stack_direction = direction;
  }
  // The request is checked by itself first, then against the design in SurroundingsOf.
  if (const std::string fault = SurroundingsRequestFault(request); !fault.empty()) {
    throw py::value_error(KeywordWords(fault));
  }
  Ground ground;
  Stack stack;
  std::string error;
  if (!SurroundingsOf(given, request, ground, stack, error)) {
    throw py::value_error(KeywordWords(error));
  }
  // Ground and stack are stored together after the last check, so `details` never holds a new one
  // beside an old one.
  details.ground = std::move(ground);
  details.stack = stack;
}

py::object GroundDict(const Ground& g, const LengthUnit& unit) {
  if (g.IsFree()) return py::none();
  py::dict d;
  d["kind"] = GroundKindText(g);
  d["height"] = LengthValue(g.height, unit);
  // Only a real ground has these numbers, so readers must look at `kind` before asking for them.
  if (g.kind == GroundKind::kReal) {
    d["permittivity"] = ShortestFloatValue(g.permittivity);
    d["conductivity"] = ShortestFloatValue(g.conductivity);
  }
  return d;
}

py::object StackDict(const Stack& st, const LengthUnit& unit) {
  if (st.IsSingle()) return py::none();
  py::dict d;
  d["count"] = st.count;
  d["spacing"] = LengthValue(st.spacing, unit);
  d["direction"] = StackDirectionName(st.direction);
  return d;
}

PlaceKeywords PlaceOfDicts(const py::object& ground, const py::object& stack) {
  PlaceKeywords k;
  if (!ground.is_none()) {
    const py::dict g = ground.cast<py::dict>();
    const std::string kind = g["kind"].cast<std::string>();
    // A ground given by numbers goes back as the pair, any other as its name: kind "average" gives
    // ground="average", and the numbers in its dict are not used.
    k.ground = kind == "real" ? py::object(py::make_tuple(g["permittivity"], g["conductivity"]))
                              : py::object(py::str(kind));
    // A bare number, which ApplyPlace reads in the design's units, so the details it is applied to
    // need the unit the dict was made with.
    k.height = g["height"];
  } else {
    // Free space has to be said outright, because None would mean keeping the ground already
    // there.
    k.ground = py::str("free");
  }
  if (!stack.is_none()) {
    const py::dict s = stack.cast<py::dict>();
    k.stack = s["count"];
    k.stack_spacing = s["spacing"];
    k.stack_direction = s["direction"];
  }
  return k;
}

}  // namespace qyx
