// The formatted-record engine: a small interpreter of the format notation
// the program's records are written in, "(5X,'Freq.= ',F7.3,...)", with the
// descriptors nX, 'text', 1H1, Iw, Fw.d, Aw, "/" and a final "\".
//
// Notation accepted: "(" descriptors ")", separated by commas; the comma may
// be left out next to a "/" and before the final "\"; blanks between
// descriptors carry no meaning, blanks inside one are refused. Letters may
// be of either case. nH takes the n characters after the H as they stand.
// An A without a width is as wide as its item (the whole text on output,
// the whole variable on input).
// There are no repeat counts, groups or other descriptors. Widths run from 1
// to kMaxFieldWidth; Fw.d needs d < w, room for the decimal point.
#ifndef QYX_RECORDS_FORMAT_H_
#define QYX_RECORDS_FORMAT_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/io_status.h"

namespace qyx {

// A value for an I, F or A descriptor of a write.
struct WriteItem {
  enum class Kind { kInt, kReal, kText };
  WriteItem(int v) : kind(Kind::kInt), i(v) {}
  WriteItem(float v) : kind(Kind::kReal), f(v) {}
  WriteItem(std::string_view v) : kind(Kind::kText), text(v) {}
  Kind kind;
  int i = 0;
  float f = 0;
  std::string_view text;
};

// A variable for an I, F or A descriptor of a read. A text item is a
// fixed-width character array (the Aw width equals its size).
struct ReadItem {
  enum class Kind { kInt, kReal, kText };
  ReadItem(int& v) : kind(Kind::kInt), i(&v) {}
  ReadItem(float& v) : kind(Kind::kReal), f(&v) {}
  ReadItem(std::span<char> v) : kind(Kind::kText), text(v) {}
  Kind kind;
  int* i = nullptr;
  float* f = nullptr;
  std::span<char> text;
};

// Output records are held in a 128-character buffer; no single field may be
// wider. An input line holds at most 132 characters.
inline constexpr int kMaxFieldWidth = 128;
inline constexpr int kInputLineLength = 132;

struct Descriptor {
  enum class Kind { kSkip, kText, kInt, kReal, kAlpha, kSlash };
  Kind kind;
  int width = 0;     // nX: n; Iw, Fw.d, Aw: w; 0 for an A without width
  int decimals = 0;  // Fw.d: d
  std::string text;  // 'text' and 1H1
};

struct Format {
  std::vector<Descriptor> descriptors;
  bool leave_open = false;  // ends with "\"
};

// Parses a format. Returns false, with a reason, on anything outside the
// notation; the program's formats are literals checked by the tests.
bool ParseFormat(std::string_view text, Format& format, std::string& error);

// The parsed form of a format literal, parsed once and kept. A malformed
// literal is a programming error (assert).
const Format& CompiledFormat(std::string_view text);

// The records of a format, one per "/" plus the last; each holds its own
// descriptors (a read takes one input line per record).
std::vector<Format> SplitRecords(const Format& format);

// The number of I, F and A descriptors: the items a statement supplies.
int ItemCount(const Format& format);

// Number fields exactly as written by Iw and Fw.d: right-justified, a field
// of asterisks when the value does not fit.
//
// Fw.d rounds the exact decimal value of the float half away from zero, at
// the d-th decimal or at the 7th significant digit, whichever comes first;
// every digit position after that prints as zero. So 123456789.0 (the float
// 123456792) with F12.1 reads " 123456800.0". No zero stands before the
// point (.500), no minus before a value that rounds to zero; NaN and the
// infinities print as asterisks.
std::string FormatInt(int value, int width);
std::string FormatReal(float value, int width, int decimals);

// The records one write produces: one per "/" plus the last; the last is
// left open when the format ends with "\".
struct Records {
  std::vector<std::string> lines;
  bool leave_open = false;
};
Records BuildRecords(const Format& format, std::span<const WriteItem> items);

// Converts the fields of one input line (at most 132 characters, line end
// already removed) into the items, for a format of one record (no "/"; a
// read splits its format with SplitRecords). A failure carries status 14 and
// code 1274 (integer field) or 1236 (real field, also for a value beyond
// the range of a float), and `where` names the field's columns, e.g.
// "columns 12-18 (F7.3)"; the file is left to the unit. 'text' and nH take
// no columns on input.
IoStatus ConvertFields(const Format& format, std::string_view line,
                       std::span<const ReadItem> items);

// The same, and `end` is the column (counted from 0) after the last field
// taken, so that the caller can tell whether the line holds more than its
// fields: "100" read by I2 takes "10" and leaves the 0 at column 2.
IoStatus ConvertFields(const Format& format, std::string_view line,
                       std::span<const ReadItem> items, std::size_t& end);

}  // namespace qyx

#endif  // QYX_RECORDS_FORMAT_H_
