/*
 * Resolves file names to identities, compares them before a run, and later replaces outputs by way
 * of temporary files. OutputClash builds an Identity for each input and output and hands the pairs
 * to SameFile. OutputUnwritable and WriteOutputFile both start from OutputTarget and split
 * directories, other special files and regular files alike, so the early answer fits the later
 * write unless the file system changes in between. Both return a reason on failure and nullopt on
 * success, while OutputClash returns an empty string when nothing clashes.
 */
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

// A file as far as it can be known before anything is written.
struct Identity {
  bool standard_output = false;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string normal;  // the absolute path with existing directories resolved
};

// stat follows symbolic links, so a link and its target get the same device and inode. When it
// fails, exists stays false and only the path is left to compare.
Identity IdentityOfPath(const std::string& path) {
  Identity id;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.dev = info.st_dev;
    id.ino = info.st_ino;
  }
  std::error_code ec;
  // Resolves the part that exists and keeps the rest as written: with /d a link to /e, a new
  // /d/a.svg becomes /e/a.svg.
  fs::path normal = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) normal = fs::absolute(path, ec).lexically_normal();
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

// The file an output replaces: a symbolic link stays, and the file it names
// is replaced.
fs::path OutputTarget(const std::string& path) {
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  return target;
}

}  // namespace

std::optional<std::string> OutputUnwritable(const std::string& path) {
  const fs::path target = OutputTarget(path);
  struct stat info;
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return ErrorText(EISDIR);
    if (::access(target.c_str(), W_OK) != 0) return ErrorText(errno);
    return std::nullopt;
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Making and renaming a file need write and search permission on the directory. The old file's
  // own mode is not asked, because it is replaced and not opened.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return "its directory " + ShownText(dir.string()) + " cannot take it: " + ErrorText(errno);
  }
  return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& text) {
  const fs::path target = OutputTarget(path);
  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return ErrorText(EISDIR);
    return WriteInPlace(target.string(), text);
  }

  // The temporary file shares the target's directory because rename cannot cross file systems.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  int fd = -1;
  // Only a name already taken is tried again, with the next counter value; any other error ends
  // the loop at once, and so does the 102nd taken name.
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = dir / ("." + target.filename().string() + ".qyx-" + std::to_string(::getpid()) + "-" +
                  std::to_string(temp_counter++));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) return ErrorText(errno);
  }
  int error = WriteAll(fd, text);
  // Permissions are set before the rename, so the new file never stands under the target's name
  // with the wrong ones. The mask drops the file type: 0100644 gives 0644.
  if (error == 0 && exists && ::fchmod(fd, info.st_mode & 07777) != 0) error = errno;
  // close can report a delayed write failure, so it has to succeed before the rename replaces the
  // old file.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    // The number was saved in error, so unlink cannot change the reason given.
    return ErrorText(error);
  }
  return std::nullopt;
}

}  // namespace qyx
