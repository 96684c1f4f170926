#include "batch/design_convert.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "batch/batch.h"
#include "analysis/design_warnings.h"
#include "io/shown_text.h"
#include "design/design_reader.h"
#include "design/toml_design.h"

namespace qyx {
namespace {

constexpr const char* kProgram = "qyx-batch: ";

enum class Target { kToml, kFixedColumn };

// A file beside `out` that nobody else has, created empty; its name, or
// empty with `error` set.
std::string TemporaryBeside(const std::filesystem::path& out, std::string& error) {
  const std::filesystem::path dir = out.has_parent_path() ? out.parent_path() : ".";
  std::string name = (dir / ("." + out.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    error = "no temporary file could be made beside it (" + std::string(std::strerror(errno)) + ")";
    return {};
  }
  close(fd);
  return std::string(buffer.data());
}

bool WriteText(const std::string& file, const std::string& text, std::string& error) {
  FILE* f = std::fopen(file.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr) ok = (std::fflush(f) == 0) && ok && fsync(fileno(f)) == 0;
  if (f != nullptr) ok = (std::fclose(f) == 0) && ok;
  if (!ok) error = std::strerror(errno);
  return ok;
}

}  // namespace

int ConvertDesign(const std::string& in, const std::string& out, std::ostream& err) {
  const std::filesystem::path target(out);
  Target kind;
  if (target.extension() == ".toml") {
    kind = Target::kToml;
  } else if (target.extension() == ".yag") {
    kind = Target::kFixedColumn;
  } else {
    err << kProgram << ShownText(out)
        << ": the converted design's name must end in .toml (a TOML design) "
        << "or .yag (the fixed-column file)\n";
    return kBatchBadUsage;
  }
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    err << kProgram << ShownText(out) << ": already exists; a conversion never writes over a file\n";
    return kBatchDesignFailed;
  }

  const DesignRead read = ReadAnyDesign(in);
  if (!read.ok()) {
    err << kProgram << ShownText(read.error) << "\n";
    return kBatchDesignFailed;
  }
  for (const std::string& warning : DesignWarnings(read.design)) {
    err << kProgram << ShownText(in) << ": warning: " << ShownText(warning) << "\n";
  }

  std::string why;
  std::string text;
  if (kind == Target::kToml) {
    // In the design's own unit, with its boom mounting.
    text = TomlDesignText(read.design, why, read.details);
  } else if (FixedColumnCanHold(read.design, why) && read.details.boom) {
    err << kProgram << ShownText(in) << ": warning: the fixed-column file has no place for the "
        << "boom mounting; " << ShownText(out) << " leaves it out\n";
  }
  if (!why.empty()) {
    err << kProgram << ShownText(in) << ": cannot be converted to " << ShownText(out) << ": "
        << ShownText(why) << "\n";
    return kBatchDesignFailed;
  }

  const std::string temporary = TemporaryBeside(target, why);
  bool written = !temporary.empty();
  if (written) {
    written = kind == Target::kToml ? WriteText(temporary, text, why)
                                    : WriteFixedColumnDesign(read.design, temporary, why);
  }
  if (written) {
    // link() refuses an existing name, so nothing that appeared meanwhile
    // is replaced.
    std::filesystem::create_hard_link(temporary, target, ec);
    if (ec) why = ec.message();
    written = !ec;
  }
  if (!temporary.empty()) std::filesystem::remove(temporary, ec);
  if (!written) {
    err << kProgram << ShownText(out) << ": could not be written: " << why << "\n";
    return kBatchDesignFailed;
  }
  return kBatchOk;
}

}  // namespace qyx
