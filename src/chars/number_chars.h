// Numbers to and from text in the C locale, as std::to_chars and
// std::from_chars give them, on every C++ library the program is built
// with. Where the library has the floating-point conversions of <charconv>
// these are those conversions; where it lacks them (the WebAssembly build's
// library) the portable versions below stand in, which give the same text
// and the same values: the shortest decimal that reads back as the same
// number, the exact fixed expansion, and correctly rounded reading.
#ifndef QYX_CHARS_NUMBER_CHARS_H_
#define QYX_CHARS_NUMBER_CHARS_H_

#include <charconv>
#include <string>

namespace qyx {

// The shortest text that reads back as `value`, in fixed or scientific
// notation whichever is shorter (fixed on a tie): 14.175f gives "14.175",
// 1e-7f "1e-07".
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);

// `value` in fixed notation with `precision` digits after the point, exactly
// rounded from its binary value.
std::to_chars_result ToCharsFixed(char* first, char* last, double value, int precision);

// The longest prefix of [first, last) that is a number in the general
// format ("-" sign only, digits with an optional point and exponent, inf,
// infinity, nan), correctly rounded; result_out_of_range where it lies
// beyond the type's range, leaving `value` as it was.
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

// Fixed-notation text as ToCharsFixed writes it, with the trailing zeros
// after the point and a trailing point dropped, never "-0": "0.2500" gives
// "0.25", "12.000" "12", "-0.000" "0".
std::string TrimmedFixed(std::string text);

// The portable versions, built on snprintf and strtod; compiled everywhere so
// that they are tested against the library's own conversions.
namespace portable_chars {
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToCharsFixed(char* first, char* last, double value, int precision);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
}  // namespace portable_chars

}  // namespace qyx

#endif  // QYX_CHARS_NUMBER_CHARS_H_
