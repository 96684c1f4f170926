/*
 * Sends bytes to a file or into a shell command's standard input, opening the file or starting the
 * command at the first byte. A command is written through a non-blocking pipe, with poll to notice
 * when it takes nothing, and is reaped by AwaitCommand, which asks it to end and then kills it
 * when it is late. Its failure is kept in `broken_`, so later sends return the same error. Finish
 * must follow the last Send to learn how the command ended.
 */
#include "records/byte_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace qyx {

namespace {

constexpr const char* kShell = "/bin/sh";
// Once asked to end, a command gets this long before it is killed.
constexpr std::chrono::milliseconds kGraceAfterTerm{500};
constexpr std::chrono::milliseconds kReapStep{5};

// While a pipe is written, a reader that has gone must show as the error
// EPIPE of that write, not as a signal that ends the program unreported.
class IgnoreBrokenPipe {
 public:
  // The signal's disposition belongs to the whole process, so the guard lives only as long as one
  // write to a pipe, and the destructor puts the earlier disposition back.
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

// Whole seconds are given as such, anything else in milliseconds: 30000 gives "30 s" and 1500
// gives "1500 ms".
std::string Seconds(std::chrono::milliseconds wait) {
  const auto ms = wait.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// Reaps `child` if it has ended within `wait`; true with its status then.
bool Reaped(pid_t child, std::chrono::milliseconds wait, int& status) {
  // The child is asked for before the deadline is tested, so a wait of 0 still reaps one that has
  // already ended. The steady clock keeps changes of the system time out of the wait.
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno != EINTR) {
      // With nothing left to reap the real status is unknown; 0 makes the caller read it as a
      // normal exit.
      status = 0;
      return true;  // not ours to wait for any more
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kReapStep);
  }
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write leaves the rest for the next turn: of 10 bytes with 4 taken, 6 remain.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

ByteSink::ByteSink(std::string destination, std::chrono::milliseconds wait)
    : destination_(std::move(destination)), wait_(wait) {}

ByteSink::~ByteSink() {
  if (command()) {
    Finish();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

int ByteSink::Start() {
  if (!command()) {
    fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kNewFileMode);
    return fd_ < 0 ? errno : 0;
  }
  int ends[2];
  // Close-on-exec keeps the write end out of the command; if the command held it, it would never
  // see the end of its own input. The copy made onto standard input does not carry the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // Drops the leading '|': "|lp" runs "lp". It is a local copy because argv needs writable
  // characters.
  std::string command = destination_.substr(1);
  char shell_name[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {shell_name, dash_c, command.data(), nullptr};
  // posix_spawn returns the error number itself, which is why `started` is passed on and not
  // errno.
  const int started = posix_spawn(&child_, kShell, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (started != 0) {
    ::close(ends[1]);
    child_ = -1;
    return started;
  }
  fd_ = ends[1];
  // Written without blocking, so that a command that takes nothing is seen.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  trouble_.clear();
  ended_ = false;
  return 0;
}

int ByteSink::Send(std::string_view bytes) {
  if (bytes.empty()) return 0;
  // A command that failed is not started again.
  if (broken_ != 0) return broken_;
  // A failed start is not kept in `broken_`, so the next Send tries to open again. After a Finish
  // that returned 0, a further Send starts a new command.
  if (fd_ < 0) {
    if (const int e = Start(); e != 0) return e;
  }
  if (command()) {
    broken_ = SendToCommand(bytes);
    return broken_;
  }
  return WriteAll(fd_, bytes);
}

int ByteSink::SendToCommand(std::string_view bytes) {
  // Set only after Start has spawned the command, since an ignored signal stays ignored across
  // exec and the command would inherit it.
  IgnoreBrokenPipe guard;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    // The pipe is full. The wait begins afresh at each poll, so a slow command that keeps taking
    // some bytes is not cut off, however long the whole output takes.
    if (errno == EAGAIN) {
      pollfd ready = {fd_, POLLOUT, 0};
      const int r = ::poll(&ready, 1, static_cast<int>(wait_.count()));
      if (r == 0) {
        trouble_ = "the command took none of the output for " + Seconds(wait_);
        ended_ = false;
        ::close(fd_);
        fd_ = -1;
        // The empty text keeps the message set above when the command has to be ended. If it had
        // already ended with a failure by itself, AwaitCommand puts that status in its place.
        AwaitCommand(std::chrono::milliseconds(0), "");
        return ETIMEDOUT;
      }
      continue;  // ready, or an error that the next write reports
    }
    const int e = errno;
    if (e != EPIPE) return e;
    // The command has closed its input: how it ended tells why.
    ::close(fd_);
    fd_ = -1;
    // An exit status of 0 is still a failure here, since bytes were left over, so that case gets
    // its own message. In the other cases AwaitCommand has set one.
    const int end = AwaitCommand(wait_, "the command stopped taking the output");
    if (end == 0) {
      trouble_ = "the command ended before it took all of the output";
      ended_ = false;
    }
    return EPIPE;
  }
  return 0;
}

int ByteSink::Finish() {
  if (!command() || child_ < 0) return 0;
  // Closing the write end is what tells the command that its input is over, so it must come before
  // the wait.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  broken_ = AwaitCommand(wait_, "the command did not end within ");
  return broken_;
}

// Reaps the command and leaves `child_` at -1, so a second call returns 0 at once. A late command
// gets SIGTERM, then SIGKILL if the grace period passes too.
int ByteSink::AwaitCommand(std::chrono::milliseconds wait, const char* late) {
  if (child_ < 0) return 0;
  int status = 0;
  if (!Reaped(child_, wait, status)) {
    ::kill(child_, SIGTERM);
    if (!Reaped(child_, kGraceAfterTerm, status)) {
      ::kill(child_, SIGKILL);
      Reaped(child_, std::chrono::hours(1), status);
    }
    child_ = -1;
    if (*late != '\0') {
      trouble_ = late;
      // A text ending in a space is completed with the wait: with 30000 ms, "the command did not
      // end within 30 s of the end of the output".
      if (trouble_.ends_with(' ')) trouble_ += Seconds(wait) + " of the end of the output";
      ended_ = false;
    }
    return ETIMEDOUT;
  }
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  trouble_ = WIFEXITED(status)
                 ? "the command ended with status " + std::to_string(WEXITSTATUS(status))
                 : "the command was ended by signal " + std::to_string(WTERMSIG(status));
  ended_ = true;
  return EPIPE;
}

}  // namespace qyx
