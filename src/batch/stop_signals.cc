#include "batch/stop_signals.h"

#include <pthread.h>

#include <ctime>

namespace qyx {
namespace {

// How often the watcher looks whether the run has finished, and how long
// it lets the work in hand wind up after a signal before it ends the
// process anyway (a nec2c run is ended at once; a design's own sweep takes
// milliseconds).
constexpr long kWatchIntervalNs = 50'000'000;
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
  watcher_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  finished_ = true;
  watcher_.join();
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
  const sigset_t set = StopSet();
  const timespec interval{0, kWatchIntervalNs};
  int signal = -1;
  while (!finished_) {
    signal = sigtimedwait(&set, nullptr, &interval);
    if (signal > 0) break;
  }
  if (signal <= 0) return;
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
