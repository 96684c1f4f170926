// Lengths as a builder reads them off a sheet: in the design's unit, at the
// decimals a builder measures in that unit (BuilderDecimals), rounded from
// the decimal the designer wrote rather than from the float that holds it.
// 6.35 mm is stored as 0.25 in, which is 6.3499999... mm in a double: the
// builder wrote 6.35 and cuts 6.4, so the value is first taken as the
// shortest decimal that reads back as the same float, and that decimal is
// rounded half away from zero. And figures fitted to a fixed-width column,
// so that one too large never runs into the next.
#ifndef QYX_CONSTRUCTION_BUILDER_LENGTHS_H_
#define QYX_CONSTRUCTION_BUILDER_LENGTHS_H_

#include <cstddef>
#include <string>

#include "design/length_units.h"

namespace qyx {

// `decimal` (plain digits with at most one point and a leading '-', as the
// shortest float texts are) rounded half away from zero to `decimals`
// digits after the point, never "-0"; empty when it is not such a text.
std::string RoundedDecimal(const std::string& decimal, int decimals);

// `inches` (a stored length, or a sum of them) in `unit` at the builder's
// decimals, without the unit's name: "6.4" for 0.25 in shown in mm.
std::string BuilderLengthText(double inches, const LengthUnit& unit);

// The same with the unit's name after it: "6.4 mm".
std::string BuilderLength(double inches, const LengthUnit& unit);

// `value` with `decimals` digits after the point in at most `room`
// characters, so that a fixed-width column never runs into its neighbour:
// where the fixed form is too wide, the exponent form with as many digits
// as fit ("1.178e+08"); where not even that fits, `room` asterisks.
std::string FittedFigure(double value, int decimals, std::size_t room);

// BuilderLengthText in at most `room` characters, as FittedFigure fits it.
std::string FittedBuilderLength(double inches, const LengthUnit& unit, std::size_t room);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_BUILDER_LENGTHS_H_
