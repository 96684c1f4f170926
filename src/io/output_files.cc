#include "io/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/shown_text.h"

namespace qyx {
namespace {

namespace fs = std::filesystem;

// The kernel's own bound on the symbolic links followed in one name.
constexpr int kMostLinksFollowed = 40;

// Where an output goes: `path` itself, or the file at the end of its chain
// of symbolic links, followed as open() follows them, so that a link is
// written through as `>` would write it (a dangling link gets its file
// made). `linked` when a link was followed; `error` for a chain that loops
// or a link that cannot be read.
struct OutputTarget {
  fs::path file;
  bool linked = false;
  int error = 0;
};

OutputTarget TargetOf(const std::string& path) {
  OutputTarget target;
  target.file = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(target.file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    if (hops == kMostLinksFollowed) {
      target.error = ELOOP;
      return target;
    }
    std::error_code ec;
    const fs::path next = fs::read_symlink(target.file, ec);
    if (ec) {
      target.error = ec.value();
      return target;
    }
    target.file = next.is_absolute() ? next : target.file.parent_path() / next;
    target.linked = true;
  }
}

// A file as far as it can be known before anything is written.
struct Identity {
  bool standard_output = false;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string normal;  // the absolute path with existing directories resolved
};

Identity IdentityOfPath(const std::string& path) {
  Identity id;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.dev = info.st_dev;
    id.ino = info.st_ino;
  }
  // A dangling link is the file it would make.
  const fs::path file = TargetOf(path).file;
  std::error_code ec;
  fs::path normal = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) normal = fs::absolute(file, ec).lexically_normal();
  id.normal = normal.string();
  return id;
}

Identity IdentityOfOutput(const std::string& path) {
  if (path != kStandardOutputName) return IdentityOfPath(path);
  // normal stays empty here, since standard output has no path; SameFile must therefore not match
  // on two empty paths.
  Identity id;
  id.standard_output = true;
  struct stat info;
  if (::fstat(STDOUT_FILENO, &info) == 0) {
    id.exists = true;
    id.dev = info.st_dev;
    id.ino = info.st_ino;
  }
  return id;
}

// The null device takes any number of outputs, and is no design.
bool IsNullDevice(const Identity& id) {
  struct stat null;
  // Compared by inode, so standard output redirected to the null device counts too.
  return id.exists && ::stat("/dev/null", &null) == 0 && id.dev == null.st_dev &&
         id.ino == null.st_ino;
}

bool SameFile(const Identity& a, const Identity& b) {
  // This must come first, since two null devices share an inode and would count as one file below.
  if (IsNullDevice(a) || IsNullDevice(b)) return false;
  if (a.standard_output && b.standard_output) return true;
  if (a.exists && b.exists && a.dev == b.dev && a.ino == b.ino) return true;
  return !a.normal.empty() && a.normal == b.normal;
}

std::string ErrorText(int error) { return std::strerror(error); }

// Writes all of `text` to `fd`; the error number, or 0.
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part of the text; the loop goes on from where it stopped.
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::optional<std::string> WriteInPlace(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return ErrorText(errno);
  const int written = WriteAll(fd, text);
  // The descriptor is closed even after a failed write, and the write's error is reported ahead of
  // the one from close.
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (written != 0) return ErrorText(written);
  if (closed != 0) return ErrorText(closed);
  return std::nullopt;
}

// Temporary names beside the target: ".NAME.qyx-PID-N", made with O_EXCL so
// that no existing file is ever taken over.
std::atomic<unsigned> temp_counter{0};

}  // namespace

std::string OutputClash(const std::vector<std::string>& inputs,
                        const std::vector<NamedOutput>& outputs) {
  std::vector<Identity> input_ids;
  for (const std::string& input : inputs) input_ids.push_back(IdentityOfPath(input));
  std::vector<Identity> output_ids;
  for (const NamedOutput& output : outputs) output_ids.push_back(IdentityOfOutput(output.path));
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (SameFile(output_ids[o], input_ids[i])) {
        const std::string what = output_ids[o].standard_output
                                     ? "standard output, where " + outputs[o].what + " goes,"
                                     : outputs[o].what;
        return ShownText(what) + " is the design file " + ShownText(inputs[i]) +
               ", which is never written to";
      }
    }
    // Looking only at earlier outputs tests each pair once and names the earlier one first.
    for (std::size_t p = 0; p < o; ++p) {
      if (SameFile(output_ids[o], output_ids[p])) {
        const bool both_standard = output_ids[o].standard_output && output_ids[p].standard_output;
        return ShownText(outputs[p].what) + " and " + ShownText(outputs[o].what) +
               (both_standard ? " would both go to standard output" : " are one file");
      }
    }
  }
  return "";
}

namespace {

// A failure to make the file, naming where a link led.
std::string MakingError(const OutputTarget& target, int error) {
  if (!target.linked) return ErrorText(error);
  return "its link leads to " + ShownText(target.file.string()) + ": " + ErrorText(error);
}

fs::path DirectoryOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Why an existing regular file may not be replaced by this user: a file
// that no one may write (0444) is read-only for root too, who could write
// it, since its mode says it is to be kept; otherwise the kernel's own
// answer for the user (its mode, an ACL, a read-only file system).
std::optional<std::string> ReplaceRefused(const fs::path& file, const struct stat& info) {
  if ((info.st_mode & 0222) == 0) return std::string("it is read-only");
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return ErrorText(errno);
  return std::nullopt;
}

// A temporary file beside `file`, made with O_EXCL so that no existing file
// is ever taken over; its descriptor, or -1 with errno set.
int MakeTemporary(const fs::path& file, fs::path& temp) {
  for (int attempt = 0;; ++attempt) {
    temp = DirectoryOf(file) / ("." + file.filename().string() + ".qyx-" +
                                std::to_string(::getpid()) + "-" + std::to_string(temp_counter++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt > 100) return fd;
  }
}

}  // namespace

std::optional<std::string> OutputUnwritable(const std::string& path) {
  const OutputTarget target = TargetOf(path);
  if (target.error != 0) return ErrorText(target.error);
  struct stat info;
  const bool exists = ::stat(target.file.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return ErrorText(EISDIR);
    if (::access(target.file.c_str(), W_OK) != 0) return ErrorText(errno);
    return std::nullopt;
  }
  if (exists) {
    if (const std::optional<std::string> why = ReplaceRefused(target.file, info)) return why;
  }
  const fs::path dir = DirectoryOf(target.file);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return "its directory " + ShownText(dir.string()) + " cannot take it: " + ErrorText(errno);
  }
  return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& text) {
  const OutputTarget target = TargetOf(path);
  if (target.error != 0) return ErrorText(target.error);
  struct stat info;
  const bool exists = ::stat(target.file.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return ErrorText(EISDIR);
    return WriteInPlace(target.file.string(), text);
  }
  if (exists) {
    if (const std::optional<std::string> why = ReplaceRefused(target.file, info)) return why;
  }

  fs::path temp;
  const int fd = MakeTemporary(target.file, temp);
  if (fd < 0) return MakingError(target, errno);
  int error = WriteAll(fd, text);
  // The whole text went to the temporary file, so the disk holds it. A
  // file with other links, or one whose owner and group its replacement
  // could not keep, is written in place instead (all its names then see
  // the new text, as with `>`), once the temporary file has given back its
  // room.
  bool in_place = false;
  if (error == 0 && exists) {
    struct stat made;
    in_place = info.st_nlink > 1;
    if (!in_place && ::fstat(fd, &made) == 0 &&
        (made.st_uid != info.st_uid || made.st_gid != info.st_gid)) {
      in_place = ::fchown(fd, info.st_uid, info.st_gid) != 0;
    }
    // After fchown, which may clear the set-user and set-group bits.
    if (!in_place && ::fchmod(fd, info.st_mode & 07777) != 0) error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && !in_place && ::rename(temp.c_str(), target.file.c_str()) != 0) error = errno;
  if (error != 0 || in_place) ::unlink(temp.c_str());
  if (error != 0) return MakingError(target, error);
  if (in_place) return WriteInPlace(target.file.string(), text);
  return std::nullopt;
}

}  // namespace qyx
