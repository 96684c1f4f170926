/*
 * Walks the text one character at a time and copies or escapes it. ShownText settles ASCII bytes
 * itself and asks Utf8CharLength about the others, where a length of 0 marks a byte to escape.
 */
#include "io/shown_text.h"


namespace qyx {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void Escaped(unsigned char byte, std::string& out) {
  out += "\\x";
  // The high half comes first: 0x1B gives 1, then B.
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::size_t Utf8CharLength(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t min = 0;
  // C0 and C1 are left out because they could only start overlong forms; F5 and above would pass
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // The lead byte alone does not rule out every overlong form: E0 80 80 decodes to 0, below the
  // minimum 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string ShownText(std::string_view text, bool keep_line_ends) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if ((c < 0x20 && !(keep_line_ends && c == '\n')) || c == 0x7F) {
        Escaped(c, out);
      } else {
        out += static_cast<char>(c);
      }
      ++at;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = Utf8CharLength(text, at, code);
    if (length == 0) {
      Escaped(c, out);
      // Only one byte is passed over, so a good character right after a broken one is still
      // recognised.
      ++at;
    } else if (IsC1Control(code)) {  // each of its bytes escaped
      for (std::size_t k = 0; k < length; ++k) Escaped(static_cast<unsigned char>(text[at + k]), out);
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace qyx
