// Output of records: the Iw, Fw.d and Aw fields and one pass over a format.
//
// Fw.d works on the exact decimal expansion of the float. Every float is a
// binary fraction whose expansion ends within 149 decimals (the smallest
// subnormal is 2^-149), so printing the value, widened to double (which
// holds it exactly), with 149 fixed decimals loses nothing; the rounding to
// the field's places is then done on those digits, half away from zero.
#include <cassert>
#include <cmath>
#include <string>

#include "chars/number_chars.h"
#include "records/format.h"

namespace qyx {

namespace {

constexpr int kExactFloatDecimals = 149;
// The integer digits of the largest float (3.4e38), a point, the decimals.
constexpr int kExactFloatChars = 39 + 1 + kExactFloatDecimals;
constexpr int kSignificantDigits = 7;

std::string Asterisks(int width) { return std::string(width, '*'); }

std::string RightJustified(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return Asterisks(width);
  return std::string(width - text.size(), ' ') + text;
}

// Adds one unit in the last place of a digit string; returns true when the
// carry runs out of the front (all nines).
bool Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

}  // namespace

std::string FormatInt(int value, int width) {
  return RightJustified(std::to_string(value), width);
}

std::string FormatReal(float value, int width, int decimals) {
  assert(width >= 1 && decimals >= 0);
  if (!std::isfinite(value)) return Asterisks(width);

  char exact[kExactFloatChars + 1];
  const auto result = ToCharsFixed(exact, exact + sizeof exact,
                                   std::fabs(static_cast<double>(value)), kExactFloatDecimals);
  assert(result.ec == std::errc());
  const std::string expansion(exact, result.ptr);
  const std::size_t point = expansion.find('.');
  assert(point != std::string::npos);

  // All digits without the point; `int_digits` of them stand before it.
  std::string digits = expansion.substr(0, point) + expansion.substr(point + 1);
  std::size_t int_digits = point;

  // Digits kept: up to the d-th decimal, and no more than 7 significant ones.
  std::size_t keep = int_digits + decimals;
  const std::size_t first_significant = digits.find_first_not_of('0');
  if (first_significant != std::string::npos) {
    keep = std::min(keep, first_significant + kSignificantDigits);
  }
  const bool round_up = keep < digits.size() && digits[keep] >= '5';
  std::string kept = digits.substr(0, std::min(keep, digits.size()));
  if (round_up && Increment(kept)) {
    kept.insert(kept.begin(), '1');
    ++int_digits;
  }
  // The positions after the kept digits, up to the d-th decimal, print as 0.
  kept.resize(int_digits + decimals, '0');

  std::string integer_part = kept.substr(0, int_digits);
  integer_part.erase(0, integer_part.find_first_not_of('0'));
  const std::string fraction = kept.substr(int_digits);
  const bool rounds_to_zero = kept.find_first_not_of('0') == std::string::npos;

  std::string text;
  if (std::signbit(value) && !rounds_to_zero) text += '-';
  text += (integer_part.empty() && decimals == 0) ? "0" : integer_part;
  text += '.';
  text += fraction;
  return RightJustified(text, width);
}

Records BuildRecords(const Format& format, std::span<const WriteItem> items) {
  assert(static_cast<int>(items.size()) == ItemCount(format));
  Records records;
  records.lines.emplace_back();
  std::size_t next = 0;
  // The next item if it is of the kind the descriptor takes. A missing or
  // mismatched item is a programming error; its field prints as asterisks.
  auto item = [&](WriteItem::Kind kind) -> const WriteItem* {
    const WriteItem* found = next < items.size() ? &items[next] : nullptr;
    ++next;
    assert(found != nullptr && found->kind == kind);
    return (found != nullptr && found->kind == kind) ? found : nullptr;
  };

  for (const Descriptor& d : format.descriptors) {
    std::string& line = records.lines.back();
    switch (d.kind) {
      case Descriptor::Kind::kSkip:
        line.append(d.width, ' ');
        break;
      case Descriptor::Kind::kText:
        line += d.text;
        break;
      case Descriptor::Kind::kInt: {
        const WriteItem* v = item(WriteItem::Kind::kInt);
        line += v ? FormatInt(v->i, d.width) : Asterisks(d.width);
        break;
      }
      case Descriptor::Kind::kReal: {
        const WriteItem* v = item(WriteItem::Kind::kReal);
        line += v ? FormatReal(v->f, d.width, d.decimals) : Asterisks(d.width);
        break;
      }
      case Descriptor::Kind::kAlpha: {
        // A shorter text stands right-justified; a longer one gives its
        // first w characters.
        const WriteItem* v = item(WriteItem::Kind::kText);
        if (v == nullptr) {
          line += Asterisks(d.width);
        } else if (d.width == 0) {
          line += v->text;
        } else if (static_cast<int>(v->text.size()) >= d.width) {
          line += v->text.substr(0, d.width);
        } else {
          line.append(d.width - v->text.size(), ' ');
          line += v->text;
        }
        break;
      }
      case Descriptor::Kind::kSlash:
        records.lines.emplace_back();
        break;
    }
  }
  records.leave_open = format.leave_open;
  return records;
}

}  // namespace qyx
