// Plain decimal numbers as the readers of other modellers' files take them,
// read and written exactly through chars/number_chars (no locale, the same
// on every C++ library, the WebAssembly build's included).
//
// A plain number is an optional sign, digits with at most one decimal point
// (at least one digit), and an optional exponent: `e` or `E`, an optional
// sign and digits. "14.175", "-1.3E-02", "5." and ".5" are plain numbers;
// "1/4", "0x10", "inf" and "1e" are not.
#ifndef QYX_FORMATS_DECIMAL_NUMBER_H_
#define QYX_FORMATS_DECIMAL_NUMBER_H_

#include <optional>
#include <string>
#include <string_view>

namespace qyx {

// The double nearest to the plain number `text`, or empty when `text` is
// not a plain number or its magnitude lies outside 1e-300 to 1e300 (zero
// itself is a number).
std::optional<double> ParseDecimal(std::string_view text);

// Whether `text` is an integer: an optional sign and digits, within int.
std::optional<int> ParseInteger(std::string_view text);

// `value` (finite) in fixed notation with the fewest decimals that read
// back through ParseDecimal and `same` as the value they stand for (at most
// 19 digits, or every digit of a whole number beyond 2^53); "0" for zero,
// never "-0". `same(back)` decides
// whether `back` is good enough: `back == value` always can be met.
template <typename Same>
std::string ShortestFixedText(double value, Same same);

// `value` rounded exactly to `decimals` digits after the point, the
// trailing zeros and point dropped; fewer decimals where more would take
// the digits beyond 19; a whole number in all its digits; "inf", "-inf" or
// "nan" for what is not finite.
std::string TrimmedDecimalText(double value, int decimals);

// The most decimals TrimmedDecimalText gives `value`.
int MostDecimals(double value);

template <typename Same>
std::string ShortestFixedText(double value, Same same) {
  std::string text;
  for (int decimals = 0; decimals <= MostDecimals(value); ++decimals) {
    text = TrimmedDecimalText(value, decimals);
    const std::optional<double> back = ParseDecimal(text);
    if (back && same(*back)) return text;
  }
  return text;
}

}  // namespace qyx

#endif  // QYX_FORMATS_DECIMAL_NUMBER_H_
