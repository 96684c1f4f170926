/*
 * Turns device bytes into plain text in one left-to-right pass, and cuts leading lines off such
 * text.
 */
#include "records/plain_lines.h"

namespace qyx {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::string_view kPageEject = "\f\b \r";  // after the CR LF of "1"

}  // namespace

std::string PlainLines(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Matched as a whole: byte by byte, its BS and blank would be copied and its CR would start
    // another line.
    if (bytes.substr(i, kPageEject.size()) == kPageEject) {
      text += '\f';
      i += kPageEject.size();
    } else if (bytes[i] == kCr) {
      text += kLf;
      i += (i + 1 < bytes.size() && bytes[i + 1] == kLf) ? 2 : 1;
    } else {
      text += bytes[i];
      ++i;
    }
  }
  if (!text.empty() && text.back() != kLf) text += kLf;
  return text;
}

std::string_view DropLines(std::string_view text, int count) {
  for (int n = 0; n < count; ++n) {
    const std::size_t end = text.find(kLf);
    // With fewer than `count` line ends nothing is left; otherwise the result still points into
    // the caller's text.
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  return text;
}

}  // namespace qyx
