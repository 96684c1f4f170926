#include "opt/optimise.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlopt.hpp>
#include <random>
#include <semaphore>
#include <thread>

#include "array/angle_tables.h"
#include "array/feed_impedance.h"
#include "array/sweep_point.h"
#include "construction/feed_match.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "opt/design_io.h"
#include "opt/layout.h"
#include "opt/nec_by_point.h"

namespace qyx {
namespace {

using Clock = std::chrono::steady_clock;

// Scales of the constraints: one dB of F/B or F/R weighs as 0.1 of SWR, as
// 5 ohms of feed impedance and as a hundredth of a wavelength of geometry.
constexpr double kSwrScale = 10.0;
constexpr double kOhmScale = 0.2;
constexpr double kWavelengthShare = 0.01;
// Inches of geometry beyond the bounds that still count as within them
// (the sums of spacings in double).
constexpr double kGeometrySlack = 1e-6;
// A design meets a figure's goal within this many scaled units.
constexpr double kFeasible = 1e-6;
// What a design whose sweep fails scores.
constexpr double kFailedGain = -100.0;
constexpr double kFailedExcess = 1e3;
// Random starts lie within this share of each variable's range of the start.
constexpr double kStartSpread = 0.25;
// The first move of a grid search, as a share of a variable's range.
constexpr double kFirstMove = 0.02;
// The NEC polish's first trust region, as a share of a variable's range.
constexpr double kPolishFirstMove = 0.05;
// The polish runs nec2c on every third sweep point (7 of the 19, the band
// edges and centre among them); each polish's answer is checked on all 19,
// and that check decides.
constexpr int kPolishStride = 3;
// The share of the polish's runs for the polishes side by side; the rest
// polishes the best of their answers further, or mends one that met the
// goals on the polish's points but not on all 19.
constexpr double kFirstRoundShare = 0.5;
// Polishes at most at once: the search's answer, the start and the best
// in NEC of the other starts' answers.
constexpr int kMostPolishes = 4;
// The fewest runs a polish is given: its own start and one step of its
// first simplex.
constexpr long kLeastPolishRuns = 2;
// DB of the band's gain level per unit of the polish's level variable, so
// that its first step (kPolishFirstMove) is a tenth of a dB.
constexpr double kLevelScale = 2.0;
// A polish stops when this many runs past its first simplex bring no
// progress: the gain up by kProgressDb on a design that meets the goals, or
// a design that misses them by a tenth less.
constexpr int kPatience = 20;
constexpr double kProgressDb = 0.01;
constexpr double kProgressExcess = 0.9;
// What a polish answer's goals are tightened by beyond the difference its
// full check showed (dB, SWR, ohms), when it met them on the polish's points
// but not on all 19.
constexpr double kRepairMargin = 0.05;
// Variables above which Sbplx takes over from BOBYQA under AUGLAG.
constexpr int kBobyqaLimit = 30;

// How good a design is: keeping the order of the elements asked for
// first, then meeting the goals, then the gain.
struct Score {
  double excess = kFailedExcess;  // scaled sum of what the goals miss by
  double gain = kFailedGain;      // the gain goal's figure
  double order = kFailedExcess;   // inches out of the order asked for

  bool feasible() const { return excess <= kFeasible; }
  bool in_order() const { return order <= kGeometrySlack; }
};

// The order of the elements a builder asks for is never traded for the
// goals: a design out of it is worse than any design in it.
bool Better(const Score& a, const Score& b) {
  if (a.in_order() != b.in_order()) return a.in_order();
  if (a.feasible() && b.feasible()) return a.gain > b.gain;
  if (a.feasible() != b.feasible()) return a.feasible();
  return a.excess < b.excess || (a.excess == b.excess && a.gain > b.gain);
}

double GainOf(const BandFigures& f, const Goals& g) {
  return g.gain == GainGoal::kMean ? f.mean_gain : f.min_gain;
}

// The goals' constraints, each <= 0 when met, in scaled units.
std::vector<double> Shortfalls(const BandFigures& f, const Goals& g) {
  if (!f.ok) return std::vector<double>(5, kFailedExcess);
  std::vector<double> c{g.min_fb - f.worst_fb, g.min_fr - f.worst_fr};
  if (g.match == MatchGoal::kSwr) {
    c.push_back((std::min(f.worst_swr, 1e3) - g.max_swr) * kSwrScale);
    c.push_back(0);
    c.push_back(0);
  } else {
    c.push_back((g.r_low - f.r_min) * kOhmScale);
    c.push_back((f.r_max - g.r_high) * kOhmScale);
    c.push_back((f.x_max - g.x_max) * kOhmScale);
  }
  return c;
}

// The score of `f` for the design at `x`: every geometry excess counts in
// what the goals miss by, and the order's alone as well.
Score ScoreOf(const BandFigures& f, const Goals& g, const Layout& layout,
              const std::vector<double>& x, double wl) {
  Score s;
  s.order = ElementOrderExcess(layout, x);
  if (!f.ok) return s;
  s.excess = (SpacingExcess(layout, x) + s.order) / (kWavelengthShare * wl);
  for (double c : Shortfalls(f, g)) s.excess += std::max(0.0, c);
  s.gain = GainOf(f, g);
  return s;
}

// Runs fn(index, worker) for index 0..count-1 on up to `threads` threads.
template <typename Fn>
void ParallelFor(int count, int threads, Fn fn) {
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
std::unique_ptr<SweepState> NewSweep() {
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  return sweep;
}

// The portable uniform deviate in [0, 1) of a 64-bit generator.
double Uniform(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

// A point's variables as shares of their ranges, and back (clamped into
// them): the searches work on the unit cube.
std::vector<double> ToUnit(const Layout& layout, const std::vector<double>& x) {
  std::vector<double> u(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Variable& v = layout.vars[k];
    u[k] = (x[k] - v.lo) / (v.hi - v.lo);
  }
  return u;
}
std::vector<double> FromUnit(const Layout& layout, const double* u) {
  std::vector<double> x(layout.vars.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Variable& v = layout.vars[k];
    x[k] = v.lo + std::clamp(u[k], 0.0, 1.0) * (v.hi - v.lo);
  }
  return x;
}

// Everything a search run shares between its threads.
class Run {
 public:
  // At most `threads` nec2c processes run at once.
  Run(const Layout& layout, const OptimiseOptions& options, int threads)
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
    return SweepBandFigures(d, options_.goals.Z0, sweep, network(), options_.search.model);
  }

  // nec2c's points of `d`; `stride` thins the sweep (see NecDeck). The
  // deck's far field is the quarter of the written deck's 5-degree grid
  // that holds every direction the figures need. One run of the deck, its
  // frequencies each a process of their own.
  std::optional<std::vector<NecPoint>> NecPoints(const YagiDesign& d, std::string* message,
                                                 int stride) {
    ++nec_runs_;
    const char* path = std::getenv("PATH");
    NecLimits limits;
    limits.stop = options_.stop;  // a stop ends the nec2c runs in hand too
    NecRun run = nec_.Run(NecDeck(d, NecModel::kStepped, NecPattern::kCuts, stride),
                          path == nullptr ? "" : path, NecDeckPoints(stride), limits);
    if (!run.ok()) {
      if (message != nullptr) *message = run.message;
      return std::nullopt;
    }
    return std::move(run.points);
  }

  // nec2c's figures of `d` on all 19 points, and the points themselves in
  // `kept` when asked for.
  std::optional<BandFigures> Nec(const YagiDesign& d, std::string* message,
                                 std::vector<NecPoint>* kept = nullptr) {
    std::optional<std::vector<NecPoint>> points = NecPoints(d, message, 1);
    if (!points) return std::nullopt;
    BandFigures f = NecBandFigures(*points, options_.goals.Z0, network());
    if (kept != nullptr) *kept = std::move(*points);
    if (!f.ok && message != nullptr) *message = "nec2c gave no usable figures";
    return f;
  }

  // Tells the caller of a new best of `stage`, at most ten times a second.
  void Report(const char* stage, const BandFigures* best, bool force = false) {
    if (!options_.progress) return;
    std::lock_guard<std::mutex> lock(progress_mutex_);
    const double now = seconds();
    if (!force && now - last_report_ < 0.1) return;
    last_report_ = now;
    Progress p;
    p.stage = stage;
    p.evaluations = evaluations_;
    p.nec_runs = nec_runs_;
    p.seconds = now;
    if (best != nullptr) {
      p.have_best = true;
      p.best = *best;
    }
    options_.progress(p);
  }

  // A design of the search scored `score`: kept when it is the best of all
  // starts so far, and reported.
  void Offer(const Score& score, const BandFigures& figures) {
    if (!options_.progress) return;
    BandFigures best;
    {
      std::lock_guard<std::mutex> lock(best_mutex_);
      if (have_best_ && !Better(score, best_score_)) return;
      have_best_ = true;
      best_score_ = score;
      best_figures_ = figures;
      best = figures;
    }
    Report("search", &best);
  }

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

struct Candidate {
  std::vector<double> x;
  Score score;
  BandFigures figures;
};

// One start of NLopt's augmented Lagrangian from `x0`, on QYX's model.
class StartSearch {
 public:
  StartSearch(Run& run, const Goals& goals, std::vector<double> x0, int budget,
              LocalAlgorithm local)
      : run_(run), goals_(goals), x0_(std::move(x0)), budget_(budget), local_(local),
        sweep_(NewSweep()) {}

  Candidate Search() {
    const Layout& layout = run_.layout();
    const int n = static_cast<int>(layout.vars.size());
    try {
      Evaluate(ToUnit(run_.layout(), x0_));
    } catch (const nlopt::forced_stop&) {
      // Stopped before this start began: it has found nothing.
      return best_;
    }
    if (n >= 1) {
      nlopt::algorithm local_kind =
          n >= 2 && n <= kBobyqaLimit ? nlopt::LN_BOBYQA : nlopt::LN_SBPLX;
      if (local_ == LocalAlgorithm::kBobyqa && n >= 2) local_kind = nlopt::LN_BOBYQA;
      if (local_ == LocalAlgorithm::kSbplx) local_kind = nlopt::LN_SBPLX;
      if (local_ == LocalAlgorithm::kCobyla) local_kind = nlopt::LN_COBYLA;
      nlopt::opt opt(nlopt::AUGLAG, n);
      nlopt::opt local(local_kind, n);
      const std::vector<double> lo(n, 0.0), hi(n, 1.0);
      for (nlopt::opt* o : {&opt, &local}) {
        o->set_lower_bounds(lo);
        o->set_upper_bounds(hi);
        o->set_xtol_rel(1e-7);
        o->set_initial_step(0.1);
      }
      local.set_ftol_abs(1e-7);
      opt.set_local_optimizer(local);
      opt.set_maxeval(budget_);
      opt.set_min_objective(&StartSearch::Objective, this);
      const std::size_t m = Shortfalls(BandFigures{.ok = true}, goals_).size() + 1;
      opt.add_inequality_mconstraint(&StartSearch::Constraints, this,
                                     std::vector<double>(m, 1e-6));
      std::vector<double> u = ToUnit(run_.layout(), x0_);
      double f = 0;
      try {
        opt.optimize(u, f);
      } catch (const std::exception&) {
        // A forced stop, a round-off limit or a failed step: the best point
        // seen stands either way.
      }
    }
    return best_;
  }

 private:
  // The figures at `u`, from the last call when `u` is the same point.
  const BandFigures& Evaluate(const std::vector<double>& u) {
    if (run_.stopped()) throw nlopt::forced_stop();
    if (have_last_ && u == last_u_) return last_;
    // The budget (NLopt's evaluations, and the start's own sweep before
    // them, which BOBYQA may not reuse when it moves a start off a bound)
    // is kept here as well as by NLopt, which does not keep a budget of
    // one: its first sub-search, left no evaluation, runs unbounded.
    if (sweeps_ > budget_) throw nlopt::forced_stop();
    ++sweeps_;
    last_u_ = u;
    const std::vector<double> x = FromUnit(run_.layout(), u.data());
    last_ = run_.Sweep(DesignAt(run_.layout(), x), *sweep_);
    last_excess_ = GeometryExcess(run_.layout(), x);
    have_last_ = true;
    const Score s = ScoreOf(last_, goals_, run_.layout(), x, run_.wl());
    if (best_.x.empty() || Better(s, best_.score)) {
      best_ = {x, s, last_};
      run_.Offer(s, last_);
    }
    return last_;
  }

  static double Objective(unsigned n, const double* u, double*, void* data) {
    auto* self = static_cast<StartSearch*>(data);
    const BandFigures& f = self->Evaluate(std::vector<double>(u, u + n));
    return f.ok ? -GainOf(f, self->goals_) : -kFailedGain;
  }

  static void Constraints(unsigned m, double* result, unsigned n, const double* u, double*,
                          void* data) {
    auto* self = static_cast<StartSearch*>(data);
    const BandFigures& f = self->Evaluate(std::vector<double>(u, u + n));
    const std::vector<double> c = Shortfalls(f, self->goals_);
    for (unsigned k = 0; k + 1 < m; ++k) result[k] = c[k];
    result[m - 1] = self->last_excess_ / (kWavelengthShare * self->run_.wl());
  }

  Run& run_;
  const Goals& goals_;
  std::vector<double> x0_;
  int budget_;
  LocalAlgorithm local_;
  std::unique_ptr<SweepState> sweep_;
  int sweeps_ = 0;
  bool have_last_ = false;
  std::vector<double> last_u_;
  BandFigures last_;
  double last_excess_ = 0;
  Candidate best_;
};

// A compass search on the step's grid: every variable moved up and down by
// the current move, all those designs scored at once (in parallel), the best
// taken when it is better; otherwise the move is halved, down to one step.
// `score` scores a batch of points; returns the best point found.
template <typename ScoreBatch>
Candidate GridSearch(Run& run, Candidate best, double first_move, long budget, ScoreBatch score) {
  const Layout& layout = run.layout();
  const std::size_t n = layout.vars.size();
  std::vector<double> move(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Variable& v = layout.vars[k];
    move[k] = std::max(layout.step, std::round(first_move * (v.hi - v.lo) / layout.step) * layout.step);
  }
  long spent = 0;
  while (spent < budget && !run.stopped()) {
    std::vector<std::vector<double>> trial;
    for (std::size_t k = 0; k < n; ++k) {
      for (double sign : {-1.0, 1.0}) {
        std::vector<double> x = best.x;
        x[k] += sign * move[k];
        x = OnGrid(layout, x);
        if (x != best.x) trial.push_back(std::move(x));
      }
    }
    if (trial.empty()) break;
    // The last round takes only what the budget has left, in order.
    if (static_cast<long>(trial.size()) > budget - spent) trial.resize(budget - spent);
    std::vector<Candidate> scored = score(trial);
    spent += static_cast<long>(trial.size());
    bool improved = false;
    for (Candidate& c : scored) {
      if (Better(c.score, best.score)) {
        best = std::move(c);
        improved = true;
      }
    }
    if (!improved) {
      bool all_single = true;
      for (std::size_t k = 0; k < n; ++k) {
        if (move[k] > layout.step * 1.5) {
          move[k] = std::max(layout.step, std::round(move[k] / 2 / layout.step) * layout.step);
          all_single = false;
        }
      }
      if (all_single) break;
    }
  }
  return best;
}

// nec2c's points of the polish's designs (every kPolishStride-th sweep
// point), one run per grid point however often and by however many
// polishes it is asked for.
class NecPoints {
 public:
  using Points = std::optional<std::vector<NecPoint>>;

  // At most `threads` nec2c runs at once, whoever asks.
  NecPoints(Run& run, int threads) : run_(run), slots_(std::max(1, threads)) {}

  // The points of the design at `x` (on the grid). An empty answer: the
  // run failed.
  Points At(const std::vector<double>& x) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = done_.find(x); it != done_.end()) return it->second;
    }
    slots_.acquire();
    Points p = run_.NecPoints(DesignAt(run_.layout(), x), nullptr, kPolishStride);
    slots_.release();
    std::lock_guard<std::mutex> lock(mutex_);
    return done_.emplace(x, std::move(p)).first->second;
  }

  // The points of all of `xs`, run at once (up to the slots).
  void Ahead(const std::vector<std::vector<double>>& xs) {
    ParallelFor(static_cast<int>(xs.size()), static_cast<int>(xs.size()),
                [&](int i, int) { At(xs[i]); });
  }

 private:
  Run& run_;
  std::counting_semaphore<4096> slots_;
  std::mutex mutex_;
  std::map<std::vector<double>, Points> done_;
};

// The NEC candidate of the points at `x`: NEC's band figures and their
// score on `goals`, within the same geometry as the search: the spacings,
// the boom and the order of the elements when it is asked for.
Candidate NecCandidate(const Run& run, const std::vector<double>& x, const NecPoints::Points& p,
                       const Goals& goals) {
  Candidate c{x, Score{}, BandFigures{}};
  if (!p) return c;
  c.figures = NecBandFigures(*p, goals.Z0, run.network());
  c.score = ScoreOf(c.figures, goals, run.layout(), x, run.wl());
  return c;
}

// One polish in NEC from `x0`: NLopt's COBYLA on nec2c's figures at the
// polish's sweep points, one constraint per point and goal. With the band's
// minimum gain as the goal it maximises a level t below every point's gain
// (one more variable, one constraint per point), which keeps each
// constraint smooth where the minimum itself is not. It stops when it runs
// out of runs, when its trust region shrinks below the build step, or when
// kPatience runs bring no progress; the best design seen is its answer.
class NecPolish {
 public:
  NecPolish(Run& run, NecPoints& points, const Goals& goals, std::vector<double> x0,
            long budget)
      : run_(run), points_(points), goals_(goals), x0_(std::move(x0)), budget_(budget) {}

  Candidate Polish() {
    const Layout& layout = run_.layout();
    const int n = static_cast<int>(layout.vars.size());
    const bool level = goals_.gain == GainGoal::kMinimum;
    const int dims = n + (level ? 1 : 0);
    patience_ = n + 2 + kPatience;
    std::vector<double> v = ToUnit(run_.layout(), x0_);
    try {
      Evaluate(v.data());
      if (!best_.figures.ok || n == 0 || budget_ <= 1) return best_;
      level0_ = best_.figures.min_gain;
      // COBYLA's first simplex steps each variable by its first step (down
      // where up would leave the bounds), one run at a time: those runs
      // are made here at once.
      std::vector<std::vector<double>> simplex;
      for (int k = 0; k < n && k + 1 < budget_; ++k) {
        std::vector<double> u = v;
        u[k] += u[k] + kPolishFirstMove <= 1.0 ? kPolishFirstMove : -kPolishFirstMove;
        simplex.push_back(GridPoint(u.data()));
      }
      points_.Ahead(simplex);
      if (level) v.push_back(0.0);
      nlopt::opt opt(nlopt::LN_COBYLA, dims);
      std::vector<double> lo(dims, 0.0), hi(dims, 1.0), step(dims, kPolishFirstMove),
          xtol(dims, 1e-4);
      for (int k = 0; k < n; ++k) {
        const Variable& var = layout.vars[k];
        xtol[k] = std::max(1e-4, layout.step / (var.hi - var.lo));
      }
      if (level) {
        lo[n] = -50;
        hi[n] = 50;
      }
      opt.set_lower_bounds(lo);
      opt.set_upper_bounds(hi);
      opt.set_initial_step(step);
      opt.set_xtol_abs(xtol);
      opt.set_min_objective(&NecPolish::Objective, this);
      opt.add_inequality_mconstraint(&NecPolish::Constraints, this,
                                     std::vector<double>(ConstraintCount(), 1e-6));
      double f = 0;
      opt.optimize(v, f);
    } catch (const std::exception&) {
      // The budget, no progress, a stop or a failed step: the best design
      // seen stands.
    }
    return best_;
  }

  long runs() const { return runs_; }

 private:
  int PointCount() const { return NecDeckPoints(kPolishStride); }
  int PerPoint() const {
    return (goals_.gain == GainGoal::kMinimum ? 1 : 0) + 2 +
           (goals_.match == MatchGoal::kSwr ? 1 : 3);
  }
  int ConstraintCount() const { return PointCount() * PerPoint() + 1; }

  // The design's grid point at unit values `v` (the first n).
  std::vector<double> GridPoint(const double* v) const {
    return OnGrid(run_.layout(), FromUnit(run_.layout(), v));
  }

  // The points at `v` (the first n values), from the last call when `v`
  // stands for the same grid point.
  void Evaluate(const double* v) {
    if (run_.stopped()) throw nlopt::forced_stop();
    const std::vector<double> x = GridPoint(v);
    if (have_last_ && x == last_.x) return;
    if (runs_ >= budget_) throw nlopt::forced_stop();
    // Every design new to this polish counts, run here or not, so that
    // the polish goes the same way whatever the other threads do.
    ++runs_;
    last_points_ = points_.At(x);
    last_ = NecCandidate(run_, x, last_points_, goals_);
    have_last_ = true;
    ++seen_;
    if (best_.x.empty() || Better(last_.score, best_.score)) {
      const bool progress =
          best_.x.empty() || (last_.score.feasible() != best_.score.feasible()) ||
          (last_.score.feasible() ? last_.score.gain > best_.score.gain + kProgressDb
                                  : last_.score.excess < kProgressExcess * best_.score.excess);
      best_ = last_;
      if (progress) last_progress_ = seen_;
      run_.Report("nec polish", &best_.figures);
    }
    if (seen_ - last_progress_ > patience_) throw nlopt::forced_stop();
  }

  double Level(const double* v) const {
    return level0_ + v[run_.layout().vars.size()] * kLevelScale;
  }

  static double Objective(unsigned, const double* v, double*, void* data) {
    auto* self = static_cast<NecPolish*>(data);
    self->Evaluate(v);
    if (self->goals_.gain == GainGoal::kMinimum) return -self->Level(v);
    return self->last_.figures.ok ? -self->last_.figures.mean_gain : -kFailedGain;
  }

  static void Constraints(unsigned m, double* result, unsigned, const double* v, double*,
                          void* data) {
    auto* self = static_cast<NecPolish*>(data);
    self->Evaluate(v);
    const Goals& g = self->goals_;
    const NecPoints::Points& p = self->last_points_;
    if (!self->last_.figures.ok || !p) {
      for (unsigned k = 0; k < m; ++k) result[k] = kFailedExcess;
      return;
    }
    const std::vector<double> c =
        NecShortfalls(*p, g, g.gain == GainGoal::kMinimum ? std::optional(self->Level(v))
                                                          : std::nullopt,
                      self->run_.network());
    unsigned k = 0;
    for (; k < c.size() && k + 1 < m; ++k) result[k] = c[k];
    while (k + 1 < m) result[k++] = 0;  // a deck of fewer points cannot pass its check
    result[m - 1] = GeometryExcess(self->run_.layout(), self->last_.x) /
                    (kWavelengthShare * self->run_.wl());
  }

  Run& run_;
  NecPoints& points_;
  const Goals& goals_;
  std::vector<double> x0_;
  long budget_;
  long runs_ = 0;
  long seen_ = 0, last_progress_ = 0, patience_ = 0;
  double level0_ = 0;
  bool have_last_ = false;
  Candidate last_;
  NecPoints::Points last_points_;
  Candidate best_;
};

// The same elements, tubes, band and phasing line; lengths may differ.
bool SameShape(const YagiDesign& a, const YagiDesign& b) {
  if (a.Numel != b.Numel || a.FreqLow != b.FreqLow || a.FreqHigh != b.FreqHigh ||
      a.TransZo != b.TransZo || a.Feed.kind != b.Feed.kind ||
      a.Feed.DrivenEl != b.Feed.DrivenEl) {
    return false;
  }
  for (int i = 1; i <= a.Numel; ++i) {
    if (a.MaxSeg(i) != b.MaxSeg(i)) return false;
    for (int j = 1; j <= a.MaxSeg(i); ++j) {
      if (a.SegDia(i, j) != b.SegDia(i, j)) return false;
      if (j < a.MaxSeg(i) && a.SegLen(i, j) != b.SegLen(i, j)) return false;
    }
  }
  return true;
}

int Threads(const SearchOptions& s) {
  if (s.threads > 0) return s.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

Goals ResolveGoals(const GoalOptions& asked, const BandFigures& start) {
  Goals g;
  g.gain = asked.gain;
  g.min_fb = asked.min_fb.value_or(start.worst_fb);
  g.min_fr = asked.min_fr.value_or(start.worst_fr);
  g.match = asked.match;
  g.max_swr = asked.max_swr.value_or(start.worst_swr);
  g.Z0 = asked.Z0;
  g.r_low = asked.r_low;
  g.r_high = asked.r_high;
  g.x_max = asked.x_max;
  return g;
}

std::vector<double> NecShortfalls(const std::vector<NecPoint>& points, const Goals& g,
                                  std::optional<double> level, const MatchNetwork* match) {
  std::vector<double> c;
  for (const NecPoint& point : points) {
    const double gain = point.GainDb;
    if (level) c.push_back(*level - gain);
    c.push_back(g.min_fb - (gain - point.RearDb));
    c.push_back(g.min_fr - (gain - point.RearMaxDb));
    if (g.match == MatchGoal::kSwr) {
      const std::optional<Complex> line =
          match != nullptr ? AtTheLine(point.Zin, *match, point.Freq) : std::optional(point.Zin);
      const std::optional<float> swr =
          line ? StandingWaveRatio(*line, g.Z0) : std::optional<float>();
      c.push_back((std::min(swr ? double{*swr} : 1e3, 1e3) - g.max_swr) * kSwrScale);
    } else {
      c.push_back((g.r_low - point.Zin.re) * kOhmScale);
      c.push_back((point.Zin.re - g.r_high) * kOhmScale);
      c.push_back((std::fabs(double{point.Zin.im}) - g.x_max) * kOhmScale);
    }
  }
  return c;
}

bool MeetsGoals(const BandFigures& f, const Goals& goals) {
  if (!f.ok) return false;
  for (double c : Shortfalls(f, goals)) {
    if (c > kFeasible) return false;
  }
  return true;
}

OptimiseResult Optimise(const YagiDesign& start, const OptimiseOptions& options) {
  OptimiseResult result;
  result.model = options.search.model;
  result.start = start;
  result.design = start;
  Layout layout;
  const YagiDesign& origin = options.geometry.origin ? *options.geometry.origin : start;
  result.error = MakeLayout(origin, options.geometry, layout);
  if (!result.ok()) return result;
  if (!SameShape(origin, start)) {
    result.error = "the start design differs in shape from the design its bounds come from";
    return result;
  }
  if (options.search.starts < 1) {
    result.error = "at least one start is needed";
    return result;
  }
  const int n = static_cast<int>(layout.vars.size());
  result.variables = n;
  const int threads = Threads(options.search);
  Run run(layout, options, threads);

  auto sweep = NewSweep();
  result.start_qyx = run.Sweep(start, *sweep);
  if (!result.start_qyx.ok) {
    result.error = "the start design cannot be analysed across its band (a sweep point fails)";
    return result;
  }
  // Unset goals come from the design the bounds come from: a series of
  // runs keeps the first start's figures as its goals.
  const bool own_origin = options.geometry.origin.has_value() && !SameDesign(origin, start);
  const BandFigures origin_qyx = own_origin ? run.Sweep(origin, *sweep) : result.start_qyx;
  result.goals = ResolveGoals(options.goals, origin_qyx);

  // The start in NEC first: its figures are the NEC goals left unset.
  bool nec = options.nec.enabled;
  if (nec) {
    std::string message;
    result.start_nec = run.Nec(start, &message, &result.start_nec_points);
    if (!result.start_nec || !result.start_nec->ok) {
      result.start_nec.reset();
      result.nec_note = "NEC check skipped: " + message;
      result.nec_failed = !run.stopped();
      nec = false;
    } else {
      std::optional<BandFigures> origin_nec = result.start_nec;
      if (own_origin) origin_nec = run.Nec(origin, &message);
      if (origin_nec && origin_nec->ok) {
        result.nec_goals = ResolveGoals(options.goals, *origin_nec);
      } else {
        result.start_nec.reset();
        result.nec_note = "NEC check skipped: " + message;
        result.nec_failed = !run.stopped();
        nec = false;
      }
    }
  } else {
    result.nec_note = "NEC check skipped (--no-nec): the figures are QYX's model only";
  }

  // The starts: the start design itself and random neighbours of it.
  const int budget =
      options.search.evaluations > 0 ? options.search.evaluations : std::clamp(250 * n, 2000, 8000);
  const std::vector<double> x0 = PointOf(layout, start);
  std::vector<std::vector<double>> starts{x0};
  for (int s = 1; s < options.search.starts; ++s) {
    std::mt19937_64 rng(options.search.seed * 0x9E3779B97F4A7C15ULL + static_cast<unsigned>(s));
    std::vector<double> x = x0;
    for (int k = 0; k < n; ++k) {
      const Variable& v = layout.vars[k];
      x[k] = std::clamp(x[k] + (2 * Uniform(rng) - 1) * kStartSpread * (v.hi - v.lo), v.lo, v.hi);
    }
    starts.push_back(std::move(x));
  }
  std::vector<Candidate> found(starts.size());
  ParallelFor(static_cast<int>(starts.size()), threads, [&](int s, int) {
    StartSearch search(run, result.goals, starts[s], budget, options.search.local);
    found[s] = search.Search();
  });
  // A stop may come before a start has scored even its first point; the
  // start design itself then stands.
  Candidate best = found[0];
  if (best.x.empty()) {
    best = {x0, ScoreOf(result.start_qyx, result.goals, layout, x0, run.wl()),
            result.start_qyx};
  }
  for (const Candidate& c : found) {
    if (!c.x.empty() && Better(c.score, best.score)) best = c;
  }

  // On the build step's grid, and searched there once more.
  std::vector<std::unique_ptr<SweepState>> sweeps;
  for (int w = 0; w < threads; ++w) sweeps.push_back(NewSweep());
  auto qyx_batch = [&](const std::vector<std::vector<double>>& xs) {
    std::vector<Candidate> out(xs.size());
    ParallelFor(static_cast<int>(xs.size()), threads, [&](int i, int w) {
      const BandFigures f = run.Sweep(DesignAt(layout, xs[i]), *sweeps[w]);
      out[i] = {xs[i], ScoreOf(f, result.goals, layout, xs[i], run.wl()), f};
    });
    return out;
  };
  {
    Candidate grid = qyx_batch({OnGrid(layout, best.x)})[0];
    const long grid_budget = std::max(200L, 40L * n);
    best = GridSearch(run, grid, kFirstMove, grid_budget, qyx_batch);
    run.Report("grid", &best.figures, true);
  }

  // In NEC: polishes on NEC's own figures from the search's answer and the
  // start (and, with room, the best in NEC of the other starts' answers),
  // side by side; each answer is checked on all 19 points, and that check
  // decides.
  if (nec && !run.stopped()) {
    const long budget = std::max(options.nec.polish_runs, 0);
    NecPoints points(run, threads);
    const long before = static_cast<long>(run.nec_runs());
    struct From {
      std::vector<double> x;
      std::string name;
      Candidate polished;
      std::optional<BandFigures> checked;  // on all 19 points
      std::vector<NecPoint> checked_points;
      Score checked_score;
      std::string message;  // why the check failed
    };
    std::vector<From> from{{best.x, "the search's answer", {}, {}, {}, {}, {}}};
    // What the budget pays for, every run counted in it: two polishes or
    // more when each has room for kLeastPolishRuns in the first round;
    // below that a single polish of the search's answer and its check;
    // below that the check alone.
    const long first = static_cast<long>(kFirstRoundShare * budget);
    const bool polishing = budget >= kLeastPolishRuns + 1;
    const bool single = polishing && first / 2 < kLeastPolishRuns;
    if (polishing && !single) {
      std::vector<From> others{{OnGrid(layout, x0), "the start", {}, {}, {}, {}, {}}};
      for (std::size_t s = 0; s < found.size(); ++s) {
        if (found[s].x.empty()) continue;
        others.push_back({OnGrid(layout, found[s].x),
                          "the answer of search start " + std::to_string(s + 1), {}, {}, {}, {}, {}});
      }
      // Told apart by their grid points; the first name of a point stands.
      std::vector<From> distinct;
      for (From& f : others) {
        bool seen = f.x == from[0].x;
        for (const From& d : distinct) seen = seen || d.x == f.x;
        if (!seen) distinct.push_back(std::move(f));
      }
      // As many polishes as have room for their first simplex and ten
      // steps each in the first round, two at least and four at most; more
      // than two only when the ranking of the other answers (one run each)
      // fits in what the first round leaves.
      // Measured on six designs of 10 to 22 variables: four polishes on half
      // the runs, then the rest on the best of them, came within 0.11 dB of
      // the NEC-only reference everywhere; two on 70 % missed by up to 0.22.
      int polishes = kMostPolishes;
      while (polishes > 2 && (first / polishes < n + 11 ||
                              static_cast<long>(distinct.size()) > budget - first)) {
        --polishes;
      }
      // The other starts' answers ranked by NEC, each run once, at once:
      // where the fast model misleads (long VHF and UHF beams), the
      // search's best in QYX need not be the best place to polish from.
      std::vector<Candidate> ranked(distinct.size());
      ParallelFor(polishes > 2 ? static_cast<int>(distinct.size()) : 0, threads, [&](int i, int) {
        ranked[i] = NecCandidate(run, distinct[i].x, points.At(distinct[i].x),
                                 result.nec_goals);
      });
      std::vector<int> order(distinct.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      // The start first, then the others by their NEC score.
      std::stable_sort(order.begin() + (order.empty() ? 0 : 1), order.end(),
                       [&](int a, int b) { return Better(ranked[a].score, ranked[b].score); });
      for (int i : order) {
        if (static_cast<int>(from.size()) >= polishes) break;
        from.push_back(distinct[i]);
      }
    }
    if (polishing) {
      // The first round's share of what is left, evenly; the rest goes on
      // from the best of their answers afterwards. A single polish takes
      // all but its check.
      const long left = budget - (static_cast<long>(run.nec_runs()) - before);
      const long each =
          single ? left - 1
                 : std::max<long>(1, static_cast<long>(kFirstRoundShare * left) /
                                         static_cast<long>(from.size()));
      ParallelFor(static_cast<int>(from.size()), static_cast<int>(from.size()), [&](int i, int) {
        NecPolish polish(run, points, result.nec_goals, from[i].x, each);
        from[i].polished = polish.Polish();
      });
    } else {
      from[0].polished = {from[0].x, Score{}, BandFigures{}};
    }
    // A polish stopped before its first run answers with its own start.
    for (From& f : from) {
      if (f.polished.x.empty()) f.polished.x = f.x;
    }
    // Every answer on all 19 points, as the start was checked.
    auto check = [&](From& f) {
      f.checked = run.Nec(DesignAt(layout, f.polished.x), &f.message, &f.checked_points);
      if (f.checked) {
        f.checked_score = ScoreOf(*f.checked, result.nec_goals, layout, f.polished.x, run.wl());
      }
    };
    if (!run.stopped()) {
      ParallelFor(static_cast<int>(from.size()), threads, [&](int i, int) { check(from[i]); });
    }
    int chosen = 0;
    for (std::size_t i = 1; i < from.size(); ++i) {
      if (Better(from[i].checked_score, from[chosen].checked_score)) chosen = static_cast<int>(i);
    }
    // What the polishes left goes on from the answer that did best on the
    // polish's points: polished again from a fresh first simplex, with each
    // goal tightened by the most any answer's full check fell short of its
    // figure on those points, while that gains on all 19.
    const int first_round = static_cast<int>(from.size());
    int rounds = 0;
    while (!run.stopped()) {
      const long left = budget - (static_cast<long>(run.nec_runs()) - before);
      if (left < n + 2 + kPatience) break;
      Goals goals = result.nec_goals;
      double fb = 0, fr = 0, swr = 0, r_low = 0, r_high = 0, x = 0;
      int again_from = -1;
      for (std::size_t i = 0; i < from.size(); ++i) {
        const From& f = from[i];
        if (!f.checked || !f.polished.figures.ok) continue;
        const BandFigures& coarse = f.polished.figures;
        const BandFigures& fine = *f.checked;
        fb = std::max(fb, coarse.worst_fb - fine.worst_fb);
        fr = std::max(fr, coarse.worst_fr - fine.worst_fr);
        swr = std::max(swr, fine.worst_swr - coarse.worst_swr);
        r_low = std::max(r_low, coarse.r_min - fine.r_min);
        r_high = std::max(r_high, fine.r_max - coarse.r_max);
        x = std::max(x, fine.x_max - coarse.x_max);
        if (f.polished.score.feasible() &&
            (again_from < 0 || f.polished.score.gain > from[again_from].polished.score.gain)) {
          again_from = static_cast<int>(i);
        }
      }
      if (again_from < 0) again_from = chosen;
      goals.min_fb += fb + kRepairMargin;
      goals.min_fr += fr + kRepairMargin;
      goals.max_swr -= swr + kRepairMargin;
      goals.r_low += r_low + kRepairMargin;
      goals.r_high -= r_high + kRepairMargin;
      goals.x_max -= x + kRepairMargin;
      From again{from[again_from].polished.x, from[again_from].name, {}, {}, {}, {}, {}};
      NecPolish polish(run, points, goals, again.x, left - 1);
      again.polished = polish.Polish();
      if (again.polished.x.empty()) again.polished.x = again.x;
      if (run.stopped()) break;
      check(again);
      const Score was = from[chosen].checked_score;
      from.push_back(std::move(again));
      const From& last = from.back();
      if (!Better(last.checked_score, was)) break;
      chosen = static_cast<int>(from.size()) - 1;
      ++rounds;
      if (was.feasible() && last.checked_score.gain <= was.gain + kProgressDb) break;
    }
    best.x = from[chosen].polished.x;
    result.polished_from = from[chosen].name;
    result.polishes = polishing ? first_round : 0;
    result.polish_rounds = rounds;
    if (run.stopped()) {
      result.nec_note =
          "NEC polish interrupted: the result is its best so far, not checked on all 19 points";
    } else if (!from[chosen].checked || !from[chosen].checked->ok) {
      result.nec_note = "NEC check of the result failed: " + from[chosen].message;
      result.nec_failed = true;
    } else {
      result.result_nec = from[chosen].checked;
      result.result_nec_points = from[chosen].checked_points;
    }
  }

  result.design = DesignAt(layout, best.x);
  result.result_qyx = run.Sweep(result.design, *sweep);
  result.qyx_goals_met = MeetsGoals(result.result_qyx, result.goals) &&
                         GeometryExcess(layout, best.x) <= kGeometrySlack;
  if (result.result_nec) {
    result.nec_goals_met = MeetsGoals(*result.result_nec, result.nec_goals) &&
                           GeometryExcess(layout, best.x) <= kGeometrySlack;
  }
  result.out_of_order = ElementOrderExcess(layout, best.x) > kGeometrySlack;
  result.interrupted = run.stopped();
  if (result.interrupted && options.nec.enabled && result.start_nec && !result.result_nec &&
      result.nec_note.empty()) {
    result.nec_note = "NEC polish skipped: the search was interrupted";
  }
  result.evaluations = run.evaluations();
  result.nec_runs = run.nec_runs();
  result.seconds = run.seconds();
  return result;
}

}  // namespace qyx
