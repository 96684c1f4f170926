/*
 * Checks a design held in memory, turns one into the bytes of a design file and puts such bytes on
 * disk. Faults come back as values, not as exceptions made here: a refusal with an empty field
 * means none was found, and a writer's reason lands in why. The caller has to look at why before
 * it hands the bytes to StoreFile, which fills error only when it returns kFailed.
 */
#include "python/design_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "io/output_files.h"
#include "design/design_reader.h"
#include "design/toml_design.h"
#include "formats/maa_file.h"
#include "model/design_limits.h"
#include "records/byte_sink.h"

namespace qyx {

DesignRefusal InMemoryRefusal(const YagiDesign& d) {
  if (const LimitViolation v = CheckDesignLimits(d); !v.ok()) return RefusalOf(v, d);
  DesignRefusal r;
  auto refuse = [&](std::string field) {
    r.field = std::move(field);
    r.allowed = "a finite number";
    return r;
  };
  if (!std::isfinite(d.TransZo)) return refuse("TransZo");
  for (int i = 1; i < d.Numel; ++i) {
    if (!std::isfinite(d.ElSpace(i))) return refuse("ElSpace(" + std::to_string(i) + ")");
  }
  return r;
}

std::string DesignFileBytes(const YagiDesign& design, DesignKind kind, std::string& why,
                            const DesignDetails& details) {
  if (kind == DesignKind::kToml) return TomlDesignText(design, why, details);
  if (kind == DesignKind::kMaa) return MaaText(design, why);
  return FixedColumnDesignBytes(design, why);
}

namespace {

std::string Cause(const std::string& what, int e) { return what + ": " + std::strerror(e); }

}  // namespace

StoreOutcome StoreFile(const std::string& path, const std::string& bytes, bool replace,
                       std::string& error) {
  if (replace) {
    if (const std::optional<std::string> why = WriteOutputFile(path, bytes)) {
      error = *why;
      return StoreOutcome::kFailed;
    }
    return StoreOutcome::kStored;
  }
  struct stat info;
  // lstat looks at a symbolic link itself, so a link whose target is gone also counts as existing.
  if (::lstat(path.c_str(), &info) == 0) return StoreOutcome::kExists;

  // A new file: written whole under a temporary name beside it (hidden, and
  // named so that it cannot be taken for a design; O_EXCL makes it this
  // call's own), then linked into place, which refuses a file that
  // appeared meanwhile.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::filesystem::path name = target;
    // The process id keeps processes apart and the counter the calls within one; it is atomic
    // because Write calls here without the interpreter lock.
    name.replace_filename("." + target.filename().string() + ".tmp-" +
                          std::to_string(::getpid()) + "-" + std::to_string(counter++));
    temp = name.string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      error = Cause(path, errno);
      return StoreOutcome::kFailed;
    }
  }
  int e = WriteAll(fd, bytes);
  // The data are flushed before link gives them their final name, so path does not appear half
  // written. The first error is kept in e, while close and unlink run in either case.
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::link(temp.c_str(), path.c_str()) != 0) e = errno;
  ::unlink(temp.c_str());
  if (e == EEXIST) return StoreOutcome::kExists;
  if (e != 0) {
    error = Cause(path, e);
    return StoreOutcome::kFailed;
  }
  return StoreOutcome::kStored;
}

}  // namespace qyx
