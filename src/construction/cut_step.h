// The precision a builder cuts to: every length to cut or mark on the cut
// sheet (positions, overhangs, full lengths, lengths to the tips, tube lengths,
// a fed element's halves and gap, the boom, the hairpin's length and spacing) is
// rounded to the nearest whole number of steps, half away from zero, from the
// decimal the designer wrote. Diameters are bought, not cut, and the boom
// correction is a figure worked out, not a cut: both keep the builder's
// decimals.
//
// By default half a millimetre in a metric design (a steel rule's finest
// mark, and finer than a hacksaw holds) and 1/32 in in an inch or foot one
// (an imperial tape's finest).
#ifndef QYX_CONSTRUCTION_CUT_STEP_H_
#define QYX_CONSTRUCTION_CUT_STEP_H_

#include <optional>
#include <string>
#include <string_view>

#include "design/length_units.h"

namespace qyx {

struct CutStep {
  double inches = 0;  // 0: no rounding beyond the builder's decimals
  std::string shown;  // as the sheet says it: "0.5 mm", "1/32 in"; empty for none
};

// The longest step asked for, inches: 100 mm. Coarser, a length moves by
// more than a builder would trim.
inline constexpr double kCoarsestCutStep = 100 / 25.4;

// The step a design in `unit` is cut to when none is asked for.
CutStep DefaultCutStep(const LengthUnit& unit);

// A step as asked for: a length with its unit ("1mm", "0.5 mm", "1/16in",
// the unit's name after the whole figure), a bare number in `bare`, or
// "none" for the builder's decimals alone. Empty when it is none of these,
// not above 0 or coarser than kCoarsestCutStep.
std::optional<CutStep> ParseCutStep(std::string_view text, const LengthUnit& bare);

// Why `text` is no step, for a message: "'x' is not a length above 0 ...".
std::string CutStepFault(std::string_view text);

// `inches` in `unit` rounded to `step` and shown at the builder's decimals
// (more where the step is finer than their last digit, at most 6), the
// multiple rounded half away from zero to them (1/32 in multiples read
// 10.031, 10.063, 10.094); without the unit's name. With no step,
// BuilderLengthText.
std::string CutLengthText(double inches, const CutStep& step, const LengthUnit& unit);

// The same in at most `room` characters, as FittedBuilderLength fits it.
std::string FittedCutLength(double inches, const CutStep& step, const LengthUnit& unit,
                            std::size_t room);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_CUT_STEP_H_
