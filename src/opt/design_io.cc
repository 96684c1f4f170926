#include "opt/design_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "batch/design_analysis.h"
#include "design/design_file.h"
#include "records/units.h"

namespace qyx {

std::string LoadDesign(const std::string& path, YagiDesign& design) {
  design = YagiDesign{};
  return LoadDesignFile(path, design);
}

bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  if (a.Label != b.Label || a.Numel != b.Numel || a.FreqLow != b.FreqLow ||
      a.FreqHigh != b.FreqHigh || a.TransZo != b.TransZo) {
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

std::string SaveDesign(const std::string& path, const YagiDesign& design) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  if (fs::is_directory(target)) return path + ": is a directory";
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file: a fresh name beside the target, made by mkstemp so
  // that no existing file is ever opened.
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) return path + ": cannot create a temporary file beside it: " + std::strerror(errno);
  // The mode a new file would get, not mkstemp's owner-only one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);

  std::ostringstream screen;
  Environment env;
  env.screen = &screen;
  std::string error;
  {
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
