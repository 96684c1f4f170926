// Pieces of JSON text for the page's bindings, which hand their results to
// JavaScript as JSON without a JSON library: a string quoted and escaped,
// and a number in the shortest text that reads back as the same double.
#ifndef QYX_IO_JSON_TEXT_H_
#define QYX_IO_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace qyx {

// `text` in double quotes: a quote and a backslash escaped, every control
// character as \u00XX; UTF-8 passes as it is.
std::string JsonString(std::string_view text);

// The shortest text that reads back as `value`; null for an infinity or NaN,
// which JSON has no number for.
std::string JsonNumber(double value);

}  // namespace qyx

#endif  // QYX_IO_JSON_TEXT_H_
