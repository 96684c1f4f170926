/*
 * Brings a file's bytes to one form before parsing: the byte-order mark decides whether UTF-16 is
 * decoded, then a UTF-8 mark is dropped and lone CR line ends are replaced. Bytes without a UTF-16
 * mark are copied without checking that they are valid UTF-8.
 */
#include "formats/file_text.h"

#include <algorithm>
#include <cstdint>

namespace qyx {
namespace {

// Takes code points up to 0x10FFFF; surrogates must be replaced by the caller, since they would be
// encoded like other three-byte codes.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// UTF-16 after its byte-order mark as UTF-8; a lone surrogate, or an odd
// last byte, as U+FFFD.
std::string FromUtf16(std::string_view units, bool big_endian) {
  constexpr std::uint32_t kReplacement = 0xfffd;
  std::string out;
  out.reserve(units.size() / 2);
  // Reads two bytes, so i + 1 must lie inside the text.
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(units[i]);
    const auto b = static_cast<unsigned char>(units[i + 1]);
    return static_cast<std::uint32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < units.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xd800 && u < 0xdc00 && i + 3 < units.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xdc00 && low < 0xe000) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xd800 && u < 0xe000 ? kReplacement : u);
  }
  if (i < units.size()) AppendUtf8(out, kReplacement);
  return out;
}

}  // namespace

std::string ReaderText(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff")) {
    text = FromUtf16(bytes.substr(2), bytes[0] == '\xfe');
  } else {
    text = std::string(bytes);
  }
  if (text.starts_with("\xef\xbb\xbf")) text.erase(0, 3);
  // One LF anywhere leaves each CR in place, so CRLF files reach the readers unchanged.
  if (text.find('\n') == std::string::npos) std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

}  // namespace qyx
