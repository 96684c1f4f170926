// The formatted-record engine: a small interpreter of the format notation
// the program's records are written in, "(5X,'Freq.= ',F7.3,...)", with the
// descriptors nX, 'text', 1H1, Iw, Fw.d, Aw, "/" and a final "\".
#ifndef QYX_OUTPUT_FORMAT_H_
#define QYX_OUTPUT_FORMAT_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/io_status.h"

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

struct Descriptor {
  enum class Kind { kSkip, kText, kInt, kReal, kAlpha, kSlash };
  Kind kind;
  int width = 0;     // nX: n; Iw, Fw.d, Aw: w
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

// Number fields exactly as written by Iw and Fw.d.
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
// already removed) into the items. A failure carries status 14 and code 1274
// (integer field) or 1236 (real field); file and where are left to the unit.
IoStatus ConvertFields(const Format& format, std::string_view line,
                       std::span<const ReadItem> items);

}  // namespace qyx

#endif  // QYX_OUTPUT_FORMAT_H_
