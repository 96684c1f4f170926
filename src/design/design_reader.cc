#include "design/design_reader.h"

#include <cassert>
#include <fstream>
#include <iterator>
#include <sstream>

#include "design/design_file.h"
#include "design/toml_design.h"
#include "model/design_limits.h"
#include "records/units.h"

namespace qyx {
namespace {

// To the units a bare name such as "con.yag" or "prn.yag" is a device; with
// a directory part every name is a disk file, which is what a path on the
// command line means.
std::string DiskFileName(const std::string& path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

std::string FailureText(const std::string& path, const IoStatus& s) {
  return path + ": " + StatusText(s.status) + " error (code " + std::to_string(s.code) + "), " +
         s.where;
}

std::string Refusal(const std::string& path, const DesignRefusal& r) {
  return path + ": line " + std::to_string(r.line) + ": " + r.field + " must be " + r.allowed;
}

void ReadFixedColumn(const std::string& path, DesignRead& read) {
  read.format = DesignFormat::kFixedColumn;
  std::ostringstream screen;
  Environment env;
  env.screen = &screen;
  Units units(env);
  IoStatus s = units.Open(kDesignUnit, DiskFileName(path), OpenStatus::kOpenExisting);
  DesignRefusal refusal;
  if (s.ok()) s = ReadDesign(units, read.design, refusal);
  const IoStatus closed = units.Close(kDesignUnit);
  if (s.ok()) s = closed;
  if (!s.ok()) {
    read.error = FailureText(path, s);
  } else if (refusal.refused()) {
    read.error = Refusal(path, refusal);
  } else {
    // ReadDesign refuses every value outside the limits as it reads it.
    assert(CheckDesignLimits(read.design).ok());
  }
}

bool NamedToml(const std::string& path) {
  constexpr std::string_view kSuffix = ".toml";
  return path.size() >= kSuffix.size() &&
         std::string_view(path).substr(path.size() - kSuffix.size()) == kSuffix;
}

}  // namespace

bool LooksFixedColumn(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return false;
  return text.substr(first_end + 1).starts_with(" Numel =");
}

DesignRead ReadAnyDesign(const std::string& path) {
  DesignRead read;
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that cannot be opened gets the fixed-column reader's message,
  // the one qyx-batch has always given.
  if (!in || LooksFixedColumn(text)) {
    ReadFixedColumn(path, read);
    return read;
  }
  const TomlRead toml = ReadTomlDesign(text, path);
  if (toml.not_toml && !NamedToml(path)) {
    ReadFixedColumn(path, read);
    return read;
  }
  read.format = DesignFormat::kToml;
  if (!toml.ok()) {
    read.error = path + ": line " + std::to_string(toml.fault->line) + ", column " +
                 std::to_string(toml.fault->column) + ": " + toml.fault->message;
    return read;
  }
  read.design = toml.design;
  read.details = toml.details;
  assert(CheckDesignLimits(read.design).ok());
  return read;
}

bool WriteFixedColumnDesign(const YagiDesign& design, const std::string& path, std::string& error) {
  std::ostringstream screen;
  Environment env;
  env.screen = &screen;
  Units units(env);
  IoStatus s = units.Open(kDesignUnit, DiskFileName(path), OpenStatus::kOpenWrite);
  if (s.ok()) s = WriteDesign(units, design);
  const IoStatus closed = units.Close(kDesignUnit);
  if (s.ok()) s = closed;
  if (!s.ok()) error = FailureText(path, s);
  return s.ok();
}

}  // namespace qyx
