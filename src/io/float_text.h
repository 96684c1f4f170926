// Numbers as text for the machine-readable outputs, in the C locale whatever
// the user's locale (std::to_chars never consults one): a float at full
// precision, as the shortest decimal that reads back as the same float, and
// a double with a fixed number of decimals for drawing coordinates.
#ifndef QYX_IO_FLOAT_TEXT_H_
#define QYX_IO_FLOAT_TEXT_H_

#include <cstddef>
#include <string>

namespace qyx {

// 14.175f gives "14.175", 1e-7f gives "1e-07", 0.5f gives "0.5".
std::string FloatText(float value);

// The double nearest to FloatText(value), for writers that take doubles, so
// that 14.175f is written 14.175 and not 14.175000190734863.
double FloatAsDecimal(float value);

// value with `decimals` digits after the point: FixedText(2.0, 1) is "2.0".
std::string FixedText(double value, int decimals);

// value with at most `decimals` digits after the point, trailing zeros and
// a trailing point dropped, never "-0": TrimmedFixedText(0.250, 4) is "0.25".
std::string TrimmedFixedText(double value, int decimals);

// text right-justified in `width` columns (never cut).
std::string RightAligned(std::string text, std::size_t width);

}  // namespace qyx

#endif  // QYX_IO_FLOAT_TEXT_H_
