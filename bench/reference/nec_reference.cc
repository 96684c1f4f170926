// qyx-nec-reference: the slow yardstick of qyx-opt's NEC polish. It searches
// on nec2c's figures alone, with no fast model in the loop: NLopt's COBYLA
// from the start design and from random neighbours of it, each start on its
// own thread, every trial deck run on all 19 sweep points, one constraint
// per point and goal (and, for the band's minimum gain, one per point on a
// level below the gains). The variables, their bounds and the goals are
// qyx-opt's own for the same options, so that the two answers compare.
//
//   qyx-nec-reference DESIGN [-o BEST] [--fb X] [--fr Y] [--swr S | --matchable
//                     [--r-range LO,HI] [--x-max X]] [--starts 12] [--runs 300] [--seed 1]
//
// Prints one line: key=value pairs of the best design that meets the goals
// (or, when none does, the best found), its figures on all 19 points, the
// nec2c runs and the wall time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlopt.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "opt/band_figures.h"
#include "opt/design_io.h"
#include "opt/layout.h"
#include "opt/optimise.h"
#include "opt/option_checks.h"

namespace {

// Counts nec2c runs over all starts. Each start runs on its own thread and adds to it, hence the
// atomic; the run that main makes on the start design is not in it.
std::atomic<long> g_runs{0};

// One evaluated design. The defaults of gain and excess are the worst possible, so a design whose
// nec2c run failed loses to one with figures. An empty x means nothing has been evaluated yet.
struct Trial {
  std::vector<double> x;
  qyx::BandFigures figures;
  bool feasible = false;
  double gain = -1e9;
  double excess = 1e9;
};

// Ranks a design that meets the goals above one that does not, whatever their gains; two that meet
// them go by gain, two that do not by the smaller excess. The comparison is strict, so on a tie
// the earlier design stays.
bool Better(const Trial& a, const Trial& b) {
  if (a.feasible != b.feasible) return a.feasible;
  if (a.feasible) return a.gain > b.gain;
  return a.excess < b.excess;
}

// One start's search. Evaluate does the nec2c work and keeps the best trial, while the static
// callbacks only turn its latest result into numbers for NLopt. The layout, goals and match are
// held by reference or pointer and must outlive the object.
class Search {
 public:
  Search(const qyx::Layout& layout, const qyx::Goals& goals, const qyx::MatchNetwork* match,
         std::vector<double> x0, long runs)
      : layout_(layout), goals_(goals), match_(match), x0_(std::move(x0)), runs_(runs),
        wl_(qyx::CentreWaveLen(layout.start)) {}

  // Searches in scaled variables, 0 at a variable's lower bound and 1 at its upper, so that one
  // step size and one tolerance suit them all. The result is the best trial Evaluate saw, not the
  // point where COBYLA stops.
  Trial Run() {
    const int n = static_cast<int>(layout_.vars.size());
    const bool level = goals_.gain == qyx::GainGoal::kMinimum;
    std::vector<double> u(n);
    for (int k = 0; k < n; ++k) {
      const qyx::Variable& v = layout_.vars[k];
      u[k] = (x0_[k] - v.lo) / (v.hi - v.lo);
    }
    // The start itself is run first: its minimum gain becomes the zero of the level variable, and
    // without figures there is nothing to search from.
    Evaluate(u.data());
    if (!best_.figures.ok) return best_;
    level0_ = best_.figures.min_gain;
    if (level) u.push_back(0);
    const int dims = static_cast<int>(u.size());
    nlopt::opt opt(nlopt::LN_COBYLA, dims);
    std::vector<double> lo(dims, 0.0), hi(dims, 1.0);
    // The level is an extra last variable with a range of its own. Level counts two units of gain
    // per unit of it, so these bounds allow 100 either way from the start's minimum gain.
    if (level) {
      lo[n] = -50;
      hi[n] = 50;
    }
    opt.set_lower_bounds(lo);
    opt.set_upper_bounds(hi);
    opt.set_initial_step(std::vector<double>(dims, 0.05));
    opt.set_xtol_abs(1e-4);
    opt.set_maxeval(static_cast<int>(runs_));
    opt.set_min_objective(&Search::Objective, this);
    // Constraints per sweep point: one for the level if there is one, two more, then one for SWR
    // or three otherwise. A minimum-gain search with an SWR goal has 4 per point, so 19 x 4 + 1 =
    // 77 in all, the last being the element spacing.
    const int per_point = (level ? 1 : 0) + 2 + (goals_.match == qyx::MatchGoal::kSwr ? 1 : 3);
    opt.add_inequality_mconstraint(&Search::Constraints, this,
                                   std::vector<double>(qyx::kSweepPoints * per_point + 1, 1e-6));
    try {
      double f = 0;
      opt.optimize(u, f);
    } catch (const std::exception&) {
      // The budget or a failed step: the best trial stands.
    }
    return best_;
  }

 private:
  // Brings last_, points_ and best_ up to date for the scaled point u. The level variable is not
  // part of the design and is not read here.
  void Evaluate(const double* u) {
    const int n = static_cast<int>(layout_.vars.size());
    std::vector<double> x(n);
    for (int k = 0; k < n; ++k) {
      const qyx::Variable& v = layout_.vars[k];
      x[k] = v.lo + std::clamp(u[k], 0.0, 1.0) * (v.hi - v.lo);
    }
    // Snapping to the grid makes the exact comparison below meaningful. The objective and the
    // constraints ask for the same point in turn and share one run, and a step that moves only the
    // level, or less than the grid, costs none.
    x = qyx::OnGrid(layout_, x);
    if (!last_.x.empty() && x == last_.x) return;
    // Only new designs count against the budget: with 300 runs, the 301st new design stops the
    // search before nec2c is started.
    if (spent_ >= runs_) throw nlopt::forced_stop();
    ++spent_;
    ++g_runs;
    const qyx::NecRun run = qyx::RunNec2c(
        qyx::NecDeck(qyx::DesignAt(layout_, x), qyx::NecModel::kStepped, qyx::NecPattern::kCuts));
    // Stored before the result is known, so that a failed design is remembered too and is not run
    // again when the other callback asks for it.
    last_ = Trial{x, {}, false, -1e9, 1e9};
    points_.clear();
    if (run.ok()) {
      points_ = run.points;
      last_.figures = qyx::NecBandFigures(points_, goals_.Z0, match_);
    }
    if (last_.figures.ok) {
      // Spacing is measured in hundredths of the centre wavelength, so that it can be added to the
      // goals' shortfalls; an excess of 0.02 wavelength counts as 2.
      const double spacing = qyx::SpacingExcess(layout_, x) / (0.01 * wl_);
      last_.excess = spacing;
      for (double c : qyx::NecShortfalls(points_, goals_, std::nullopt, match_)) {
        // Only unmet goals add to the excess; a margin on one cannot pay for a shortfall on
        // another.
        last_.excess += std::max(0.0, c);
      }
      last_.feasible = qyx::MeetsGoals(last_.figures, goals_) && spacing <= 1e-6;
      last_.gain = goals_.gain == qyx::GainGoal::kMean ? last_.figures.mean_gain
                                                        : last_.figures.min_gain;
    }
    if (best_.x.empty() || Better(last_, best_)) best_ = last_;
  }

  // The gain level the points are held to, in the units of min_gain: from a start at 10, a
  // variable of 0.5 gives 11. Valid only for the minimum-gain goal, since otherwise u has no such
  // element.
  double Level(const double* u) const { return level0_ + 2.0 * u[layout_.vars.size()]; }

  // NLopt minimises, so gains are negated. For the minimum gain it is the level that is raised,
  // while Constraints keeps it below the points' gains; this avoids the kinks of a minimum over
  // points. Evaluate is still called, to record the trial. In a mean-gain search a failed run
  // returns 100, far worse than a negated gain.
  static double Objective(unsigned, const double* u, double*, void* data) {
    auto* self = static_cast<Search*>(data);
    self->Evaluate(u);
    if (self->goals_.gain == qyx::GainGoal::kMinimum) return -self->Level(u);
    return self->last_.figures.ok ? -self->last_.figures.mean_gain : 100.0;
  }

  // NLopt takes a value of zero or less as met. A failed run reports each constraint as grossly
  // broken, which drives the search away from it.
  static void Constraints(unsigned m, double* out, unsigned, const double* u, double*,
                          void* data) {
    auto* self = static_cast<Search*>(data);
    self->Evaluate(u);
    if (!self->last_.figures.ok) {
      std::fill(out, out + m, 1e3);
      return;
    }
    const std::vector<double> c = qyx::NecShortfalls(
        self->points_, self->goals_,
        self->goals_.gain == qyx::GainGoal::kMinimum ? std::optional(self->Level(u))
                                                      : std::nullopt,
        self->match_);
    // Slots the shortfalls do not fill stay at zero, that is, met; the last slot is kept for the
    // spacing.
    std::fill(out, out + m, 0.0);
    std::copy_n(c.begin(), std::min<std::size_t>(c.size(), m - 1), out);
    out[m - 1] = qyx::SpacingExcess(self->layout_, self->last_.x) / (0.01 * self->wl_);
  }

  const qyx::Layout& layout_;
  const qyx::Goals& goals_;
  const qyx::MatchNetwork* match_;
  std::vector<double> x0_;
  long runs_;
  double wl_;
  long spent_ = 0;
  double level0_ = 0;
  Trial last_, best_;
  // The sweep points behind last_, kept because Constraints needs them again with a different
  // level.
  std::vector<qyx::NecPoint> points_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  qyx::OptimiseRequest request;
  qyx::OptimiseOptions& options = request.options;
  std::vector<double> r_range;
  int starts = 12;
  long runs = 300;
  CLI::App app{"The slow NEC-only reference search of qyx-opt's polish", "qyx-nec-reference"};
  app.add_option("design", input)->required();
  app.add_option("-o,--output", output);
  app.add_option("--fb", options.goals.min_fb);
  app.add_option("--fr", options.goals.min_fr);
  app.add_option("--swr", options.goals.max_swr);
  app.add_flag("--matchable", request.matchable);
  app.add_option("--r-range", r_range)->expected(2)->delimiter(',');
  app.add_option("--x-max", options.goals.x_max);
  app.add_option("--starts", starts);
  app.add_option("--runs", runs, "nec2c runs per start");
  app.add_option("--seed", options.search.seed);
  CLI11_PARSE(app, argc, argv);
  if (!r_range.empty()) request.r_range = std::pair{r_range[0], r_range[1]};
  if (const std::string e = qyx::CheckOptimiseRequest(request, qyx::OptionSpelling::kCommandLine);
      !e.empty()) {
    std::fprintf(stderr, "qyx-nec-reference: %s\n", e.c_str());
    return 2;
  }
  qyx::YagiDesign start;
  qyx::DesignDetails details;
  if (const std::string e = qyx::LoadDesign(input, start, &details); !e.empty()) {
    std::fprintf(stderr, "qyx-nec-reference: %s\n", e.c_str());
    return 2;
  }
  // The layout depends on the geometry options, so the file's unit must be in place before
  // MakeLayout.
  options.geometry.unit = details.unit;
  qyx::Layout layout;
  if (const std::string e = qyx::MakeLayout(start, options.geometry, layout); !e.empty()) {
    std::fprintf(stderr, "qyx-nec-reference: %s\n", e.c_str());
    return 2;
  }
  const qyx::MatchNetwork* match = details.match ? &*details.match : nullptr;
  const auto began = std::chrono::steady_clock::now();
  const qyx::NecRun first = qyx::RunNec2c(qyx::NecDeck(start, qyx::NecModel::kStepped,
                                                       qyx::NecPattern::kCuts));
  if (!first.ok()) {
    std::fprintf(stderr, "qyx-nec-reference: %s\n", first.message.c_str());
    return 2;
  }
  // Unset goals are the start's NEC figures, as in qyx-opt's polish.
  const qyx::Goals goals =
      qyx::ResolveGoals(options.goals, qyx::NecBandFigures(first.points, options.goals.Z0,
                                                           match));

  // The start and random neighbours within a quarter of each range.
  const std::vector<double> x0 = qyx::OnGrid(layout, qyx::PointOf(layout, start));
  // Sized before the threads start: each writes only its own element, so no lock is needed.
  std::vector<Trial> found(starts);
  std::vector<std::thread> pool;
  for (int s = 0; s < starts; ++s) {
    pool.emplace_back([&, s] {
      std::vector<double> x = x0;
      if (s > 0) {
        // Seeded by start number, so a start's neighbour does not depend on thread timing: seed 1
        // gives start 2 the value 1000005, seed 2 gives it 2000008.
        std::mt19937_64 rng(options.search.seed * 1000003ULL + static_cast<unsigned>(s));
        std::uniform_real_distribution<double> spread(-0.25, 0.25);
        for (std::size_t k = 0; k < x.size(); ++k) {
          const qyx::Variable& v = layout.vars[k];
          x[k] = std::clamp(x[k] + spread(rng) * (v.hi - v.lo), v.lo, v.hi);
        }
        x = qyx::OnGrid(layout, x);
      }
      Search search(layout, goals, match, x, runs);
      found[s] = search.Run();
    });
  }
  for (std::thread& t : pool) t.join();
  int best = 0;
  for (int s = 1; s < starts; ++s) {
    if (!found[s].x.empty() && Better(found[s], found[best])) best = s;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const Trial& t = found[best];
  if (!output.empty()) {
    if (const std::string e = qyx::SaveDesign(output, qyx::DesignAt(layout, t.x)); !e.empty()) {
      std::fprintf(stderr, "qyx-nec-reference: %s\n", e.c_str());
      return 2;
    }
  }
  const qyx::BandFigures& f = t.figures;
  // One is added to the runs for the start design's own, and to the start because it is printed
  // counting from 1.
  std::printf("design=%s variables=%zu runs=%ld seconds=%.1f start=%d met=%s min_gain=%.2f "
              "mean_gain=%.2f fb=%.2f fr=%.2f swr=%.2f r_min=%.1f r_max=%.1f x_max=%.1f\n",
              input.c_str(), layout.vars.size(), g_runs.load() + 1, seconds, best + 1,
              t.feasible ? "yes" : "no", f.min_gain, f.mean_gain, f.worst_fb, f.worst_fr,
              f.worst_swr, f.r_min, f.r_max, f.x_max);
  // Exit status: 0 when the goals are met, 1 when only a best effort was found, 2 for the errors
  // above.
  return t.feasible ? 0 : 1;
}
