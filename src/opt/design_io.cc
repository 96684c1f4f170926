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
  std::string temp, error;
  const int fd = TempBeside(path, temp, error);
  if (fd < 0) return error;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path + ": cannot write: " + std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error.empty()) error = path + ": cannot write: " + std::strerror(errno);
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": cannot rename the temporary file into place: " + std::strerror(errno);
  }
  if (!error.empty()) std::remove(temp.c_str());
  return error;
}

std::string SaveDesign(const std::string& path, const YagiDesign& design) {
  std::string temp, error;
  const int fd = TempBeside(path, temp, error);
  if (fd < 0) return error;
  ::close(fd);

  std::ostringstream screen;
  Environment env;
  env.screen = &screen;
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
