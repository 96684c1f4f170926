#include "opt/nec_polish.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlopt.hpp>
#include <optional>
#include <semaphore>
#include <string>
#include <utility>

#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "opt/layout.h"

namespace qyx {
namespace {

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

// nec2c's points of the polish's designs (every kPolishStride-th sweep
// point), one run per grid point however often and by however many
// polishes it is asked for.
class NecPoints {
 public:
  using Points = std::optional<std::vector<NecPoint>>;

  // At most `threads` nec2c runs at once, whoever asks.
  NecPoints(SearchRun& run, int threads) : run_(run), slots_(std::max(1, threads)) {}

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
  SearchRun& run_;
  std::counting_semaphore<4096> slots_;
  std::mutex mutex_;
  std::map<std::vector<double>, Points> done_;
};

// The NEC candidate of the points at `x`: NEC's band figures and their
// score on `goals`, within the same geometry as the search: the spacings,
// the boom and the order of the elements when it is asked for.
Candidate NecCandidate(const SearchRun& run, const std::vector<double>& x,
                       const NecPoints::Points& p, const Goals& goals) {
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
  NecPolish(SearchRun& run, NecPoints& points, const Goals& goals, std::vector<double> x0,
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

  SearchRun& run_;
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

// A place a polish starts from, its answer and that answer's check on all
// 19 points.
struct From {
  std::vector<double> x;
  std::string name;
  Candidate polished;
  std::optional<BandFigures> checked;  // on all 19 points
  std::vector<NecPoint> checked_points;
  Score checked_score;
  std::string message;  // why the check failed
};

// The other places to polish from than the search's answer at `answer`:
// the start `x0` and the answers of the search's starts, on the grid, told
// apart by their grid points; the first name of a point stands.
std::vector<From> OtherPlaces(const Layout& layout, const std::vector<double>& answer,
                              const std::vector<double>& x0,
                              const std::vector<Candidate>& found) {
  std::vector<From> others{{OnGrid(layout, x0), "the start", {}, {}, {}, {}, {}}};
  for (std::size_t s = 0; s < found.size(); ++s) {
    if (found[s].x.empty()) continue;
    others.push_back({OnGrid(layout, found[s].x),
                      "the answer of search start " + std::to_string(s + 1), {}, {}, {}, {}, {}});
  }
  std::vector<From> distinct;
  for (From& f : others) {
    bool seen = f.x == answer;
    for (const From& d : distinct) seen = seen || d.x == f.x;
    if (!seen) distinct.push_back(std::move(f));
  }
  return distinct;
}

// As many polishes as have room for their first simplex and ten steps each
// in the `first` round's runs, two at least and four at most; more than two
// only when the ranking of the `others` (one run each) fits in what the
// first round leaves of the `budget`.
// Measured on six designs of 10 to 22 variables: four polishes on half the
// runs, then the rest on the best of them, came within 0.11 dB of the
// NEC-only reference everywhere; two on 70 % missed by up to 0.22.
int PolishCount(long first, long budget, int n, std::size_t others) {
  int polishes = kMostPolishes;
  while (polishes > 2 &&
         (first / polishes < n + 11 || static_cast<long>(others) > budget - first)) {
    --polishes;
  }
  return polishes;
}

// The places of `others` added to `from` up to `polishes` in all: the start
// first, then, with more than two polishes, the others by their NEC score,
// each run once, at once. Where the fast model misleads (long VHF and UHF
// beams), the search's best in QYX need not be the best place to polish
// from.
void AddRankedPlaces(SearchRun& run, NecPoints& points, int threads, const Goals& goals,
                     int polishes, const std::vector<From>& others, std::vector<From>& from) {
  std::vector<Candidate> ranked(others.size());
  ParallelFor(polishes > 2 ? static_cast<int>(others.size()) : 0, threads, [&](int i, int) {
    ranked[i] = NecCandidate(run, others[i].x, points.At(others[i].x), goals);
  });
  std::vector<int> order(others.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin() + (order.empty() ? 0 : 1), order.end(),
                   [&](int a, int b) { return Better(ranked[a].score, ranked[b].score); });
  for (int i : order) {
    if (static_cast<int>(from.size()) >= polishes) break;
    from.push_back(others[i]);
  }
}

// The answer of `f` on all 19 points, as the start was checked.
void Check(SearchRun& run, const Goals& goals, From& f) {
  f.checked = run.Nec(DesignAt(run.layout(), f.polished.x), &f.message, &f.checked_points);
  if (f.checked) {
    f.checked_score = ScoreOf(*f.checked, goals, run.layout(), f.polished.x, run.wl());
  }
}

// `goals` with each tightened by the most any answer's full check fell
// short of its figure on the polish's points, and kRepairMargin beyond.
Goals Tightened(Goals goals, const std::vector<From>& from) {
  double fb = 0, fr = 0, swr = 0, r_low = 0, r_high = 0, x = 0;
  for (const From& f : from) {
    if (!f.checked || !f.polished.figures.ok) continue;
    const BandFigures& coarse = f.polished.figures;
    const BandFigures& fine = *f.checked;
    fb = std::max(fb, coarse.worst_fb - fine.worst_fb);
    fr = std::max(fr, coarse.worst_fr - fine.worst_fr);
    swr = std::max(swr, fine.worst_swr - coarse.worst_swr);
    r_low = std::max(r_low, coarse.r_min - fine.r_min);
    r_high = std::max(r_high, fine.r_max - coarse.r_max);
    x = std::max(x, fine.x_max - coarse.x_max);
  }
  goals.min_fb += fb + kRepairMargin;
  goals.min_fr += fr + kRepairMargin;
  goals.max_swr -= swr + kRepairMargin;
  goals.r_low += r_low + kRepairMargin;
  goals.r_high -= r_high + kRepairMargin;
  goals.x_max -= x + kRepairMargin;
  return goals;
}

// The answer that did best on the polish's points: the highest gain of
// those that met the goals there (of those whose check ran), else the
// `chosen` one.
int BestOnPolishPoints(const std::vector<From>& from, int chosen) {
  int best = -1;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const From& f = from[i];
    if (!f.checked || !f.polished.figures.ok) continue;
    if (f.polished.score.feasible() &&
        (best < 0 || f.polished.score.gain > from[best].polished.score.gain)) {
      best = static_cast<int>(i);
    }
  }
  return best < 0 ? chosen : best;
}

}  // namespace

std::vector<double> PolishInNec(SearchRun& run, int threads, const std::vector<double>& answer,
                                const std::vector<double>& x0,
                                const std::vector<Candidate>& found, int polish_runs,
                                OptimiseResult& result) {
  const Layout& layout = run.layout();
  const int n = static_cast<int>(layout.vars.size());
  const long budget = std::max(polish_runs, 0);
  NecPoints points(run, threads);
  const long before = static_cast<long>(run.nec_runs());
  std::vector<From> from{{answer, "the search's answer", {}, {}, {}, {}, {}}};
  // What the budget pays for, every run counted in it: two polishes or
  // more when each has room for kLeastPolishRuns in the first round;
  // below that a single polish of the search's answer and its check;
  // below that the check alone.
  const long first = static_cast<long>(kFirstRoundShare * budget);
  const bool polishing = budget >= kLeastPolishRuns + 1;
  const bool single = polishing && first / 2 < kLeastPolishRuns;
  if (polishing && !single) {
    const std::vector<From> others = OtherPlaces(layout, answer, x0, found);
    const int polishes = PolishCount(first, budget, n, others.size());
    AddRankedPlaces(run, points, threads, result.nec_goals, polishes, others, from);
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
  if (!run.stopped()) {
    ParallelFor(static_cast<int>(from.size()), threads,
                [&](int i, int) { Check(run, result.nec_goals, from[i]); });
  }
  int chosen = 0;
  for (std::size_t i = 1; i < from.size(); ++i) {
    if (Better(from[i].checked_score, from[chosen].checked_score)) chosen = static_cast<int>(i);
  }
  // What the polishes left goes on from the answer that did best on the
  // polish's points: polished again from a fresh first simplex, with the
  // goals tightened, while that gains on all 19.
  const int first_round = static_cast<int>(from.size());
  int rounds = 0;
  while (!run.stopped()) {
    const long left = budget - (static_cast<long>(run.nec_runs()) - before);
    if (left < n + 2 + kPatience) break;
    const Goals goals = Tightened(result.nec_goals, from);
    const From& place = from[BestOnPolishPoints(from, chosen)];
    From again{place.polished.x, place.name, {}, {}, {}, {}, {}};
    NecPolish polish(run, points, goals, again.x, left - 1);
    again.polished = polish.Polish();
    if (again.polished.x.empty()) again.polished.x = again.x;
    if (run.stopped()) break;
    Check(run, result.nec_goals, again);
    const Score was = from[chosen].checked_score;
    from.push_back(std::move(again));
    const From& last = from.back();
    if (!Better(last.checked_score, was)) break;
    chosen = static_cast<int>(from.size()) - 1;
    ++rounds;
    if (was.feasible() && last.checked_score.gain <= was.gain + kProgressDb) break;
  }
  const std::vector<double> kept = from[chosen].polished.x;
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
  return kept;
}

}  // namespace qyx
