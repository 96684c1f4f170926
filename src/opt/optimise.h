// The optimiser behind qyx-opt: searches for a better design near a start
// design on QYX's fast model, then checks and polishes the answer in nec2c
// on the stepped-tube deck, so that the design handed back is one whose
// figures hold in NEC-2 as well.
//
// What moves: the outer tube of every element that is not frozen (its
// length, within a fraction of the half element of the start) and the
// spacings (parasitic neighbours at least a minimum fraction of a
// wavelength apart, the driven pair within a range of its start, the boom
// kept, capped or free). Every tube diameter, the inner tubes, the band and
// the phasing line stay as they are.
//
// The goals are band-wide (all 19 points): the band's minimum (or mean)
// forward gain is maximised, subject to the worst F/B, the worst rear ratio
// F/R, and a match goal (the worst SWR at Z0, or a feed impedance that a
// hairpin or beta match can take: R within a range and |X| below a limit).
// Goals left unset are the start's own figures, so the default asks for a
// beam at least as good as its start on every figure and better in gain.
//
// The search runs several starts of NLopt's augmented Lagrangian (with
// BOBYQA, or Sbplx for many variables) in parallel, each with a fixed
// budget, so that a seed repeats a run exactly whatever the threads' timing.
// The result is rounded to the build step (at least the design file's
// 0.001 inch) and searched once more on that grid.
#ifndef QYX_OPT_OPTIMISE_H_
#define QYX_OPT_OPTIMISE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/design_details.h"
#include "design/length_units.h"
#include "model/analysis_model.h"
#include "model/model.h"
#include "nec/nec_output.h"
#include "opt/band_figures.h"

namespace qyx {

enum class GainGoal { kMinimum, kMean };
enum class MatchGoal { kSwr, kMatchable };
enum class BoomRule { kKeep, kMax, kFree };

struct Score;  // how good a candidate design is (opt/candidate_score.h)

// Goals as asked; an empty one is taken from the start's figures.
struct GoalOptions {
  GainGoal gain = GainGoal::kMinimum;
  std::optional<double> min_fb;   // dB
  std::optional<double> min_fr;   // dB
  MatchGoal match = MatchGoal::kSwr;
  std::optional<double> max_swr;  // at Z0
  float Z0 = 50.0f;               // ohms
  // "matchable": the feed resistance within [r_low, r_high] and |X| at most
  // x_max over the band, ohms.
  double r_low = 10.0;
  double r_high = 40.0;
  double x_max = 60.0;
  // The design's own match network: the SWR goal is then the line's, through it.
  std::optional<MatchNetwork> network;
};

// Goals with every value decided.
struct Goals {
  GainGoal gain = GainGoal::kMinimum;
  double min_fb = 0;
  double min_fr = 0;
  MatchGoal match = MatchGoal::kSwr;
  double max_swr = 0;
  float Z0 = 50.0f;
  double r_low = 0;
  double r_high = 0;
  double x_max = 0;
};

// The unset goals of `asked` from `start`'s figures.
Goals ResolveGoals(const GoalOptions& asked, const BandFigures& start);

struct GeometryOptions {
  BoomRule boom = BoomRule::kKeep;
  double boom_max_ft = 0;         // with kMax
  double min_spacing_wl = 0.1;    // parasitic neighbours, wavelengths at FreqMid
  double driven_range = 0.25;     // driven pair spacing within +-25 % of the start
  double length_range = 0.08;     // outer tube within +-8 % of the half element
  std::vector<int> frozen;        // elements whose tubes keep their lengths
  double step = 0.001;            // inches, build step of lengths and spacings
  // The unit the design is written in: every length the search hands back
  // lies on 0.001 of it, as the fixed-column file's F7.3 fields hold inches.
  const LengthUnit* unit = &Inches();
  // Every director no longer than the longest driven element, every
  // reflector no shorter than the shortest: where QYX's model is trusted (a
  // director grown past resonance is where its figures part most from
  // NEC's). Held in the search and in the NEC polish alike.
  bool keep_order = false;
  // Every director no longer than the one before it, going away from the
  // driven element, as a builder expects of them; held in the search and
  // the polish alike.
  bool taper_directors = false;
  // The design the bounds are taken from, when not the start itself (a
  // series of runs, each started from the last, keeps one box).
  std::optional<YagiDesign> origin;
};

// The local algorithm under the augmented Lagrangian.
enum class LocalAlgorithm { kAuto, kBobyqa, kSbplx, kCobyla };

struct SearchOptions {
  LocalAlgorithm local = LocalAlgorithm::kAuto;  // auto: BOBYQA up to 30 variables, else Sbplx
  int starts = 8;                 // the start design and random neighbours of it
  int evaluations = 0;            // sweeps per start; 0: by the variable count
  std::uint64_t seed = 1;
  int threads = 0;                // 0: every core
  // The model of QYX's sweeps; the NEC check and polish are nec2c's.
  AnalysisModel model = kDefaultAnalysisModel;
  // Where the beam stands: its figures are those over this ground and of
  // this stack (SweepBandFigures); free space and one beam by default.
  Ground ground;
  Stack stack;
};

// The nec2c runs of the polishes and their checks unless asked otherwise.
inline constexpr int kDefaultPolishRuns = 280;

struct NecOptions {
  bool enabled = true;  // check and polish in nec2c
  // nec2c runs of the polishes and their checks, at most; below what one
  // polish and its check need (3), and at 0 or -1: none, the check alone.
  int polish_runs = kDefaultPolishRuns;
};

// What the optimiser tells while it works (from any of its threads, one
// call at a time).
struct Progress {
  const char* stage = "";
  long evaluations = 0;
  long nec_runs = 0;
  double seconds = 0;
  bool have_best = false;
  BandFigures best;  // the best so far of the stage (QYX's or NEC's figures)
};

struct OptimiseOptions {
  GoalOptions goals;
  GeometryOptions geometry;
  SearchOptions search;
  NecOptions nec;
  // Set from outside (a signal handler) to end the search early; the best
  // design found so far is still returned.
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const Progress&)> progress;
  // The least time between two calls of `progress`, seconds (the end of
  // the search is always told).
  double progress_interval = 0.1;
  // Told of every new best design of the search on QYX's model, as a stop
  // at that moment would hand it back (on the build step's grid), with the
  // figures and the score that made it the best (those of the point before
  // rounding).
  std::function<void(const YagiDesign&, const BandFigures&, const Score&)> best_found;
  // Runs nec2c on a deck of `points` frequencies instead of a process of
  // nec2c on PATH (the page, whose nec2c runs in workers of its own).
  std::function<NecRun(const std::string& deck, int points)> nec_runner;
};

struct OptimiseResult {
  std::string error;  // not empty: the options do not fit the design
  YagiDesign start{};
  YagiDesign design{};  // the best found, every value as the design file stores it
  Goals goals;          // on QYX's figures
  AnalysisModel model = kDefaultAnalysisModel;  // of QYX's figures
  Ground ground;  // where QYX's figures were taken (SearchOptions)
  Stack stack;
  Goals nec_goals;      // on NEC's (the start's NEC figures where unset)
  BandFigures start_qyx, result_qyx;
  std::optional<BandFigures> start_nec, result_nec;
  // nec2c's 19 points of each, on the 5-degree grid (empty without NEC).
  std::vector<NecPoint> start_nec_points, result_nec_points;
  bool qyx_goals_met = false;
  bool nec_goals_met = false;
  // The order of the elements was asked for (keep_order, taper_directors)
  // and the design found is not in it (no design the search saw was); the
  // goals are then not met.
  bool out_of_order = false;
  bool interrupted = false;
  // The NEC check was asked for but nec2c failed on the start or the result
  // (not through a stop): the goals are then not known to hold.
  bool nec_failed = false;
  std::string nec_note;  // why NEC was not used, or what failed there
  // The NEC polish: how many ran at once, and where the kept one started
  // ("the search's answer", "the start", "the answer of search start 3").
  int polishes = 0;
  std::string polished_from;
  int polish_rounds = 0;  // further polishes of the kept answer that were kept
  int variables = 0;
  long evaluations = 0;  // QYX sweeps of 19 points
  long nec_runs = 0;
  double seconds = 0;

  bool ok() const { return error.empty(); }
  // The goals held where they are judged: in NEC when it was run; never
  // when the NEC check asked for could not run.
  bool goals_met() const {
    if (nec_failed) return false;
    return result_nec ? nec_goals_met : qyx_goals_met;
  }
};

OptimiseResult Optimise(const YagiDesign& start, const OptimiseOptions& options);

// The optimiser in its two stages, for a caller whose nec2c runs elsewhere
// and who must come back to it between runs (the page: its nec2c runs in
// workers while the optimiser's thread waits for nothing). The search on
// QYX's model is run once; the NEC stage (the start checked in NEC, the
// polish, the answer judged) may be run again from it as often as needed,
// each run from the beginning, so that a caller can answer the runs of nec2c
// one stage asked for and run it once more, until one run needs none it does
// not have. With every nec2c run answered as nec2c answers it, the result is
// Optimise's own.
struct Candidate;
class SearchRun;

class StagedOptimise {
 public:
  // `options` is kept (its stop, progress and nec_runner are used in both
  // stages).
  StagedOptimise(const YagiDesign& start, const OptimiseOptions& options);
  ~StagedOptimise();
  StagedOptimise(const StagedOptimise&) = delete;
  StagedOptimise& operator=(const StagedOptimise&) = delete;

  // The search on QYX's model. The result so far: an error (the options do
  // not fit the design, or the start cannot be analysed), else the start's
  // figures and the goals.
  const OptimiseResult& Search();

  // The same search with its starts run elsewhere, each by a StagedOptimise
  // of its own on the same design and options (the page's workers):
  // SearchStart runs start `s` alone (0 the start design) into `found`, with
  // the QYX sweeps it took in `sweeps`; SearchWith takes every start's
  // answer, in the order of the starts, and their sweeps, and ends the
  // search as Search does. Both give the result so far as Search does.
  int StartCount() const;
  const OptimiseResult& SearchStart(int s, Candidate& found, long& sweeps);
  const OptimiseResult& SearchWith(const std::vector<Candidate>& found, long sweeps);

  // The NEC stage after Search, run afresh each call (without NEC: the
  // answer judged): the whole result.
  OptimiseResult Finish();

 private:
  bool Begin(SearchRun*& run);
  void End(std::vector<Candidate> found);
  struct State;
  std::unique_ptr<State> state_;
};

// The goals as constraints on each of nec2c's points, each <= 0 when met,
// in the scaled units of the search (a dB of F/B or F/R weighs as 0.1 of
// SWR and as 5 ohms of feed impedance): per point, with `level`, the level
// less the point's gain, then its F/B, its F/R and its match (the SWR of the
// line through `match` when there is one).
std::vector<double> NecShortfalls(const std::vector<NecPoint>& points, const Goals& goals,
                                  std::optional<double> level,
                                  const MatchNetwork* match = nullptr);

// True when `f` meets `goals` (a failed sweep never does).
bool MeetsGoals(const BandFigures& f, const Goals& goals);

// A value as the design file's F7.3 and F6.3 fields store it: the float
// nearest the value rounded to 0.001.
float FileValue(double value);

// A length in inches as a design written in `unit` holds it: FileValue in
// inches; in another unit the float read from the value rounded to 0.001
// of that unit.
float FileValue(double inches, const LengthUnit& unit);

}  // namespace qyx

#endif  // QYX_OPT_OPTIMISE_H_
