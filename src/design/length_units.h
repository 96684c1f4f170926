// The units a builder measures metal in: inches (the unit every design is
// stored and computed in), millimetres, centimetres, metres and feet. A
// design read from a TOML file keeps the unit it was written in, and what
// QYX writes or shows of it for a person comes back in that unit; a
// fixed-column design file is in inches.
//
// A length in a unit becomes the stored float as every reader makes it:
// float(value / per_inch), the division in double.
#ifndef QYX_DESIGN_LENGTH_UNITS_H_
#define QYX_DESIGN_LENGTH_UNITS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/model.h"

namespace qyx {

struct LengthUnit {
  std::string_view key;  // its name in a file and after a number: "mm"
  const char* plural;    // its name in a message: "millimetres"
  double per_inch;       // units per inch: inches = value / per_inch
};

// in, mm, cm, m, ft, in that order; inches first.
std::span<const LengthUnit> LengthUnits();
const LengthUnit& Inches();
const LengthUnit& Feet();
// The unit named `key` ("mm"), or null.
const LengthUnit* LengthUnitNamed(std::string_view key);

// The stored float of `value` measured in `unit`.
float InchesFrom(double value, const LengthUnit& unit);

// A stored length, in `unit` (double, exact to the double's precision).
double InUnit(float inches, const LengthUnit& unit);

// The shortest text of a float that reads back, through a double, as the
// same float; where that could round twice to another float, the double's
// own text.
std::string ShortestFloatText(float value);

// The shortest decimal text of the stored length `inches` in `unit` that
// reads back through InchesFrom as the same float: "1000", "7.9", "0.375".
// In inches it is the shortest text that reads back as the same float.
std::string LengthText(float inches, const LengthUnit& unit);

// The numbers those two texts stand for, as the double nearest them, for a
// writer that takes doubles (JSON, Python): it then gives the same shortest
// decimal, 168.5 where the stored float is 168.5 mm to its precision, not
// 168.49999837875365. A NaN or an infinity is given as it is.
double ShortestFloatValue(float value);
double LengthValue(float inches, const LengthUnit& unit);

// A sum of stored lengths as a builder adds them up in `unit`: each length's
// LengthValue, the sum given to a float's precision (ShortestFloatValue), so
// that spacings of 137.8 and 51.7 mm make a boom of 189.5 mm, where the sum
// of the two stored floats is 189.49999 mm to its precision.
double LengthSum(std::span<const float> inches, const LengthUnit& unit);
// The boom of `design` from element 1 to the last in `unit`: its spacings
// added by LengthSum.
double BoomLength(const YagiDesign& design, const LengthUnit& unit);

// The decimals a builder reads a length to in `unit`, as the cut sheet and
// the optimiser's report give it: inches 3 (as the design file holds them),
// millimetres 1, centimetres 2, metres and feet 4.
int BuilderDecimals(const LengthUnit& unit);

// A length for a person to read, in `unit` with the unit's name after it
// and as many decimals as a builder measures in it: "75.6 in", "1921 mm",
// "192.1 cm", "1.92 m", "6.3 ft".
std::string ShownLength(double inches, const LengthUnit& unit);

// A length typed on a command line or given to the Python module: a number
// followed at once by a unit ("2m", "1mm", "0.5mm", "6.5ft", "12in") or a
// bare number in `bare`. Inches (in double), finite; empty when the text is
// neither.
std::optional<double> ParseLength(std::string_view text, const LengthUnit& bare);

}  // namespace qyx

#endif  // QYX_DESIGN_LENGTH_UNITS_H_
