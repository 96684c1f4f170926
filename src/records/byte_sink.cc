#include "records/byte_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace qyx {

namespace {

constexpr char kPipePrefix = '|';

// While a pipe is written, a reader that has gone must show as the error
// EPIPE of that write, not as a signal that ends the program unreported.
class IgnoreBrokenPipe {
 public:
  IgnoreBrokenPipe() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoreBrokenPipe() { sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

 private:
  struct sigaction saved_ = {};
};

}  // namespace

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

ByteSink::ByteSink(std::string destination) : destination_(std::move(destination)) {}

ByteSink::~ByteSink() {
  if (pipe_ != nullptr) {
    IgnoreBrokenPipe guard;
    ::pclose(pipe_);
  }
  if (fd_ >= 0) ::close(fd_);
}

int ByteSink::Start() {
  if (!destination_.empty() && destination_[0] == kPipePrefix) {
    errno = 0;
    pipe_ = ::popen(destination_.c_str() + 1, "w");
    if (pipe_ == nullptr) return errno != 0 ? errno : ENOMEM;
    return 0;
  }
  fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kNewFileMode);
  return fd_ < 0 ? errno : 0;
}

int ByteSink::Send(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (fd_ < 0 && pipe_ == nullptr) {
    if (const int e = Start(); e != 0) return e;
  }
  if (pipe_ != nullptr) {
    IgnoreBrokenPipe guard;
    return WriteAll(::fileno(pipe_), bytes);
  }
  return WriteAll(fd_, bytes);
}

}  // namespace qyx
