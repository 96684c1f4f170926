// The text of another modeller's file as its readers take it, whatever
// editor last saved it: a UTF-8 byte-order mark passed over, UTF-16 (with
// its byte-order mark, little- or big-endian) read as UTF-8, and the lines
// of a file that ends them with CR alone (no LF anywhere, as older Mac
// editors save) ended with LF. Any other text is left as it is, so that a
// line is the same line in every message.
#ifndef QYX_FORMATS_FILE_TEXT_H_
#define QYX_FORMATS_FILE_TEXT_H_

#include <string>
#include <string_view>

namespace qyx {

std::string ReaderText(std::string_view bytes);

}  // namespace qyx

#endif  // QYX_FORMATS_FILE_TEXT_H_
