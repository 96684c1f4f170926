/*
 * Turns a design, read from a file or handed over in memory, into a DesignAnalysis. Both
 * AnalyseDesign overloads fill in the design and its details and then meet in AnalyseRead, which
 * settles the feedline, runs Sweep over the band, and adds the warnings and the figures in
 * surroundings that build on it. One SweepState is reused from point to point, so FiguresOf has to
 * take a point's figures out before the next point runs. Failures are left as text in the result's
 * error, while warnings pile up beside the figures. AnalysePoint takes a shorter way: one
 * frequency, no report and no warnings.
 */
#include "analysis/design_analysis.h"

#include <cassert>
#include <cmath>
#include <memory>
#include <sstream>

#include "array/far_field.h"
#include "array/feed_impedance.h"
#include "array/pattern_figures.h"
#include "analysis/design_warnings.h"
#include "analysis/ground_analysis.h"
#include "design/design_reader.h"
#include "report/design_summary.h"
#include "array/angle_tables.h"
#include "model/design_limits.h"
#include "array/sweep_point.h"
#include "construction/feed_match.h"
#include "io/float_text.h"
#include "elements/taper_equiv.h"
#include "records/plain_lines.h"
#include "report/results_report.h"
#include "records/units.h"

namespace qyx {
namespace {

// The summary's title and the empty line its "/" adds stand above the
// label line.
constexpr int kSummaryTitleLines = 2;

// Reads the design into `a`; false, with a.error set, when it cannot be.
bool ReadDesignFile(DesignAnalysis& a, const DesignReadOptions& options) {
  DesignRead read = ReadAnyDesign(a.path, options);
  // Format and details are taken over before the check, so a result with an error still carries
  // what the reader found out about them.
  a.format = read.format;
  a.details = read.details;
  if (!read.ok()) {
    a.error = std::move(read.error);
    return false;
  }
  a.design = read.design;
  // This assignment replaces the list, so the design's own warnings are appended after it and
  // follow the reader's.
  a.warnings = std::move(read.warnings);
  for (std::string& w : DesignWarnings(a.design)) a.warnings.push_back(std::move(w));
  return true;
}

std::string FailureText(const std::string& path, const IoStatus& s) {
  return path + ": " + StatusText(s.status) + " error (code " + std::to_string(s.code) + "), " +
         s.where;
}

std::vector<float> Levels(const PlanePower& plane) {
  // The plane counts its steps from 1 and the vector from 0. Step 1 is the reference for every
  // level, even where another step is stronger, so levels[0] is step 1 against itself.
  std::vector<float> levels(kAngleSteps);
  for (int k = 1; k <= kAngleSteps; ++k) levels[k - 1] = RelativeLevel(plane(1), plane(k));
  return levels;
}

// The figures of a point that RunSweepPoint has completed.
PointFigures FiguresOf(const SweepState& sweep, const YagiDesign& d,
                       const std::optional<MatchNetwork>& match,
                       const std::optional<Feedline>& feedline, const SweepPoint& point,
                       bool failed, const AnalysisOptions& options, float Z0) {
  const CommonArea& c = sweep.common;
  PointFigures f;
  f.PointNo = point.PointNo;
  f.Freq = point.Freq;
  f.GainDb = c.GainDb;
  f.FbDb = c.FbDb;
  f.failed = failed;
  // A failed point keeps only its number, frequency, gain and front-to-back ratio; every later
  // figure stays at its default.
  if (failed) return f;
  f.GainDbd = static_cast<float>(double{c.GainDb} - kDipoleGainDbi);
  f.FrDb = WorstRearRatioDb(c);
  f.BeamwidthE = BeamwidthDeg(c.EPlane);
  f.BeamwidthH = BeamwidthDeg(c.HPlane);
  f.Zfeed = DesignFeedImpedance(d, sweep.Z, sweep.model.PhaseLen);
  // Each figure here needs the one before: without a match the line sees the feed impedance
  // itself, and without a feed impedance Zline, Swr and line all stay unset.
  f.Zline = f.Zfeed;
  if (f.Zfeed && match) f.Zline = AtTheLine(*f.Zfeed, *match, point.Freq);
  if (f.Zline) f.Swr = StandingWaveRatio(*f.Zline, Z0);
  if (f.Zline && feedline) f.line = ThroughTheLine(*f.Zline, LineOf(*feedline, point.Freq), point.Freq);
  if (options.keep_levels) {
    f.LevelE = Levels(c.EPlane);
    f.LevelH = Levels(c.HPlane);
  }
  return f;
}

// The summary and the sweep, on the string screen behind `units`.
IoStatus Sweep(Units& units, DesignAnalysis& a, const AnalysisOptions& options) {
  const YagiDesign& d = a.design;
  a.band = DeriveBandValues(d.FreqLow, d.FreqHigh);
  a.BoomFt = BoomFtOf(d);
  // Settled before the loop, since each point's SWR is taken against it.
  a.Z0 = ReferenceOf(a.details, options);
  int LineCount = 1;
  if (options.report) {
    QYX_RETURN_IF_ERROR(PrintDesignSummary(units, d, a.band, a.BoomFt, false, LineCount));
  }
  TaperEquiv(d.Numel, d.SegLen, d.SegDia, a.band.FreqMid, a.centre.EqLen, a.centre.StdDia,
             d.MaxSeg, d.ElSpace, a.centre.ElPos);

  // The sweep's records are large; one design's set lives on the heap.
  auto sweep = std::make_unique<SweepState>();
  // The tables live in the state that all points share, so they are built once, ahead of the first
  // point.
  BuildAngleTables(sweep->common.tables);
  const OutputChoice screen_only{};
  const SweepFrequencies freq = SweepFrequenciesOf(d.FreqLow, a.band.FreqStep);
  // A model named in the options wins over the one in the design's details.
  a.model = options.model.value_or(a.details.ModelOrDefault());
  SweepRun points(d, freq, *sweep, a.model);
  SweepPoint point;
  for (point.PointNo = 1; point.PointNo <= kSweepPoints; ++point.PointNo) {
    point.Freq = freq(point.PointNo);
    // A failed point does not end the sweep: it is still reported and stored, marked as failed.
    const bool failed = points.Point(point.PointNo) == PointOutcome::kFailed;
    if (options.report) {
      QYX_RETURN_IF_ERROR(
          ReportPoint(point.Freq, LineCount, screen_only, point.PointNo, sweep->common, units));
    }
    a.points[point.PointNo - 1] =
        FiguresOf(*sweep, d, a.details.match, a.feedline, point, failed, options, a.Z0);
  }
  return units.Close(kConsoleUnit);
}

// A [match] balun that gives the line a worse SWR at the band's middle
// point than the feed alone would have on the balun's line: said, since a
// file edited by hand is read as it stands.
std::optional<std::string> WorseBalunWarning(const DesignAnalysis& a) {
  if (!a.details.match || a.details.match->kind != MatchKind::kBalun) return std::nullopt;
  const MatchNetwork& m = *a.details.match;
  const PointFigures& middle = a.points[kSweepPoints / 2];
  if (middle.failed || !middle.Zfeed || !middle.Zline) return std::nullopt;
  // Both ratios are taken on the balun's own line impedance, not on a.Z0, so the choice of
  // reference cannot bring the warning up or hide it.
  const std::optional<float> with = StandingWaveRatio(*middle.Zline, m.z0);
  const std::optional<float> without = StandingWaveRatio(*middle.Zfeed, m.z0);
  // Written as a negated comparison so that equal ratios, and a NaN in either, give no warning.
  if (!with || !without || !(*with > *without)) return std::nullopt;
  // The feed that suits is the line's impedance divided by the ratio: a 4:1 balun on a 50 ohm line
  // gives 50 / 4 = 12.50 ohms.
  return "the " + FloatText(m.ratio) + ":1 balun of the [match] makes the line's SWR worse at " +
         FixedText(middle.Freq, 3) + " MHz, " + FixedText(*with, 2) + " against " +
         FixedText(*without, 2) + " without it on its " + FloatText(m.z0) +
         " ohm line: it suits a feed near " + FixedText(m.z0 / m.ratio, 2) + " ohms";
}

// The sweep of a design that has been read, on a string screen.
void AnalyseRead(DesignAnalysis& a, const AnalysisOptions& options) {
  // The options' feedline replaces the design's. Sweep reads a.feedline for each point, so it must
  // be set before that call.
  a.feedline = options.feedline ? options.feedline : a.details.feedline;
  if (a.feedline) {
    if (std::optional<std::string> w = ExtrapolatedLossWarning(*a.feedline, a.design)) {
      a.warnings.push_back(std::move(*w));
    }
  }
  // The environment points at this stream, so it is declared ahead of the units and outlives them.
  std::ostringstream screen;
  Environment env;
  env.screen = &screen;
  Units units(env);
  if (const IoStatus s = Sweep(units, a, options); !s.ok()) {
    a.error = FailureText(a.path, s);
    return;
  }
  if (options.report) a.report = std::string(DropLines(PlainLines(screen.str()), kSummaryTitleLines));
  std::vector<PointFb> fb;
  for (const PointFigures& p : a.points) {
    // Failed points are kept out, so the backwards-beam check judges only points that were
    // completed.
    if (!p.failed) fb.push_back({p.Freq, p.FbDb});
  }
  if (std::optional<std::string> w = BackwardsBeamWarning(fb)) a.warnings.push_back(std::move(*w));
  if (std::optional<std::string> w = WorseBalunWarning(a)) a.warnings.push_back(std::move(*w));
  std::string where;
  // This fills a.ground and a.stack, which the steps below rely on. When it fails, the error is
  // set but the free-space figures stay in the result.
  if (!SurroundingsOf(a.details, options.surroundings, a.ground, a.stack, where)) {
    a.error = a.path + ": " + where;
    return;
  }
  if (a.InSurroundings() && a.model == AnalysisModel::kCalibrated) {
    a.warnings.push_back("over ground and in stacks the figures are the specified model's; the "
                         "calibrated model is free space only");
  }
  SweepSurroundings(a);
  // The screen's lines are the specified model's records; figures of the
  // calibrated one say so above them.
  if (options.report && a.model == AnalysisModel::kCalibrated) {
    // Added only after the title lines have been dropped, as it would otherwise be counted among
    // them.
    a.report = "    Model: " + std::string(kCalibratedLabel) + ", not the specified model of qyx\n" + a.report;
  }
}

}  // namespace

std::optional<std::string> ExtrapolatedLossWarning(const Feedline& line, const YagiDesign& d) {
  // The line must have a cable with at least one datasheet figure: neither is checked here.
  const CoaxCable& c = *line.cable;
  if (WithinFigures(c, d.FreqLow) && WithinFigures(c, d.FreqHigh)) return std::nullopt;
  return std::string(c.name) + "'s attenuation is extrapolated by its fit: its datasheet gives " +
         FloatText(static_cast<float>(c.figures.front().mhz)) + " to " +
         FloatText(static_cast<float>(c.figures.back().mhz)) + " MHz";
}

float ReferenceOf(const DesignDetails& details, const AnalysisOptions& options) {
  return options.z0_from_match && details.match ? details.match->z0 : options.Z0;
}

// Moves the figures to another reference without a new sweep: the impedance at the line does not
// depend on Z0, so only the SWR is worked out again.
void ReferTo(DesignAnalysis& a, float Z0) {
  a.Z0 = Z0;
  for (PointFigures& p : a.points) {
    p.Swr = p.Zline && !p.failed ? StandingWaveRatio(*p.Zline, Z0) : std::nullopt;
  }
}

std::optional<float> StoredOhms(double ohms) {
  if (!std::isfinite(ohms)) return std::nullopt;
  const float stored = static_cast<float>(ohms);
  // Tested again after narrowing, because a finite double may not survive it: 1e39 is beyond a
  // float's range, and 1e-50 becomes 0.
  if (!std::isfinite(stored) || !(stored > 0.0f)) return std::nullopt;
  return stored;
}

DesignAnalysis AnalyseDesign(const std::string& path, const AnalysisOptions& options) {
  DesignAnalysis a;
  a.path = path;
  if (!ReadDesignFile(a, options.read)) return a;
  AnalyseRead(a, options);
  return a;
}

DesignAnalysis AnalyseDesign(const YagiDesign& design, const std::string& name,
                             const AnalysisOptions& options, const DesignDetails& details) {
  // The limits are the caller's duty: a build with NDEBUG drops this check.
  assert(CheckDesignLimits(design).ok());
  DesignAnalysis a;
  a.path = name;
  a.design = design;
  a.details = details;
  a.warnings = DesignWarnings(design);
  AnalyseRead(a, options);
  return a;
}

PointFigures AnalysePoint(const YagiDesign& design, float Freq, const AnalysisOptions& options,
                          const DesignDetails& details) {
  assert(CheckDesignLimits(design).ok());
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  const AnalysisModel model = options.model.value_or(details.ModelOrDefault());
  const bool failed = RunSweepPoint(design, Freq, *sweep, model) == PointOutcome::kFailed;
  SweepPoint point;
  // Sweep points count from 1, so 0 marks a point outside any sweep.
  point.PointNo = 0;
  point.Freq = Freq;
  const std::optional<Feedline> feedline = options.feedline ? options.feedline : details.feedline;
  return FiguresOf(*sweep, design, details.match, feedline, point, failed, options,
                   ReferenceOf(details, options));
}

}  // namespace qyx
