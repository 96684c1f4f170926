// Text that came from outside (a design's label, a file name, nec2c's own
// words) as qyx-batch shows it: every byte that a terminal could take as a
// command is written as a visible escape, so that a label holding an escape
// sequence cannot move the cursor, retitle the window or recolour the
// screen of whoever reads the output.
#ifndef QYX_IO_SHOWN_TEXT_H_
#define QYX_IO_SHOWN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qyx {

// `text` with each control character (C0, DEL, and C1 written as UTF-8) and
// each byte that is not part of a well-formed UTF-8 character written as
// \xHH, two upper-case hex digits; every other character stands as it is.
// With `keep_line_ends`, LF stays a line end (for whole reports).
std::string ShownText(std::string_view text, bool keep_line_ends = false);

// The length of the well-formed UTF-8 character of 2 to 4 bytes that starts
// at text[at] (no overlong form, no surrogate, nothing above U+10FFFF),
// with its code point in `code`; 0 when there is none there.
std::size_t Utf8CharLength(std::string_view text, std::size_t at, char32_t& code);

// A code point in the range of the C1 control characters, U+0080 to U+009F.
inline bool IsC1Control(char32_t code) { return code >= 0x80 && code <= 0x9F; }

}  // namespace qyx

#endif  // QYX_IO_SHOWN_TEXT_H_
