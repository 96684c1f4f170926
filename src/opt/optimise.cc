#include "opt/optimise.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "opt/candidate_score.h"
#include "opt/design_io.h"
#include "opt/layout.h"
#include "opt/nec_polish.h"
#include "opt/qyx_search.h"
#include "opt/search_run.h"

namespace qyx {
namespace {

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


// The options as they fit `start`: the layout of the variables taken from
// the design the bounds come from, or why none can be.
std::string CheckedLayout(const YagiDesign& start, const YagiDesign& origin,
                          const OptimiseOptions& options, Layout& layout) {
  std::string error = MakeLayout(origin, options.geometry, layout);
  if (!error.empty()) return error;
  if (!SameShape(origin, start)) {
    return "the start design differs in shape from the design its bounds come from";
  }
  if (options.search.starts < 1) return "at least one start is needed";
  return "";
}

// The start in NEC first: its figures (or the origin's, when the bounds
// come from another design) are the NEC goals left unset. False when NEC
// is not to be used further, with the reason in `result.nec_note`.
bool StartInNec(SearchRun& run, const YagiDesign& start, const YagiDesign& origin,
                bool own_origin, const OptimiseOptions& options, OptimiseResult& result) {
  if (!options.nec.enabled) {
    result.nec_note = "NEC check skipped (--no-nec): the figures are QYX's model only";
    return false;
  }
  std::string message;
  result.start_nec = run.Nec(start, &message, &result.start_nec_points);
  if (result.start_nec && result.start_nec->ok) {
    std::optional<BandFigures> origin_nec = result.start_nec;
    if (own_origin) origin_nec = run.Nec(origin, &message);
    if (origin_nec && origin_nec->ok) {
      result.nec_goals = ResolveGoals(options.goals, *origin_nec);
      return true;
    }
  }
  result.start_nec.reset();
  result.nec_note = "NEC check skipped: " + message;
  result.nec_failed = !run.stopped();
  return false;
}

// The start swept in QYX and the goals decided; false, with the error in
// `result`, when the start cannot be analysed. `own_origin`: the bounds
// come from another design than the start.
bool StartAndGoals(SearchRun& run, const YagiDesign& start, const YagiDesign& origin,
                   const OptimiseOptions& options, SweepState& sweep, OptimiseResult& result,
                   bool& own_origin) {
  result.start_qyx = run.Sweep(start, sweep);
  if (!result.start_qyx.ok) {
    result.error = "the start design cannot be analysed across its band (a sweep point fails)";
    return false;
  }
  // Unset goals come from the design the bounds come from: a series of
  // runs keeps the first start's figures as its goals.
  own_origin = options.geometry.origin.has_value() && !SameDesign(origin, start);
  const BandFigures origin_qyx = own_origin ? run.Sweep(origin, sweep) : result.start_qyx;
  result.goals = ResolveGoals(options.goals, origin_qyx);
  return true;
}

// The design at `x` as the answer, swept in QYX and judged on the goals
// (in NEC where its check ran), with the counts of the run.
void Judge(SearchRun& run, const std::vector<double>& x, SweepState& sweep,
           const OptimiseOptions& options, OptimiseResult& result) {
  const Layout& layout = run.layout();
  result.design = DesignAt(layout, x);
  result.result_qyx = run.Sweep(result.design, sweep);
  result.qyx_goals_met = MeetsGoals(result.result_qyx, result.goals) &&
                         GeometryExcess(layout, x) <= kGeometrySlack;
  if (result.result_nec) {
    result.nec_goals_met = MeetsGoals(*result.result_nec, result.nec_goals) &&
                           GeometryExcess(layout, x) <= kGeometrySlack;
  }
  result.out_of_order = ElementOrderExcess(layout, x) > kGeometrySlack;
  result.interrupted = run.stopped();
  if (result.interrupted && options.nec.enabled && result.start_nec && !result.result_nec &&
      result.nec_note.empty()) {
    result.nec_note = "NEC polish skipped: the search was interrupted";
  }
  result.evaluations = run.evaluations();
  result.nec_runs = run.nec_runs();
  result.seconds = run.seconds();
}

}  // namespace

OptimiseResult Optimise(const YagiDesign& start, const OptimiseOptions& options) {
  OptimiseResult result;
  result.model = options.search.model;
  result.ground = options.search.ground;
  result.stack = options.search.stack;
  result.start = start;
  result.design = start;
  Layout layout;
  const YagiDesign& origin = options.geometry.origin ? *options.geometry.origin : start;
  result.error = CheckedLayout(start, origin, options, layout);
  if (!result.ok()) return result;
  result.variables = static_cast<int>(layout.vars.size());
  const int threads = Threads(options.search);
  SearchRun run(layout, options, threads);

  auto sweep = NewSweep();
  bool own_origin = false;
  if (!StartAndGoals(run, start, origin, options, *sweep, result, own_origin)) return result;
  const bool nec = StartInNec(run, start, origin, own_origin, options, result);

  const QyxSearch search =
      SearchOnQyx(run, start, result.start_qyx, result.goals, options.search, threads);
  std::vector<double> x = search.best.x;
  if (nec && !run.stopped()) {
    x = PolishInNec(run, threads, x, PointOf(layout, start), search.found,
                    options.nec.polish_runs, result);
  }
  Judge(run, x, *sweep, options, result);
  return result;
}

struct StagedOptimise::State {
  YagiDesign start;
  OptimiseOptions options;
  YagiDesign origin;
  bool own_origin = false;
  Layout layout;
  int threads = 1;
  OptimiseResult result;  // so far: the start's figures and the goals, or the error
  bool searched = false;
  QyxSearch search;
  long evaluations = 0;
  SearchRun::Clock::time_point started;
  std::unique_ptr<SearchRun> run;  // of the search
};

StagedOptimise::StagedOptimise(const YagiDesign& start, const OptimiseOptions& options)
    : state_(std::make_unique<State>()) {
  state_->start = start;
  state_->options = options;
  state_->origin = options.geometry.origin ? *options.geometry.origin : start;
}

StagedOptimise::~StagedOptimise() = default;

// The layout, the start swept and the goals: false, with the error in the
// result, when the options do not fit or the start cannot be analysed.
bool StagedOptimise::Begin(SearchRun*& run_out) {
  State& s = *state_;
  OptimiseResult& result = s.result;
  result = OptimiseResult{};
  result.model = s.options.search.model;
  result.start = s.start;
  result.design = s.start;
  s.searched = false;
  result.error = CheckedLayout(s.start, s.origin, s.options, s.layout);
  if (!result.ok()) return false;
  result.variables = static_cast<int>(s.layout.vars.size());
  s.threads = Threads(s.options.search);
  s.run = std::make_unique<SearchRun>(s.layout, s.options, s.threads);
  run_out = s.run.get();
  auto sweep = NewSweep();
  return StartAndGoals(*s.run, s.start, s.origin, s.options, *sweep, result, s.own_origin);
}

// The search's end: every start's answer on the build step's grid.
void StagedOptimise::End(std::vector<Candidate> found) {
  State& s = *state_;
  s.search = SearchOnGrid(*s.run, std::move(found), s.start, s.result.start_qyx, s.result.goals,
                          s.threads);
  s.evaluations = s.run->evaluations();
  s.started = s.run->started();
  s.searched = true;
}

const OptimiseResult& StagedOptimise::Search() {
  State& s = *state_;
  SearchRun* run = nullptr;
  if (!Begin(run)) return s.result;
  const std::vector<std::vector<double>> starts = SearchStarts(s.layout, s.start, s.options.search);
  std::vector<Candidate> found(starts.size());
  ParallelFor(static_cast<int>(starts.size()), s.threads, [&](int k, int) {
    found[k] = SearchFrom(*run, starts[k], s.result.goals, s.options.search);
  });
  End(std::move(found));
  return s.result;
}

int StagedOptimise::StartCount() const { return std::max(1, state_->options.search.starts); }

const OptimiseResult& StagedOptimise::SearchStart(int k, Candidate& found, long& sweeps) {
  State& s = *state_;
  SearchRun* run = nullptr;
  found = Candidate{};
  sweeps = 0;
  if (!Begin(run)) return s.result;
  const long before = run->evaluations();
  const std::vector<std::vector<double>> starts = SearchStarts(s.layout, s.start, s.options.search);
  if (k >= 0 && k < static_cast<int>(starts.size())) {
    found = SearchFrom(*run, starts[k], s.result.goals, s.options.search);
  }
  sweeps = run->evaluations() - before;
  return s.result;
}

const OptimiseResult& StagedOptimise::SearchWith(const std::vector<Candidate>& found, long sweeps) {
  State& s = *state_;
  SearchRun* run = nullptr;
  if (!Begin(run)) return s.result;
  run->Continue(run->evaluations() + sweeps, run->started());
  End(found);
  return s.result;
}

OptimiseResult StagedOptimise::Finish() {
  State& s = *state_;
  if (!s.searched) return s.result;
  OptimiseResult result = s.result;
  SearchRun run(s.layout, s.options, s.threads);
  run.Continue(s.evaluations, s.started);
  const bool nec = StartInNec(run, s.start, s.origin, s.own_origin, s.options, result);
  std::vector<double> x = s.search.best.x;
  if (nec && !run.stopped()) {
    x = PolishInNec(run, s.threads, x, PointOf(s.layout, s.start), s.search.found,
                    s.options.nec.polish_runs, result);
  }
  auto sweep = NewSweep();
  Judge(run, x, *sweep, s.options, result);
  return result;
}

}  // namespace qyx
