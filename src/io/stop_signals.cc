#include "io/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qyx {
namespace {

// How long the watcher lets the work in hand wind up after a signal before
// it ends the process anyway (a nec2c run is ended at once; a design's own
// sweep takes milliseconds).
constexpr std::chrono::seconds kWindUpLimit{10};

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  finish_fd_ = ::eventfd(0, EFD_CLOEXEC);
  watcher_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  if (finish_fd_ >= 0) {
    const std::uint64_t one = 1;
    while (::write(finish_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  watcher_.join();
  if (signal_fd_ >= 0) ::close(signal_fd_);
  if (finish_fd_ >= 0) ::close(finish_fd_);
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void StopSignals::Begin() {
  const std::lock_guard<std::mutex> hold(lock_);
  ++busy_;
}

void StopSignals::End() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    --busy_;
  }
  idle_.notify_all();
}

void StopSignals::Watch() {
  // Without the descriptors the signals stay blocked until the run is over,
  // and then act as they would have.
  if (signal_fd_ < 0 || finish_fd_ < 0) return;
  int signal = 0;
  while (signal == 0) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {finish_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    signalfd_siginfo info;
    if (fds[0].revents != 0 && ::read(signal_fd_, &info, sizeof info) == sizeof info) {
      signal = static_cast<int>(info.ssi_signo);
    }
  }
  stop_ = true;
  {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait_for(hold, kWindUpLimit, [this] { return busy_ == 0; });
  }
  // End as the signal would have: its default action, from this thread.
  std::signal(signal, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  std::raise(signal);
}

}  // namespace qyx
