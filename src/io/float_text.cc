#include "io/float_text.h"

#include <array>
#include <cassert>
#include <system_error>

#include "chars/number_chars.h"

namespace qyx {
namespace {

// Room for the longest float and for a fixed double of plot coordinates.
constexpr std::size_t kTextRoom = 64;

}  // namespace

std::string FloatText(float value) {
  std::array<char, kTextRoom> buffer;
  const std::to_chars_result r = ToChars(buffer.data(), buffer.data() + buffer.size(), value);
  assert(r.ec == std::errc());
  return std::string(buffer.data(), r.ptr);
}

double FloatAsDecimal(float value) {
  const std::string text = FloatText(value);
  double decimal = value;  // NaN and the infinities read back as they are
  FromChars(text.data(), text.data() + text.size(), decimal);
  return decimal;
}

std::string FixedText(double value, int decimals) {
  std::array<char, kTextRoom> buffer;
  const std::to_chars_result r = ToCharsFixed(buffer.data(), buffer.data() + buffer.size(), value,
                                               decimals);
  if (r.ec != std::errc()) return "0";  // beyond any drawing's coordinates
  return std::string(buffer.data(), r.ptr);
}

std::string TrimmedFixedText(double value, int decimals) {
  return TrimmedFixed(FixedText(value, decimals));
}

std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace qyx
