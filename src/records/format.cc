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


}  // namespace

bool ParseFormat(std::string_view text, Format& format, std::string& error) {
  format = Format{};
  FormatParser parser(text, &format);
  if (parser.Parse()) return true;
  error = "column " + std::to_string(parser.column()) + ": " + parser.reason();
  return false;
}

void MalformedFormatLiteral() {}

void AddDescriptor(Format& format, Descriptor::Kind kind, int width, int decimals,
                   std::string_view text) {
  Descriptor d;
  d.kind = kind;
  d.width = width;
  d.decimals = decimals;
  d.text = std::string(text);
  format.descriptors.push_back(std::move(d));
}

const Format& CompiledFormat(FormatText format_text) {
  const std::string_view text = format_text.view();
  // The cache only grows, and a map never moves its entries, so a reference
  // handed out stays valid while other threads add formats; the lock makes
  // the look-up and the insertion safe when several sweeps run at once.
  static std::mutex cache_lock;
  static std::map<std::string, Format, std::less<>> cache;
  const std::lock_guard<std::mutex> hold(cache_lock);
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  Format format;
  std::string error;
  // FormatText admits only formats that parse.
  [[maybe_unused]] const bool parsed = ParseFormat(text, format, error);
  assert(parsed);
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
