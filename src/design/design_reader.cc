#include "design/design_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sstream>

#include "design/design_file.h"
#include "design/length_units.h"
#include "design/toml_design.h"
#include "formats/maa_file.h"
#include "formats/nec_reader.h"
#include "model/band_values.h"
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

// The whole of the file at `path`, at most kMaxDesignBytes of it; empty
// and `error` set when it is no file to read, cannot be opened (`error`
// left empty: the fixed-column reader then gives its own message) or is
// larger than any design.
enum class Whole { kRead, kCannotOpen, kRefused };
Whole ReadWhole(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Whole::kCannotOpen;
  struct stat info;
  Whole outcome = Whole::kRead;
  if (::fstat(fd, &info) != 0) {
    error = path + ": " + std::strerror(errno);
    outcome = Whole::kRefused;
  } else if (S_ISDIR(info.st_mode)) {
    error = path + ": is a directory, not a design file";
    outcome = Whole::kRefused;
  } else if (S_ISREG(info.st_mode) && info.st_size > kMaxDesignBytes) {
    error = path + ": " + std::to_string(info.st_size) + " bytes is larger than any design file (" +
            DesignSizeLimitText() + ")";
    outcome = Whole::kRefused;
  } else {
    // A pipe or a device is read as it comes, up to one block past the limit.
    char buffer[65536];
    while (outcome == Whole::kRead) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        error = path + ": " + std::strerror(errno);
        outcome = Whole::kRefused;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > kMaxDesignBytes) {
        error = path + ": more than " + DesignSizeLimitText() + ", larger than any design file";
        outcome = Whole::kRefused;
      }
    }
  }
  ::close(fd);
  if (outcome != Whole::kRead) text.clear();
  return outcome;
}

bool NamedToml(const std::string& path) {
  constexpr std::string_view kSuffix = ".toml";
  return path.size() >= kSuffix.size() &&
         std::string_view(path).substr(path.size() - kSuffix.size()) == kSuffix;
}

}  // namespace

std::string DesignSizeLimitText() {
  return std::to_string(kMaxDesignBytes / (1024 * 1024)) + " MiB";
}

bool LooksFixedColumn(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return false;
  return text.substr(first_end + 1).starts_with(" Numel =");
}

std::string ApplyBandTo(YagiDesign& design, const Band& band) {
  design.FreqLow = band.low;
  design.FreqHigh = band.high;
  if (!CheckDesignLimits(design).ok()) return "the band's frequencies must be above 0 MHz";
  for (const float edge : {design.FreqLow, design.FreqHigh}) {
    if (std::string why = FrequencyLimitText(edge, "the band's frequencies"); !why.empty()) return why;
  }
  // As the readers refuse it in a design's own band.
  if (int first = 0, second = 0; ElementsAtOnePlace(design, first, second)) {
    return "in the band asked for, " + AtOnePlaceText(first, second);
  }
  return {};
}

namespace {

// The band asked for, in place of the design's own.
void ApplyBand(const std::string& path, const DesignReadOptions& options, DesignRead& read) {
  if (!read.ok() || !options.band) return;
  if (const std::string why = ApplyBandTo(read.design, *options.band); !why.empty()) {
    read.error = path + ": " + why;
  }
}

DesignRead ReadOtherFormat(const std::string& path, const std::string& text,
                           const DesignReadOptions& options, DesignFormat format) {
  DesignRead read;
  read.format = format;
  const FormatOptions formats{options.band, options.ignore_ground};
  const FormatRead r = format == DesignFormat::kNec ? ReadNecDeck(text, formats)
                                                    : ReadMaaFile(text, formats);
  read.warnings = r.warnings;
  if (!r.ok()) {
    read.error = path + ": " + r.error;
    return read;
  }
  read.design = r.design;
  read.details.ground = r.ground;
  // Both formats are in metres: a conversion to TOML keeps them.
  read.details.unit = LengthUnitNamed("m");
  assert(read.details.unit != nullptr);
  assert(CheckDesignLimits(read.design).ok());
  // A phased design is one the fixed-column file can hold, as a TOML
  // design's must be.
  std::string why;
  if (read.design.Feed.kind == FeedKind::kPhased && !FixedColumnCanHold(read.design, why)) {
    read.error = path + ": a phased design the fixed-column design file cannot hold: " + why;
  }
  return read;
}

// What a refusal of a file whose kind its content does not tell adds.
constexpr const char* kTriedAs =
    " (read as a fixed-column design file: it is not TOML, a NEC-2 deck, whose first card is CM, "
    "CE or GW, or a .maa file, whose line 2 is \"*\")";

// The design in the file, told by its content.
DesignRead ReadByContent(const std::string& path, const DesignReadOptions& options) {
  DesignRead read;
  std::string text;
  const Whole whole = ReadWhole(path, text, read.error);
  if (whole == Whole::kRefused) return read;
  // A file that cannot be opened gets the fixed-column reader's message,
  // the one qyx-batch has always given.
  if (whole == Whole::kCannotOpen || LooksFixedColumn(text)) {
    ReadFixedColumn(path, read);
    return read;
  }
  if (LooksNecDeck(text)) return ReadOtherFormat(path, text, options, DesignFormat::kNec);
  if (LooksMaaFile(text)) return ReadOtherFormat(path, text, options, DesignFormat::kMaa);
  const TomlRead toml = ReadTomlDesign(text, path);
  if (toml.not_toml && !NamedToml(path)) {
    ReadFixedColumn(path, read);
    // Not told by its content: say what else it was tried as.
    if (!read.ok()) read.error += kTriedAs;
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

}  // namespace

DesignRead ReadAnyDesign(const std::string& path, const DesignReadOptions& options) {
  DesignRead read = ReadByContent(path, options);
  ApplyBand(path, options, read);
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

std::string FixedColumnDesignBytes(const YagiDesign& design, std::string& why,
                                   YagiDesign* read_back) {
  if (!FixedColumnCanHold(design, why)) return {};
  std::error_code ec;
  std::string dir = (std::filesystem::temp_directory_path(ec) / "qyx-design-XXXXXX").string();
  if (ec || ::mkdtemp(dir.data()) == nullptr) {
    why = "no private temporary directory could be made: " + std::string(std::strerror(errno));
    return {};
  }
  const std::string file = dir + "/design.yag";
  std::string bytes;
  if (WriteFixedColumnDesign(design, file, why)) {
    // The columns may show a measure above 0 as ".000", which the reader
    // then refuses; the file must read back.
    const DesignRead back = ReadAnyDesign(file);
    if (!back.ok()) {
      why = "it would not read back (" + back.error.substr(file.size() + 2) + ")";
    } else {
      if (read_back != nullptr) *read_back = back.design;
      std::string ignored;
      if (ReadWhole(file, bytes, ignored) != Whole::kRead) {
        why = "the design file written could not be read back";
      }
    }
  }
  std::filesystem::remove_all(dir, ec);
  if (!why.empty()) return {};
  return bytes;
}

}  // namespace qyx
