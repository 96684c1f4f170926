// Makes a file read-only for the length of a test, for root as well.
#ifndef QYX_TESTS_SUPPORT_READ_ONLY_H_
#define QYX_TESTS_SUPPORT_READ_ONLY_H_

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace qyx::testing {

// Makes a file read-only for the test's length. Root may write a file
// whatever its mode, so for root the file is also made immutable; where
// that is not allowed either, the test cannot be made and is skipped.
class ReadOnly {
 public:
  explicit ReadOnly(std::filesystem::path path) : path_(std::move(path)) {
    ::chmod(path_.c_str(), 0444);
    if (::access(path_.c_str(), W_OK) != 0) {
      made_ = true;
      return;
    }
    immutable_ = SetImmutable(true);
    made_ = immutable_;
  }
  ~ReadOnly() {
    if (immutable_) SetImmutable(false);
    ::chmod(path_.c_str(), 0644);
  }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;

  bool made() const { return made_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }

  std::filesystem::path path_;
  bool made_ = false;
  bool immutable_ = false;
};

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_READ_ONLY_H_
