#include "opt/qyx_search.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlopt.hpp>
#include <random>
#include <utility>

#include "opt/layout.h"

namespace qyx {
namespace {

// Random starts lie within this share of each variable's range of the start.
constexpr double kStartSpread = 0.25;
// The first move of a grid search, as a share of a variable's range.
constexpr double kFirstMove = 0.02;
// Variables above which Sbplx takes over from BOBYQA under AUGLAG.
constexpr int kBobyqaLimit = 30;

// The portable uniform deviate in [0, 1) of a 64-bit generator.
double Uniform(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

// One start of NLopt's augmented Lagrangian from `x0`, on QYX's model.
class StartSearch {
 public:
  StartSearch(SearchRun& run, const Goals& goals, std::vector<double> x0, int budget,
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
      run_.Offer(x, s, last_);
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

  SearchRun& run_;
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
Candidate GridSearch(SearchRun& run, Candidate best, double first_move, long budget,
                     ScoreBatch score) {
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


// The starts: the start design itself and random neighbours of it.
std::vector<std::vector<double>> Starts(const Layout& layout, const std::vector<double>& x0,
                                        const SearchOptions& options) {
  const int n = static_cast<int>(layout.vars.size());
  std::vector<std::vector<double>> starts{x0};
  for (int s = 1; s < options.starts; ++s) {
    std::mt19937_64 rng(options.seed * 0x9E3779B97F4A7C15ULL + static_cast<unsigned>(s));
    std::vector<double> x = x0;
    for (int k = 0; k < n; ++k) {
      const Variable& v = layout.vars[k];
      x[k] = std::clamp(x[k] + (2 * Uniform(rng) - 1) * kStartSpread * (v.hi - v.lo), v.lo, v.hi);
    }
    starts.push_back(std::move(x));
  }
  return starts;
}

}  // namespace

std::vector<std::vector<double>> SearchStarts(const Layout& layout, const YagiDesign& start,
                                              const SearchOptions& options) {
  return Starts(layout, PointOf(layout, start), options);
}

Candidate SearchFrom(SearchRun& run, const std::vector<double>& x0, const Goals& goals,
                     const SearchOptions& options) {
  const int n = static_cast<int>(run.layout().vars.size());
  const int budget =
      options.evaluations > 0 ? options.evaluations : std::clamp(250 * n, 2000, 8000);
  StartSearch search(run, goals, x0, budget, options.local);
  return search.Search();
}

QyxSearch SearchOnGrid(SearchRun& run, std::vector<Candidate> found, const YagiDesign& start,
                       const BandFigures& start_figures, const Goals& goals, int threads) {
  const Layout& layout = run.layout();
  const int n = static_cast<int>(layout.vars.size());
  const std::vector<double> x0 = PointOf(layout, start);
  QyxSearch out;
  out.found = std::move(found);
  // A stop may come before a start has scored even its first point; the
  // start design itself then stands.
  Candidate best = out.found.empty() ? Candidate{} : out.found[0];
  if (best.x.empty()) {
    best = {x0, ScoreOf(start_figures, goals, layout, x0, run.wl()), start_figures};
  }
  for (const Candidate& c : out.found) {
    if (!c.x.empty() && Better(c.score, best.score)) best = c;
  }

  // On the build step's grid, and searched there once more.
  std::vector<std::unique_ptr<SweepState>> sweeps;
  for (int w = 0; w < threads; ++w) sweeps.push_back(NewSweep());
  auto qyx_batch = [&](const std::vector<std::vector<double>>& xs) {
    std::vector<Candidate> scored(xs.size());
    ParallelFor(static_cast<int>(xs.size()), threads, [&](int i, int w) {
      const BandFigures f = run.Sweep(DesignAt(layout, xs[i]), *sweeps[w]);
      scored[i] = {xs[i], ScoreOf(f, goals, layout, xs[i], run.wl()), f};
    });
    return scored;
  };
  Candidate grid = qyx_batch({OnGrid(layout, best.x)})[0];
  const long grid_budget = std::max(200L, 40L * n);
  out.best = GridSearch(run, grid, kFirstMove, grid_budget, qyx_batch);
  run.Report("grid", &out.best.figures, true);
  return out;
}

QyxSearch SearchOnQyx(SearchRun& run, const YagiDesign& start, const BandFigures& start_figures,
                      const Goals& goals, const SearchOptions& options, int threads) {
  const std::vector<std::vector<double>> starts = SearchStarts(run.layout(), start, options);
  std::vector<Candidate> found(starts.size());
  ParallelFor(static_cast<int>(starts.size()), threads,
              [&](int s, int) { found[s] = SearchFrom(run, starts[s], goals, options); });
  return SearchOnGrid(run, std::move(found), start, start_figures, goals, threads);
}

}  // namespace qyx
