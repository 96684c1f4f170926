#include "chars/number_chars.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

// The library's own floating-point <charconv>, where it has one.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define QYX_LIBRARY_FLOAT_CHARS 1
#else
#define QYX_LIBRARY_FLOAT_CHARS 0
#endif

namespace qyx {
namespace portable_chars {
namespace {

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size()) {
    return {last, std::errc::value_too_large};
  }
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

// The value read back from decimal text, in the type being written.
template <typename T>
T ReadBack(const char* text) {
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(text, nullptr);
  } else {
    return std::strtod(text, nullptr);
  }
}

template <typename T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The digits and decimal exponent of `n` significant digits of `value`:
// value ~ d.ddd * 10^exponent. From printf's exactly rounded %e.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal Significant(double value, int n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", n - 1, value);
  Decimal d;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits += *p;
  }
  d.exponent = std::atoi(p + 1);
  return d;
}

std::string ScientificText(const Decimal& d) {
  std::string text(1, d.digits[0]);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int magnitude = std::abs(d.exponent);
  text += d.exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// In fixed notation a whole number is written exactly, every digit of its
// binary value (as %f writes it), not its shortest digits padded with zeros:
// the text has the same length either way.
std::string FixedText(const Decimal& d, double magnitude) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent < 0) return "0." + std::string(-d.exponent - 1, '0') + d.digits;
  if (n <= d.exponent + 1) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    return buffer;
  }
  return d.digits.substr(0, d.exponent + 1) + "." + d.digits.substr(d.exponent + 1);
}

// `d` moved by `step` (+1 or -1) in its last digit; empty digits when that
// leaves `n` digits.
Decimal Neighbour(const Decimal& d, int step) {
  Decimal out = d;
  std::string& s = out.digits;
  int i = static_cast<int>(s.size()) - 1;
  if (step > 0) {
    while (i >= 0 && s[i] == '9') s[i--] = '0';
    if (i < 0) {
      s.insert(s.begin(), '1');
      s.pop_back();
      ++out.exponent;
    } else {
      ++s[i];
    }
  } else {
    while (i >= 0 && s[i] == '0') s[i--] = '9';
    if (i < 0) return {};
    --s[i];
    if (s[0] == '0') {
      if (s.size() == 1) return {};
      s.erase(s.begin());
      s.push_back('9');
      --out.exponent;
    }
  }
  return out;
}

std::string AsText(const Decimal& d) { return d.digits + "e" + std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1); }

template <typename T>
std::to_chars_result Shortest(char* first, char* last, T value) {
  if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan");
  if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf");
  const std::string sign = std::signbit(value) ? "-" : "";
  const T magnitude = std::fabs(value);
  if (magnitude == 0) return Put(first, last, sign + "0");
  const int most = std::numeric_limits<T>::max_digits10;
  Decimal best;
  for (int n = 1; n <= most && best.digits.empty(); ++n) {
    const Decimal rounded = Significant(static_cast<double>(magnitude), n);
    if (SameBits(ReadBack<T>(AsText(rounded).c_str()), magnitude)) {
      best = rounded;
      break;
    }
    // Where the values that read back lie unevenly about `value` (at a
    // power of two), the next decimal on the wider side may still do.
    double nearest = 0;
    for (const int step : {-1, 1}) {
      const Decimal other = Neighbour(rounded, step);
      if (other.digits.empty() || other.digits.size() != rounded.digits.size()) continue;
      const std::string text = AsText(other);
      if (!SameBits(ReadBack<T>(text.c_str()), magnitude)) continue;
      const double distance = std::fabs(std::strtod(text.c_str(), nullptr) - magnitude);
      if (best.digits.empty() || distance < nearest) {
        best = other;
        nearest = distance;
      }
    }
  }
  // The shortest digits end in a non-zero digit.
  while (best.digits.size() > 1 && best.digits.back() == '0') best.digits.pop_back();
  const std::string fixed = FixedText(best, static_cast<double>(magnitude));
  const std::string scientific = ScientificText(best);
  return Put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

// The length of the longest prefix of [first, last) in the general format.
std::size_t NumberPrefix(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  auto word = [&](const char* w) {
    const std::size_t n = std::strlen(w);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if ((p[i] | 0x20) != w[i]) return false;
    }
    return true;
  };
  if (word("infinity")) return static_cast<std::size_t>(p + 8 - first);
  if (word("inf")) return static_cast<std::size_t>(p + 3 - first);
  if (word("nan")) {
    const char* q = p + 3;
    if (q < last && *q == '(') {
      const char* r = q + 1;
      while (r < last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
      if (r < last && *r == ')') return static_cast<std::size_t>(r + 1 - first);
    }
    return static_cast<std::size_t>(q - first);
  }
  std::size_t digits = 0;
  while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
  if (p < last && *p == '.') {
    ++p;
    while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (digits == 0) return 0;
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    const char* exponent = q;
    while (q < last && *q >= '0' && *q <= '9') ++q;
    if (q > exponent) p = q;
  }
  return static_cast<std::size_t>(p - first);
}

template <typename T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
  const std::size_t n = NumberPrefix(first, last);
  if (n == 0) return {first, std::errc::invalid_argument};
  const std::string text(first, n);
  errno = 0;
  const T parsed = ReadBack<T>(text.c_str());
  const bool written_infinite = text.find_first_of("iI") != std::string::npos;
  const bool written_nan = text.find_first_of("nN") != std::string::npos && !written_infinite;
  if (!written_infinite && !written_nan) {
    // Beyond the largest finite value, or a non-zero number below the
    // smallest one.
    bool nonzero = false;
    for (char c : text) {
      if (c == 'e' || c == 'E') break;
      nonzero = nonzero || (c >= '1' && c <= '9');
    }
    if (std::isinf(parsed) || (parsed == 0 && nonzero)) {
      return {first + n, std::errc::result_out_of_range};
    }
  }
  value = parsed;
  return {first + n, std::errc()};
}

// The exact decimal expansion of a double that holds a float, `precision`
// digits after the point, when that many hold it whole (no rounding): the
// binary fraction of a float has at most 149 digits. Integer arithmetic on
// M x 5^k, far quicker than the C library's printf at such precision.
// Empty where it does not apply.
std::string ExactFloatFixed(double value, int precision) {
  if (!std::isfinite(value) || static_cast<double>(static_cast<float>(value)) != value) return {};
  const bool negative = std::signbit(value);
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // value = fraction * 2^exponent
  // value = mantissa * 2^power, mantissa a whole number below 2^24.
  std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  int power = exponent - 24;
  while (mantissa != 0 && (mantissa & 1) == 0 && power < 0) {
    mantissa >>= 1;
    ++power;
  }
  const int decimals = power < 0 ? -power : 0;
  if (decimals > precision) return {};
  // N = mantissa * 2^power (power >= 0) or mantissa * 5^-power, in limbs of
  // nine decimal digits, least significant first.
  std::vector<std::uint32_t> limbs{static_cast<std::uint32_t>(mantissa % 1000000000),
                                   static_cast<std::uint32_t>(mantissa / 1000000000)};
  const std::uint32_t factor = power < 0 ? 5 : 2;
  for (int n = power < 0 ? -power : power; n > 0; --n) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t x = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(x % 1000000000);
      carry = x / 1000000000;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    digits += std::string(9 - part.size(), '0') + part;
  }
  if (digits.size() < static_cast<std::size_t>(decimals) + 1) {
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  }
  std::string text = negative ? "-" : "";
  text += digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  if (precision > 0) {
    text += "." + digits.substr(digits.size() - static_cast<std::size_t>(decimals)) +
            std::string(static_cast<std::size_t>(precision - decimals), '0');
  }
  return text;
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, float value) {
  return Shortest(first, last, value);
}

std::to_chars_result ToChars(char* first, char* last, double value) {
  return Shortest(first, last, value);
}

std::to_chars_result ToCharsFixed(char* first, char* last, double value, int precision) {
  if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan");
  if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf");
  if (const std::string exact = ExactFloatFixed(value, precision); !exact.empty()) {
    return Put(first, last, exact);
  }
  const int size = std::snprintf(nullptr, 0, "%.*f", precision, value);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", precision, value);
  text.pop_back();
  return Put(first, last, text);
}

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return Read(first, last, value);
}

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return Read(first, last, value);
}

}  // namespace portable_chars

#if QYX_LIBRARY_FLOAT_CHARS

std::to_chars_result ToChars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, double value) {
  return std::to_chars(first, last, value);
}
std::to_chars_result ToCharsFixed(char* first, char* last, double value, int precision) {
  return std::to_chars(first, last, value, std::chars_format::fixed, precision);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

#else

std::to_chars_result ToChars(char* first, char* last, float value) {
  return portable_chars::ToChars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, double value) {
  return portable_chars::ToChars(first, last, value);
}
std::to_chars_result ToCharsFixed(char* first, char* last, double value, int precision) {
  return portable_chars::ToCharsFixed(first, last, value, precision);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return portable_chars::FromChars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return portable_chars::FromChars(first, last, value);
}

#endif

std::string TrimmedFixed(std::string text) {
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace qyx
