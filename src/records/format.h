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

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/io_status.h"

namespace qyx {

// A decimal digit, in any locale.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// Appends one descriptor to `format`; the parser's only contact with the
// parsed form, so that the parser itself can run while the program is
// compiled.
void AddDescriptor(Format& format, Descriptor::Kind kind, int width, int decimals,
                   std::string_view text);

// A cursor over the format text that records the first complaint. With no
// Format to fill it only checks the notation, which it can do in a
// constant expression.
class FormatParser {
 public:
  constexpr FormatParser(std::string_view text, Format* format) : text_(text), format_(format) {}

  constexpr bool Parse() {
    SkipBlanks();
    if (!Take('(')) return Fail("a format begins with \"(\"");
    SkipBlanks();
    if (Take(')')) return End();  // "()": one empty record
    for (;;) {
      if (!ParseDescriptor()) return false;
      SkipBlanks();
      if (Take(')')) return End();
      if (leave_open_) return Fail("\"\\\" must be the last descriptor");
      if (Take(',')) {
        SkipBlanks();
        if (Peek() == ')') return Fail("a comma must be followed by a descriptor");
        continue;
      }
      // Without a comma, only a slash may follow, precede, or a final "\".
      if (Peek() == '/' || Peek() == '\\' || last_ == Descriptor::Kind::kSlash) continue;
      return Fail("descriptors must be separated by commas");
    }
  }

  // After a failed Parse: the 1-based column of the complaint and its text.
  constexpr std::size_t column() const { return fail_pos_ + 1; }
  constexpr const char* reason() const { return reason_; }

 private:
  constexpr bool ParseDescriptor() {
    SkipBlanks();
    const char c = Peek();
    if (c == '\'') return ParseText();
    if (c == '/') {
      ++pos_;
      Add(Descriptor::Kind::kSlash);
      return true;
    }
    if (c == '\\') {
      ++pos_;
      leave_open_ = true;
      if (format_ != nullptr) format_->leave_open = true;
      return true;
    }
    if (IsDigit(c)) {
      int n = 0;
      if (!Number(n)) return false;
      const char letter = Upper(Peek());
      if (letter == 'X') {
        ++pos_;
        Add(Descriptor::Kind::kSkip, n);
        return true;
      }
      if (letter == 'H') {
        ++pos_;
        if (pos_ + n > text_.size()) return Fail("nH needs n characters after the H");
        Add(Descriptor::Kind::kText, 0, 0, text_.substr(pos_, n));
        pos_ += n;
        return true;
      }
      return Fail("a count stands only before X or H");
    }
    const char letter = Upper(c);
    if (letter == 'I') {
      ++pos_;
      int w = 0;
      if (!Number(w)) return false;
      Add(Descriptor::Kind::kInt, w);
      return true;
    }
    if (letter == 'A') {
      ++pos_;
      int w = 0;  // A alone: as wide as its item
      if (IsDigit(Peek()) && !Number(w)) return false;
      Add(Descriptor::Kind::kAlpha, w);
      return true;
    }
    if (letter == 'F') {
      ++pos_;
      int w = 0;
      if (!Number(w)) return false;
      if (!Take('.')) return Fail("Fw.d needs a decimal count after a point");
      int d = 0;
      if (!Number(d, 0)) return false;
      if (d >= w) return Fail("Fw.d needs room for the point: d below w");
      Add(Descriptor::Kind::kReal, w, d);
      return true;
    }
    return Fail("not a descriptor of the notation");
  }

  constexpr bool ParseText() {
    ++pos_;  // the opening apostrophe
    const std::size_t close = text_.find('\'', pos_);
    if (close == std::string_view::npos) return Fail("text without its closing apostrophe");
    if (close == pos_) return Fail("empty text ''");
    Add(Descriptor::Kind::kText, 0, 0, text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    return true;
  }

  // An unsigned count from `least` to kMaxFieldWidth.
  constexpr bool Number(int& n, int least = 1) {
    if (!IsDigit(Peek())) return Fail("a width or count is missing");
    n = 0;
    while (IsDigit(Peek())) {
      n = n * 10 + (text_[pos_] - '0');
      ++pos_;
      if (n > kMaxFieldWidth) return Fail("a width or count above 128");
    }
    if (n < least) return Fail("a width or count of 0");
    return true;
  }

  constexpr bool End() {
    SkipBlanks();
    if (pos_ != text_.size()) return Fail("text after the closing \")\"");
    return true;
  }

  constexpr void Add(Descriptor::Kind kind, int width = 0, int decimals = 0,
                     std::string_view text = {}) {
    last_ = kind;
    if (format_ != nullptr) AddDescriptor(*format_, kind, width, decimals, text);
  }
  static constexpr char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  constexpr char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  constexpr bool Take(char c) {
    if (Peek() != c || pos_ >= text_.size()) return false;
    ++pos_;
    return true;
  }
  constexpr void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  constexpr bool Fail(const char* reason) {
    reason_ = reason;
    fail_pos_ = pos_;
    return false;
  }

  std::string_view text_;
  Format* format_;
  std::size_t pos_ = 0;
  Descriptor::Kind last_ = Descriptor::Kind::kSkip;
  bool leave_open_ = false;
  const char* reason_ = "";
  std::size_t fail_pos_ = 0;
};

// Parses a format. Returns false, with a reason, on anything outside the
// notation.
bool ParseFormat(std::string_view text, Format& format, std::string& error);

// Reached only while a malformed format literal is being compiled: not a
// constant expression, so the build stops at that literal.
void MalformedFormatLiteral();

// The text of a format the program writes or reads with. A literal is
// checked as the program is compiled, so a malformed format never builds;
// text made at run time (tests, the fuzz targets) goes through Checked.
class FormatText {
 public:
  consteval FormatText(const char* literal) : text_(literal) {
    if (!FormatParser(text_, nullptr).Parse()) MalformedFormatLiteral();
  }

  // The text as a FormatText, or nothing when it is outside the notation.
  static std::optional<FormatText> Checked(std::string_view text) {
    if (!FormatParser(text, nullptr).Parse()) return std::nullopt;
    return FormatText(text, Unchecked{});
  }

  constexpr std::string_view view() const { return text_; }

 private:
  struct Unchecked {};
  constexpr FormatText(std::string_view text, Unchecked) : text_(text) {}

  std::string_view text_;
};

// The parsed form of a format, parsed once and kept.
const Format& CompiledFormat(FormatText text);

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
