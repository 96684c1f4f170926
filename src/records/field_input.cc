// Input conversion: the fields of one line into integers, reals and texts.
//
// A numeric field takes the next w characters of the line, or fewer when a
// comma inside them ends it (the next field then starts right after the
// comma). Within the typed part a blank or a tab is a zero digit; positions
// beyond the end of the line are not part of the field at all. So "5" for
// I2 reads 5, " 5" reads 5, but "5 " reads 50.
//
// Iw: leading zeros, an optional sign, digits. Fw.d: the same plus one
// decimal point and an exponent, introduced by E, e, D or d, or by a sign
// right after a digit ("14+1" is 14E+1). Without a point the digit string
// carries d implied decimals: "14" read by F7.3 is 0.014, "14." is 14.0. A
// field without digits reads 0.
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "chars/number_chars.h"
#include "records/format.h"

namespace qyx {

namespace {

// Exponents beyond this are out of the range of a float anyway; clamping
// keeps the arithmetic on them from overflowing.
constexpr int kExponentClamp = 100000;

// The typed characters of one numeric field, blanks and tabs as zeros.
std::string FieldDigits(std::string_view field) {
  std::string out(field);
  for (char& c : out) {
    if (c == ' ' || c == '\t') c = '0';
  }
  return out;
}


std::string FieldName(const Descriptor& d) {
  if (d.kind == Descriptor::Kind::kInt) return "I" + std::to_string(d.width);
  if (d.kind == Descriptor::Kind::kReal) {
    return "F" + std::to_string(d.width) + "." + std::to_string(d.decimals);
  }
  return "A" + std::to_string(d.width);
}

IoStatus FieldFailure(int code, const Descriptor& d, std::size_t first, std::size_t length) {
  const std::size_t last = first + (length == 0 ? 1 : length);
  IoStatus s;
  s.status = kStatusDataFormat;
  s.code = code;
  s.where = "columns " + std::to_string(first + 1) + "-" + std::to_string(last) + " (" +
            FieldName(d) + ")";
  return s;
}

// Iw. Returns false on a character that is no digit or sign, or a value
// beyond the range of an integer.
bool ParseInt(std::string_view text, int& value) {
  std::size_t i = text.find_first_not_of('0');
  if (i == std::string_view::npos) {
    value = 0;
    return true;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) return false;
  }
  if (!negative && magnitude == kLimit) return false;
  value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

// Fw.d. Returns false on a character that does not belong to a number, or
// on a value beyond the range of a float.
bool ParseReal(std::string_view text, int decimals, float& value) {
  std::size_t i = text.find_first_not_of('0');
  if (i == std::string_view::npos) {
    value = 0;
    return true;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::string mantissa;  // the digits, without the point
  bool point = false;
  int after_point = 0;
  bool last_was_digit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      mantissa += c;
      if (point) ++after_point;
      last_was_digit = true;
    } else if (c == '.' && !point) {
      point = true;
      last_was_digit = false;
    } else {
      break;
    }
  }

  long exponent = 0;
  if (i < text.size()) {
    const char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
    } else if (!((c == '+' || c == '-') && last_was_digit)) {
      return false;
    }
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return false;
      exponent = std::min<long>(exponent * 10 + (text[i] - '0'), kExponentClamp);
    }
    if (exponent_negative) exponent = -exponent;
  }

  const std::size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) {
    value = 0;
    return true;
  }
  mantissa.erase(0, first);
  const long scale = exponent - (point ? after_point : decimals);
  const std::string number = (negative ? "-" : "") + mantissa + "e" + std::to_string(scale);
  float parsed = 0;
  const auto result = FromChars(number.data(), number.data() + number.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) {
    // Below the smallest float the value is zero; above the largest it
    // cannot be stored.
    const long magnitude = static_cast<long>(mantissa.size()) + scale;
    if (magnitude > 0) return false;
    value = negative ? -0.0f : 0.0f;
    return true;
  }
  if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

IoStatus ConvertFields(const Format& format, std::string_view line,
                       std::span<const ReadItem> items) {
  std::size_t end = 0;
  return ConvertFields(format, line, items, end);
}

IoStatus ConvertFields(const Format& format, std::string_view line,
                       std::span<const ReadItem> items, std::size_t& end) {
  end = 0;
  assert(static_cast<int>(items.size()) == ItemCount(format));
  std::size_t pos = 0;
  std::size_t next = 0;
  for (const Descriptor& d : format.descriptors) {
    switch (d.kind) {
      case Descriptor::Kind::kSkip:
        pos += d.width;
        continue;
      case Descriptor::Kind::kText:  // takes no columns on input
        continue;
      case Descriptor::Kind::kSlash:
        assert(false && "one record per ConvertFields");
        return {};
      case Descriptor::Kind::kInt:
      case Descriptor::Kind::kReal:
      case Descriptor::Kind::kAlpha:
        break;
    }
    if (next >= items.size()) {
      assert(false && "fewer items than fields");
      return {};
    }
    const ReadItem& item = items[next++];
    // An A without a width takes as many columns as its variable holds.
    const std::size_t width = (d.kind == Descriptor::Kind::kAlpha && d.width == 0)
                                  ? item.text.size()
                                  : static_cast<std::size_t>(d.width);
    const std::string_view window =
        pos < line.size() ? line.substr(pos, width) : std::string_view();

    if (d.kind == Descriptor::Kind::kAlpha) {
      assert(item.kind == ReadItem::Kind::kText);
      // A text item longer than the field is blank-padded; a shorter one
      // takes the rightmost characters of the field.
      std::string field(window);
      field.resize(width, ' ');
      const std::size_t n = item.text.size();
      const std::string taken = n >= field.size()
                                    ? field + std::string(n - field.size(), ' ')
                                    : field.substr(field.size() - n);
      std::copy(taken.begin(), taken.end(), item.text.begin());
      pos += width;
      end = pos;
      continue;
    }

    // A comma ends a numeric field early.
    const std::size_t comma = window.find(',');
    const std::string_view typed = comma == std::string_view::npos ? window : window.substr(0, comma);
    const std::string digits = FieldDigits(typed);
    const std::size_t first = pos;
    const std::size_t columns = comma == std::string_view::npos ? d.width : comma;
    pos = comma == std::string_view::npos ? pos + d.width : pos + comma + 1;

    if (d.kind == Descriptor::Kind::kInt) {
      assert(item.kind == ReadItem::Kind::kInt);
      int value = 0;
      if (!ParseInt(digits, value)) {
        return FieldFailure(kCodeIntegerField, d, first, columns);
      }
      if (item.i != nullptr) *item.i = value;
    } else {
      assert(item.kind == ReadItem::Kind::kReal);
      float value = 0;
      if (!ParseReal(digits, d.decimals, value)) {
        return FieldFailure(kCodeRealField, d, first, columns);
      }
      if (item.f != nullptr) *item.f = value;
    }
    end = pos;
  }
  return {};
}

}  // namespace qyx
