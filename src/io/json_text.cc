/*
 * Builds JSON tokens as text, escaping strings byte by byte in one pass and sending finite doubles
 * through ToChars.
 */
#include "io/json_text.h"

#include <cmath>
#include <cstdio>

#include "chars/number_chars.h"

namespace qyx {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where plain char is signed, UTF-8 bytes are negative and would pass the test below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;  // UTF-8 passes as it is
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  const auto r = ToChars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

}  // namespace qyx
