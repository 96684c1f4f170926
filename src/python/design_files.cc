#include "python/design_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "model/design_limits.h"
#include "records/format.h"
#include "records/units.h"

namespace qyx {
namespace {

std::string ElementName(const char* name, int i) {
  return std::string(name) + '(' + std::to_string(i) + ')';
}

std::string SegmentName(const char* name, int i, int j) {
  return std::string(name) + '(' + std::to_string(i) + ',' + std::to_string(j) + ')';
}

DesignRefusal Refused(std::string field, std::string allowed) {
  DesignRefusal r;
  r.field = std::move(field);
  r.allowed = std::move(allowed);
  return r;
}

bool Refuses(const DesignRefusal& r) { return !r.field.empty(); }

// The real field of a design-file record, "(11X,F7.3)" giving F7.3.
const Descriptor& RealField(FormatText record) {
  for (const Descriptor& d : CompiledFormat(record).descriptors) {
    if (d.kind == Descriptor::Kind::kReal) return d;
  }
  assert(false && "a design-file record without a real field");
  return CompiledFormat(record).descriptors.front();
}

// Refuses `value` when its field shows asterisks, or, for a measure that
// must be above 0, no digit but zeros.
DesignRefusal Shown(std::string field, float value, FormatText record, bool positive) {
  const Descriptor& d = RealField(record);
  const std::string shown = FormatReal(value, d.width, d.decimals);
  const std::string name = "F" + std::to_string(d.width) + "." + std::to_string(d.decimals);
  if (shown.find('*') != std::string::npos) {
    return Refused(std::move(field), "a value its field " + name + " can show");
  }
  if (positive && shown.find_first_of("123456789") == std::string::npos) {
    return Refused(std::move(field), "a value its field " + name + " shows above 0");
  }
  return {};
}

}  // namespace

DesignRefusal InMemoryRefusal(const YagiDesign& d) {
  if (const LimitViolation v = CheckDesignLimits(d); !v.ok()) return RefusalOf(v);
  constexpr const char* kFinite = "a finite number";
  if (!std::isfinite(d.TransZo)) return Refused("TransZo", kFinite);
  for (int i = 1; i < d.Numel; ++i) {
    if (!std::isfinite(d.ElSpace(i))) return Refused(ElementName("ElSpace", i), kFinite);
  }
  return {};
}

DesignRefusal FixedColumnRefusal(const YagiDesign& d) {
  DesignRefusal r;
  if (Refuses(r = Shown("FreqLow", d.FreqLow, kFreqLowRecord, true))) return r;
  if (Refuses(r = Shown("FreqHigh", d.FreqHigh, kFreqHighRecord, true))) return r;
  if (Refuses(r = Shown("TransZo", d.TransZo, kTransZoRecord, false))) return r;
  for (int i = 1; i <= d.Numel; ++i) {
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      if (Refuses(r = Shown(SegmentName("SegDia", i, j), d.SegDia(i, j), kSegDiaRecord, true))) {
        return r;
      }
      if (Refuses(r = Shown(SegmentName("SegLen", i, j), d.SegLen(i, j), kSegLenRecord, true))) {
        return r;
      }
    }
    if (i < d.Numel &&
        Refuses(r = Shown(ElementName("ElSpace", i), d.ElSpace(i), kElSpaceRecord, false))) {
      return r;
    }
  }
  return {};
}

std::string DesignFileBytes(const YagiDesign& design, std::string& error) {
  std::error_code ec;
  std::string dir = (std::filesystem::temp_directory_path(ec) / "qyx-design-XXXXXX").string();
  if (ec || ::mkdtemp(dir.data()) == nullptr) {
    error = "no private temporary directory could be made: " + std::string(std::strerror(errno));
    return {};
  }
  const std::string file = dir + "/design.yag";
  IoStatus s;
  {
    Environment env;
    Units units(env);
    s = units.Open(kDesignUnit, file, OpenStatus::kOpenWrite);
    if (s.ok()) s = WriteDesign(units, design);
    const IoStatus closed = units.Close(kDesignUnit);
    if (s.ok()) s = closed;
  }
  std::string bytes;
  if (s.ok()) {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) s.code = kCodeSystemBase;
  }
  if (!s.ok()) {
    error = std::string(StatusText(s.status)) + " error (code " + std::to_string(s.code) +
            "), " + s.where;
  }
  std::filesystem::remove_all(dir, ec);
  return bytes;
}

namespace {

// Writes every byte to `fd`; 0, or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string Cause(const std::string& what, int e) { return what + ": " + std::strerror(e); }

}  // namespace

StoreOutcome StoreFile(const std::string& path, const std::string& bytes, bool replace,
                       std::string& error) {
  namespace fs = std::filesystem;
  struct stat info;
  if (!replace && ::lstat(path.c_str(), &info) == 0) return StoreOutcome::kExists;

  // The temporary file: beside the target, so that the rename stays within
  // one file system; hidden, and named so that it cannot be taken for a
  // design. O_EXCL makes it this call's own.
  static std::atomic<unsigned> counter{0};
  const fs::path target(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    fs::path name = target;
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
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0) {
    if (replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) e = errno;
    } else if (::link(temp.c_str(), path.c_str()) != 0) {
      // A link never replaces: a file that appeared meanwhile stays.
      e = errno;
    }
  }
  if (e != 0 || !replace) ::unlink(temp.c_str());
  if (e == EEXIST && !replace) return StoreOutcome::kExists;
  if (e != 0) {
    error = Cause(path, e);
    return StoreOutcome::kFailed;
  }
  return StoreOutcome::kStored;
}

}  // namespace qyx
