// ParseDecimal checks the plain-number syntax itself (chars/number_chars
// takes more: "inf", "nan", a number followed by anything) and leaves the
// correctly rounded value to FromChars; the fixed text is ToCharsFixed's
// exact expansion, trimmed. Neither consults a locale.
#include "formats/decimal_number.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "chars/number_chars.h"

namespace qyx {
namespace {

// Magnitudes beyond these are no measure of an antenna, and below them
// nothing rounds to a subnormal double.
constexpr double kLargest = 1e300;
constexpr double kSmallest = 1e-300;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is a plain number: [sign] digits [. digits] [e [sign] digits],
// with at least one digit before the exponent.
bool Plain(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return false;
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  if (!Plain(text)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);  // which FromChars does not take
  double value = 0;
  const std::from_chars_result r = FromChars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  const double size = std::fabs(value);
  if (size != 0 && (size > kLargest || size < kSmallest)) return std::nullopt;
  return value;
}

std::optional<int> ParseInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < -2147483648LL || v > 2147483647LL) return std::nullopt;
  return static_cast<int>(v);
}

int MostDecimals(double value) {
  // About 19 significant digits: more than a double holds.
  constexpr double kMostBits = 63;
  constexpr double kBitsPerDigit = 3.3219280948873623;
  if (value == 0 || !std::isfinite(value)) return 0;
  return std::max(0, static_cast<int>(std::floor((kMostBits - std::log2(std::fabs(value))) /
                                                 kBitsPerDigit)));
}

std::string TrimmedDecimalText(double value, int decimals) {
  // A distance in a message may have overflowed.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, MostDecimals(value));
  // The whole part of a double has at most 309 digits.
  std::string text(320 + static_cast<std::size_t>(decimals), '\0');
  const std::to_chars_result r = ToCharsFixed(text.data(), text.data() + text.size(), value, decimals);
  text.resize(r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - text.data()) : 0);
  return TrimmedFixed(std::move(text));
}

}  // namespace qyx
