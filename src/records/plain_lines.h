// What a device shows for the bytes the record engine sent it, as plain text
// lines ended by LF: the carriage-control bytes before each record (blank:
// CR LF, "0": CR LF LF, "1": CR LF FF BS SP CR) become line ends, a page
// eject becomes a form feed, and the line still pending at the end is ended.
// A lone CR, which overprints the line on a printer, starts a new line.
#ifndef QYX_RECORDS_PLAIN_LINES_H_
#define QYX_RECORDS_PLAIN_LINES_H_

#include <string>
#include <string_view>

namespace qyx {

std::string PlainLines(std::string_view device_bytes);

// `text` without its first `count` lines.
std::string_view DropLines(std::string_view text, int count);

}  // namespace qyx

#endif  // QYX_RECORDS_PLAIN_LINES_H_
