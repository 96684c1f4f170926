// SIGINT and SIGTERM while qyx-batch runs: the signals are blocked in every
// thread and taken by a watcher thread of their own, which raises a stop
// flag (nec2c runs end their child and remove their directory, no worker
// takes another design), waits for the work in hand to wind up, and then
// ends the process by the same signal in its default action, so that the
// caller sees how it ended. Nothing is done inside a signal handler: the
// watcher reads the signals from a signalfd, and an eventfd tells it that
// the run is over.
#ifndef QYX_IO_STOP_SIGNALS_H_
#define QYX_IO_STOP_SIGNALS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace qyx {

class StopSignals {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread (threads started later
  // inherit it) and starts the watcher. Make it before any worker.
  StopSignals();
  // Stops the watcher and restores the calling thread's signal mask (a
  // signal that came after the watcher stopped is then delivered).
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const std::atomic<bool>& stop() const { return stop_; }

  // The work in hand: a worker holds one while it prepares a design.
  void Begin();
  void End();

 private:
  void Watch();

  std::atomic<bool> stop_{false};
  sigset_t old_mask_;
  int signal_fd_ = -1;
  int finish_fd_ = -1;
  std::mutex lock_;
  std::condition_variable idle_;
  int busy_ = 0;
  std::thread watcher_;
};

}  // namespace qyx

#endif  // QYX_IO_STOP_SIGNALS_H_
