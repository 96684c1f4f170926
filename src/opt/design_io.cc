#include "opt/design_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "io/output_files.h"
#include "design/design_file.h"
#include "design/design_reader.h"
#include "design/toml_design.h"
#include "records/units.h"

namespace qyx {

std::string LoadDesign(const std::string& path, YagiDesign& design, DesignDetails* details) {
  DesignRead read = ReadAnyDesign(path);
  design = read.design;
  if (details != nullptr) *details = read.details;
  return read.error;
}

bool NamesToml(const std::string& path) {
  return std::filesystem::path(path).extension() == ".toml";
}

bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  if (a.Label != b.Label || a.Numel != b.Numel || a.FreqLow != b.FreqLow ||
      a.FreqHigh != b.FreqHigh || a.TransZo != b.TransZo || a.Feed.kind != b.Feed.kind ||
      a.Feed.DrivenEl != b.Feed.DrivenEl) {
    return false;
  }
  for (int i = 1; i <= a.Numel; ++i) {
    if (a.MaxSeg(i) != b.MaxSeg(i)) return false;
    if (i < a.Numel && a.ElSpace(i) != b.ElSpace(i)) return false;
    for (int j = 1; j <= a.MaxSeg(i); ++j) {
      if (a.SegDia(i, j) != b.SegDia(i, j) || a.SegLen(i, j) != b.SegLen(i, j)) return false;
    }
  }
  return true;
}

namespace {

// A fresh temporary file beside `path`, made by mkstemp so that no existing
// file is ever opened, with the mode a new file would get; its descriptor,
// or -1 with `error` set.
int TempBeside(const std::string& path, std::string& temp, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  if (fs::is_directory(target)) {
    error = path + ": is a directory";
    return -1;
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    return -1;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

}  // namespace

std::string SaveText(const std::string& path, const std::string& bytes) {
  return WriteOutputFile(path, bytes).value_or("");
}

std::string CannotHold(const std::string& path, const YagiDesign& design) {
  std::string why;
  if (NamesToml(path) || FixedColumnCanHold(design, why)) return {};
  return path + ": a fixed-column design file cannot hold this design (" + why +
         "); name it with .toml to write it as TOML";
}

std::string SaveDesign(const std::string& path, const YagiDesign& design,
                       const DesignDetails& details) {
  if (NamesToml(path)) {
    std::string why;
    const std::string toml = TomlDesignText(design, why, details);
    if (toml.empty()) return path + ": the design cannot be written as TOML: " + why;
    const TomlRead back = ReadTomlDesign(toml, path);
    if (!back.ok() || !SameDesign(back.design, design)) {
      return path + ": the design's TOML text does not read back as the same design";
    }
    return SaveText(path, toml);
  }
  if (std::string e = CannotHold(path, design); !e.empty()) return e;

  // The fixed-column records go through the units to a temporary file
  // beside BEST, which is read back before it is renamed into place.
  std::string temp, error;
  const int fd = TempBeside(path, temp, error);
  if (fd < 0) return error;
  ::close(fd);
  {
    std::ostringstream screen;
    Environment env;
    env.screen = &screen;
    Units units(env);
    IoStatus s = units.Open(kDesignUnit, temp, OpenStatus::kOpenWrite);
    if (s.ok()) s = WriteDesign(units, design);
    const IoStatus closed = units.Close(kDesignUnit);
    if (s.ok()) s = closed;
    if (!s.ok()) error = path + ": cannot write the design (" + s.where + ")";
  }
  if (error.empty()) {
    YagiDesign back;
    const std::string read = LoadDesign(temp, back);
    if (!read.empty()) {
      error = path + ": the written design does not read back: " + read;
    } else if (!SameDesign(back, design)) {
      error = path + ": the written design reads back with other values";
    }
  }
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": cannot rename the temporary file into place: " + std::strerror(errno);
  }
  if (!error.empty()) std::remove(temp.c_str());
  return error;
}

}  // namespace qyx
