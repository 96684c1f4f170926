// What one run of the optimiser shares between its threads and stages: the
// layout and options, the clock, the count of QYX sweeps and nec2c runs,
// the one seam through which nec2c is run, and the progress told to the
// caller. Beside it, the small tools every stage uses: a parallel loop, a
// sweep's working records, and the unit cube the searches work on (each
// variable as a share of its range, 0 at its low bound and 1 at its high).
#ifndef QYX_OPT_SEARCH_RUN_H_
#define QYX_OPT_SEARCH_RUN_H_

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "array/sweep_point.h"
#include "opt/band_figures.h"
#include "opt/candidate_score.h"
#include "opt/layout.h"
#include "opt/nec_by_point.h"
#include "opt/optimise.h"

namespace qyx {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// The page's build has no threads and runs the NEC stage in rounds
// (StagedOptimise): a round raises its stop where a nec2c answer it needs is
// not yet known. The indices of a ParallelFor are tasks whose work does not
// depend on one another's, so a task stopped for want of an answer stops
// alone: the next one begins unstopped and asks in the same round for the
// answers it needs, as the threads of the native build would run side by
// side; when the loop ends, the stop is raised again. The round whose
// answers are all known never stops, and runs as the native build does.
struct AwaitedAnswers {
  std::atomic<bool>* stop = nullptr;  // the round's stop
  long missing = 0;                   // answers found missing so far
};
inline AwaitedAnswers& Awaited() {
  static AwaitedAnswers awaited;
  return awaited;
}
#endif

// Runs fn(index, worker) for index 0..count-1 on up to `threads` threads;
// in a build without threads (the page's WebAssembly) every index in turn,
// which gives the same answers, as no stage depends on the threads' timing.
template <typename Fn>
void ParallelFor(int count, int threads, Fn fn) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  AwaitedAnswers& awaited = Awaited();
  bool stopped_for_answers = false;
  for (int i = 0; i < count; ++i) {
    const long missing = awaited.missing;
    fn(i, 0);
    if (awaited.missing != missing && awaited.stop != nullptr) {
      stopped_for_answers = true;
      *awaited.stop = false;
    }
  }
  if (stopped_for_answers) *awaited.stop = true;
  (void)threads;
  return;
#endif
  threads = std::max(1, std::min(threads, count));
  if (threads == 1) {
    for (int i = 0; i < count; ++i) fn(i, 0);
    return;
  }
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < threads; ++w) {
    pool.emplace_back([&, w] {
      for (int i = next++; i < count; i = next++) fn(i, w);
    });
  }
  for (std::thread& t : pool) t.join();
}

// A sweep's working records, one set per thread.
std::unique_ptr<SweepState> NewSweep();

// A point's variables as shares of their ranges, and back (clamped into
// them): the searches work on the unit cube.
std::vector<double> ToUnit(const Layout& layout, const std::vector<double>& x);
std::vector<double> FromUnit(const Layout& layout, const double* u);

// Everything a search run shares between its threads.
class SearchRun {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `threads` nec2c processes run at once.
  SearchRun(const Layout& layout, const OptimiseOptions& options, int threads)
      : layout_(layout), options_(options), wl_(CentreWaveLen(layout.start)),
        started_(Clock::now()), nec_(threads) {}

  const Layout& layout() const { return layout_; }
  double wl() const { return wl_; }
  bool stopped() const { return options_.stop != nullptr && options_.stop->load(); }
  double seconds() const {
    return std::chrono::duration<double>(Clock::now() - started_).count();
  }

  // The design's own match network, or none.
  const MatchNetwork* network() const {
    return options_.goals.network ? &*options_.goals.network : nullptr;
  }

  BandFigures Sweep(const YagiDesign& d, SweepState& sweep) {
    ++evaluations_;
    return SweepBandFigures(d, options_.goals.Z0, sweep, network(), options_.search.model,
                            options_.search.ground, options_.search.stack);
  }

  // nec2c's points of `d`; `stride` thins the sweep (see NecDeck). The
  // deck's far field is the quarter of the written deck's 5-degree grid
  // that holds every direction the figures need. One run of the deck, its
  // frequencies each a process of their own.
  std::optional<std::vector<NecPoint>> NecPoints(const YagiDesign& d, std::string* message,
                                                 int stride);

  // nec2c's figures of `d` on all 19 points, and the points themselves in
  // `kept` when asked for.
  std::optional<BandFigures> Nec(const YagiDesign& d, std::string* message,
                                 std::vector<NecPoint>* kept = nullptr);

  // Tells the caller of a new best of `stage`, at most ten times a second.
  void Report(const char* stage, const BandFigures* best, bool force = false);

  // The design at `x` of the search scored `score`: kept when it is the
  // best of all starts so far, and reported (with OptimiseOptions::best_found,
  // as the design a stop now would hand back: on the build step's grid).
  void Offer(const std::vector<double>& x, const Score& score, const BandFigures& figures);

  // Carries on the count of QYX sweeps and the clock of an earlier run of the
  // same optimisation (the NEC stage run after the search, see
  // StagedOptimise).
  void Continue(long evaluations, Clock::time_point started) {
    evaluations_ = evaluations;
    started_ = started;
  }
  Clock::time_point started() const { return started_; }

  long evaluations() const { return evaluations_; }
  long nec_runs() const { return nec_runs_; }

 private:
  const Layout& layout_;
  const OptimiseOptions& options_;
  double wl_;
  Clock::time_point started_;
  NecByPoint nec_;
  std::atomic<long> evaluations_{0};
  std::atomic<long> nec_runs_{0};
  std::mutex progress_mutex_;
  std::mutex best_mutex_;
  bool have_best_ = false;
  Score best_score_;
  BandFigures best_figures_;
  double last_report_ = -1;
};

}  // namespace qyx

#endif  // QYX_OPT_SEARCH_RUN_H_
