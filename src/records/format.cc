// Parsing of the format notation into descriptors, and the cache of the
// program's format literals.
#include "records/format.h"

#include <cassert>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qyx {

namespace {


Descriptor Make(Descriptor::Kind kind, int width = 0, int decimals = 0, std::string text = {}) {
  Descriptor d;
  d.kind = kind;
  d.width = width;
  d.decimals = decimals;
  d.text = std::move(text);
  return d;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A cursor over the format text that records the first complaint.
class FormatParser {
 public:
  FormatParser(std::string_view text, Format& format, std::string& error)
      : text_(text), format_(format), error_(error) {}

  bool Parse() {
    format_ = Format{};
    SkipBlanks();
    if (!Take('(')) return Fail("a format begins with \"(\"");
    SkipBlanks();
    if (Take(')')) return End();  // "()": one empty record
    for (;;) {
      if (!ParseDescriptor()) return false;
      SkipBlanks();
      if (Take(')')) return End();
      if (format_.leave_open) return Fail("\"\\\" must be the last descriptor");
      const Descriptor::Kind last = format_.descriptors.back().kind;
      if (Take(',')) {
        SkipBlanks();
        if (Peek() == ')') return Fail("a comma must be followed by a descriptor");
        continue;
      }
      // Without a comma, only a slash may follow, precede, or a final "\".
      if (Peek() == '/' || Peek() == '\\' || last == Descriptor::Kind::kSlash) continue;
      return Fail("descriptors must be separated by commas");
    }
  }

 private:
  bool ParseDescriptor() {
    SkipBlanks();
    const char c = Peek();
    if (c == '\'') return ParseText();
    if (c == '/') {
      ++pos_;
      Add(Make(Descriptor::Kind::kSlash));
      return true;
    }
    if (c == '\\') {
      ++pos_;
      format_.leave_open = true;
      return true;
    }
    if (IsDigit(c)) {
      int n = 0;
      if (!Number(n)) return false;
      const char letter = Upper(Peek());
      if (letter == 'X') {
        ++pos_;
        Add(Make(Descriptor::Kind::kSkip, n));
        return true;
      }
      if (letter == 'H') {
        ++pos_;
        if (pos_ + n > text_.size()) return Fail("nH needs n characters after the H");
        Add(Make(Descriptor::Kind::kText, 0, 0, std::string(text_.substr(pos_, n))));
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
      Add(Make(Descriptor::Kind::kInt, w));
      return true;
    }
    if (letter == 'A') {
      ++pos_;
      int w = 0;  // A alone: as wide as its item
      if (IsDigit(Peek()) && !Number(w)) return false;
      Add(Make(Descriptor::Kind::kAlpha, w));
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
      Add(Make(Descriptor::Kind::kReal, w, d));
      return true;
    }
    return Fail("not a descriptor of the notation");
  }

  bool ParseText() {
    ++pos_;  // the opening apostrophe
    const std::size_t close = text_.find('\'', pos_);
    if (close == std::string_view::npos) return Fail("text without its closing apostrophe");
    if (close == pos_) return Fail("empty text ''");
    Add(Make(Descriptor::Kind::kText, 0, 0, std::string(text_.substr(pos_, close - pos_))));
    pos_ = close + 1;
    return true;
  }

  // An unsigned count from `least` to kMaxFieldWidth.
  bool Number(int& n, int least = 1) {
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

  bool End() {
    SkipBlanks();
    if (pos_ != text_.size()) return Fail("text after the closing \")\"");
    return true;
  }

  void Add(Descriptor d) { format_.descriptors.push_back(std::move(d)); }
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c || pos_ >= text_.size()) return false;
    ++pos_;
    return true;
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool Fail(const char* reason) {
    error_ = "column " + std::to_string(pos_ + 1) + ": " + reason;
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Format& format_;
  std::string& error_;
};

}  // namespace

bool ParseFormat(std::string_view text, Format& format, std::string& error) {
  return FormatParser(text, format, error).Parse();
}

const Format& CompiledFormat(std::string_view text) {
  // The cache only grows, and a map never moves its entries, so a reference
  // handed out stays valid while other threads add formats; the lock makes
  // the look-up and the insertion safe when several sweeps run at once.
  static std::mutex cache_lock;
  static std::map<std::string, Format, std::less<>> cache;
  const std::lock_guard<std::mutex> hold(cache_lock);
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  Format format;
  std::string error;
  const bool parsed = ParseFormat(text, format, error);
  assert(parsed && "malformed format literal");
  if (!parsed) format = Format{};
  return cache.emplace(std::string(text), std::move(format)).first->second;
}

std::vector<Format> SplitRecords(const Format& format) {
  std::vector<Format> records(1);
  for (const Descriptor& d : format.descriptors) {
    if (d.kind == Descriptor::Kind::kSlash) {
      records.emplace_back();
    } else {
      records.back().descriptors.push_back(d);
    }
  }
  records.back().leave_open = format.leave_open;
  return records;
}

int ItemCount(const Format& format) {
  int count = 0;
  for (const Descriptor& d : format.descriptors) {
    if (d.kind == Descriptor::Kind::kInt || d.kind == Descriptor::Kind::kReal ||
        d.kind == Descriptor::Kind::kAlpha) {
      ++count;
    }
  }
  return count;
}

}  // namespace qyx
