// ParseDecimal: a plain number is taken apart into its significant digits D
// and a power of ten E, value = D * 10^E. Short numbers (at most 15 digits,
// |E| at most 22) take one exact product or quotient of two doubles that
// hold D and 10^|E| exactly, which IEEE arithmetic rounds correctly. Longer
// ones are done in whole numbers: the 54 leading bits of D * 10^E (or of
// D * 2^k / 10^-E) and whether anything is left below them decide the
// rounding, as an exact value would.
#include "formats/decimal_number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qyx {
namespace {

constexpr int kFastDigits = 15;
constexpr int kFastPower = 22;
constexpr int kMostMagnitude = 300;  // |decimal exponent of the leading digit|
// Digits beyond these change nothing in a double's rounding but whether the
// number lies exactly between two doubles, which the remaining digits' being
// nonzero keeps.
constexpr std::size_t kMostDigits = 800;
constexpr int kMantissaBits = 53;

constexpr std::array<double, kFastPower + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number of any size, 32-bit limbs, least significant first.
class Whole {
 public:
  explicit Whole(std::uint32_t v = 0) {
    if (v != 0) limbs_.push_back(v);
  }
  void MulAdd(std::uint32_t m, std::uint32_t a) {
    std::uint64_t carry = a;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void MulPow10(int n) {
    for (; n >= 9; n -= 9) MulAdd(1000000000u, 0);
    for (; n > 0; --n) MulAdd(10, 0);
  }
  Whole Shifted(int bits) const {
    Whole r;
    if (limbs_.empty()) return r;
    const int words = bits / 32;
    const int rest = bits % 32;
    r.limbs_.assign(words, 0);
    std::uint32_t carry = 0;
    for (std::uint32_t limb : limbs_) {
      r.limbs_.push_back(rest == 0 ? limb : (limb << rest) | carry);
      carry = rest == 0 ? 0 : limb >> (32 - rest);
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }
  int Bits() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(limbs_.size() - 1) * 32 + (32 - std::countl_zero(limbs_.back()));
  }
  bool Bit(int i) const {
    const std::size_t word = static_cast<std::size_t>(i / 32);
    return word < limbs_.size() && ((limbs_[word] >> (i % 32)) & 1u) != 0;
  }
  // Whether any bit below bit `i` is set.
  bool AnyBelow(int i) const {
    for (int b = 0; b < i; ++b) {
      if (Bit(b)) return true;
    }
    return false;
  }
  bool Zero() const { return limbs_.empty(); }
  // The number divided by 2^bits, rounded to nearest, ties to even; it must
  // fit 64 bits.
  std::uint64_t RoundedShift(int bits) const {
    std::uint64_t q = 0;
    for (int i = Bits() - 1; i >= bits; --i) q = (q << 1) | (Bit(i) ? 1u : 0u);
    if (bits > 0 && Bit(bits - 1) && (AnyBelow(bits - 1) || (q & 1u) != 0)) ++q;
    return q;
  }
  friend int Compare(const Whole& a, const Whole& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }
  void Add(const Whole& b) {
    if (limbs_.size() < b.limbs_.size()) limbs_.resize(b.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[i]} + (i < b.limbs_.size() ? b.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  // *this /= d; the remainder.
  std::uint32_t Divide(std::uint32_t d) {
    std::uint64_t rest = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      const std::uint64_t t = (rest << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(t / d);
      rest = t % d;
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    return static_cast<std::uint32_t>(rest);
  }
  // The decimal digits.
  std::string Digits() const {
    Whole n = *this;
    std::string digits;
    do {
      const std::uint32_t group = n.Divide(1000000000u);
      std::string part = std::to_string(group);
      if (!n.Zero()) part.insert(0, 9 - part.size(), '0');
      digits.insert(0, part);
    } while (!n.Zero());
    return digits;
  }
  // *this -= b, where b <= *this.
  void Subtract(const Whole& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(t);
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// a + b.
Whole Sum(const Whole& a, const Whole& b) {
  Whole r = a;
  r.Add(b);
  return r;
}

// q * 2^exponent rounded to a double, with `sticky` saying that the exact
// value lies above q; q has at most 64 bits.
double RoundBits(std::uint64_t q, int exponent, bool sticky) {
  const int bits = 64 - std::countl_zero(q);
  if (bits > kMantissaBits) {
    const int extra = bits - kMantissaBits;
    const std::uint64_t half = std::uint64_t{1} << (extra - 1);
    const std::uint64_t low = q & ((std::uint64_t{1} << extra) - 1);
    q >>= extra;
    exponent += extra;
    if (low > half || (low == half && (sticky || (q & 1u) != 0))) ++q;
  }
  return std::ldexp(static_cast<double>(q), exponent);
}

// The leading bits of the whole number n as q * 2^e, q of 64 bits at most.
double WholeToDouble(const Whole& n, bool sticky) {
  const int bits = n.Bits();
  const int keep = std::min(bits, 64);
  std::uint64_t q = 0;
  for (int i = bits - 1; i >= bits - keep; --i) q = (q << 1) | (n.Bit(i) ? 1u : 0u);
  return RoundBits(q, bits - keep, sticky || n.AnyBelow(bits - keep));
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;  // significant digits, without leading zeros
  long exponent = 0;   // of the last digit kept
  bool any_digit = false;
  bool point = false;
  bool dropped_nonzero = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (point) --exponent;
        continue;
      }
      if (digits.size() < kMostDigits) {
        digits += c;
        if (point) --exponent;
      } else {
        dropped_nonzero = dropped_nonzero || c != '0';
        if (!point) ++exponent;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    long written = 0;
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return std::nullopt;
      written = std::min<long>(written * 10 + (text[i] - '0'), 100000);
    }
    exponent += exponent_negative ? -written : written;
  }
  const double sign = negative ? -1.0 : 1.0;
  if (digits.empty()) return sign * 0.0;
  const long magnitude = exponent + static_cast<long>(digits.size()) - 1;
  if (magnitude > kMostMagnitude || magnitude < -kMostMagnitude) return std::nullopt;

  if (digits.size() <= kFastDigits && !dropped_nonzero && exponent >= -kFastPower &&
      exponent <= kFastPower) {
    double d = 0;
    for (char c : digits) d = d * 10 + (c - '0');
    const double p = kPowersOfTen[static_cast<std::size_t>(exponent < 0 ? -exponent : exponent)];
    return sign * (exponent < 0 ? d / p : d * p);
  }

  Whole n;
  for (char c : digits) n.MulAdd(10, static_cast<std::uint32_t>(c - '0'));
  if (exponent >= 0) {
    n.MulPow10(static_cast<int>(exponent));
    return sign * WholeToDouble(n, dropped_nonzero);
  }
  Whole b(1);
  b.MulPow10(static_cast<int>(-exponent));
  // q = floor(n * 2^k / b) with about 60 bits.
  constexpr int kQuotientBits = 60;
  const int k = kQuotientBits + b.Bits() - n.Bits();
  Whole a = k >= 0 ? n.Shifted(k) : n;
  if (k < 0) b = b.Shifted(-k);
  std::uint64_t q = 0;
  for (int bit = kQuotientBits + 1; bit >= 0; --bit) {
    const Whole s = b.Shifted(bit);
    if (Compare(a, s) >= 0) {
      a.Subtract(s);
      q |= std::uint64_t{1} << bit;
    }
  }
  return sign * RoundBits(q, -k, dropped_nonzero || !a.Zero());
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
  // The digits must fit 63 bits: about 19 of them.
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
  // value = m * 2^e exactly, m a whole number of at most 53 bits; the text
  // is m * 10^decimals * 2^e rounded to a whole number, exactly.
  int e = 0;
  const double fraction = std::frexp(std::fabs(value), &e);
  const std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
  e -= kMantissaBits;
  decimals = std::min(decimals, MostDecimals(value));
  Whole n(static_cast<std::uint32_t>(m & 0xffffffffu));
  Whole high(static_cast<std::uint32_t>(m >> 32));
  n = Sum(n, high.Shifted(32));
  n.MulPow10(decimals);
  if (e >= 0) {
    // A whole number already: all its digits, exactly.
    std::string text = n.Shifted(e).Digits();
    if (value < 0 && text != "0") text.insert(0, 1, '-');
    return text;
  }
  const std::uint64_t units = n.RoundedShift(-e);
  std::string text = std::to_string(units);
  if (decimals > 0) {
    if (text.size() <= static_cast<std::size_t>(decimals)) {
      text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');
    }
    text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (value < 0 && units != 0) text.insert(0, 1, '-');
  return text;
}

}  // namespace qyx
