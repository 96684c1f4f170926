/*
 * Turns an analysed design into a plain-text report: a heading, one row per swept frequency, a
 * summary of extremes and the bandwidths under two SWR limits. BandTable drives it, reading the
 * ready-made figures of each point and computing no antenna quantity itself. Columns for the
 * feedline and a section for the ground or stack follow only when the analysis has them. Headings
 * and rows take their widths from the same column arrays, so the order of those arrays and of the
 * figures in the row code must agree. SwrBandwidth also works on its own, for a span of points and
 * a chosen SWR figure.
 */
#include "export/band_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "io/float_text.h"
#include "io/label_text.h"
#include "io/shown_text.h"
#include "analysis/ground_analysis.h"
#include "construction/builder_lengths.h"
#include "construction/feed_line.h"
#include "model/analysis_model.h"
#include "export/touchstone.h"

namespace qyx {
namespace {

constexpr int kFreqDecimals = 3;  // as the report prints a frequency
constexpr int kFigureDecimals = 2;
constexpr int kAngleDecimals = 1;
constexpr int kPercentDecimals = 2;
// Stands for a figure that is absent or not finite, so that its column still gets filled.
constexpr const char* kUndefined = "-";

// One column of the table: its heading's two lines, width and decimals.
struct Column {
  const char* top;
  const char* bottom;
  // Counts the blank that parts the column from its left neighbour: a figure is fitted into width
  // - 1 characters, six of them for a width of 7.
  std::size_t width;
  int decimals;
};

// PointRow prints the first column itself and pairs the other nine by position with its own list
// of figures, so a change of order here needs the same change there.
constexpr std::array<Column, 10> kColumns = {{
    {"Freq", "MHz", 9, kFreqDecimals},
    {"Gain", "dBi", 7, kFigureDecimals},
    {"Gain", "dBd", 7, kFigureDecimals},
    {"F/B", "dB", 7, kFigureDecimals},
    {"F/R", "dB", 7, kFigureDecimals},
    {"Feed R", "ohm", 9, kFigureDecimals},
    {"Feed X", "ohm", 9, kFigureDecimals},
    {"SWR", "", 8, kFigureDecimals},
    {"BW E", "deg", 7, kAngleDecimals},
    {"BW H", "deg", 7, kAngleDecimals},
}};

// The columns a feedline adds: the matched loss, the loss the SWR adds,
// what the shack end sees and its SWR on the line.
constexpr std::array<Column, 5> kLineColumns = {{
    {"Line", "dB", 7, kFigureDecimals},
    {"+SWR", "dB", 7, kFigureDecimals},
    {"Shack R", "ohm", 9, kFigureDecimals},
    {"Shack X", "ohm", 9, kFigureDecimals},
    {"Shack", "SWR", 8, kFigureDecimals},
}};

// Text that already fills the width comes back whole, never cut; whatever follows it on the line
// then moves to the right.
std::string PadRight(const std::string& text, int width) {
  const int room = width - static_cast<int>(text.size());
  return room > 0 ? text + std::string(room, ' ') : text;
}

// The finite test comes on top of the presence test because a figure can be present and still be a
// NaN or an infinity.
std::string Figure(const std::optional<float>& value, int decimals, std::size_t room) {
  return value && std::isfinite(*value) ? FittedFigure(*value, decimals, room) : kUndefined;
}

std::optional<float> FeedR(const PointFigures& p) {
  return p.Zline ? std::optional<float>(p.Zline->re) : std::nullopt;
}
std::optional<float> FeedX(const PointFigures& p) {
  return p.Zline ? std::optional<float>(p.Zline->im) : std::nullopt;
}

// These accessors give an empty value for a point without line figures, which Figure prints as a
// dash and SummaryLine skips. The matched loss is there whenever the line is; the added loss, the
// total loss, the shack impedance and the shack SWR can each be missing on their own.
std::optional<float> LineLoss(const PointFigures& p) {
  return p.line ? std::optional<float>(p.line->matched_loss_db) : std::nullopt;
}
std::optional<float> AddedLoss(const PointFigures& p) {
  return p.line ? p.line->added_loss_db : std::nullopt;
}
// Appears in the band summary only; the rows show the matched and the added loss separately.
std::optional<float> TotalLoss(const PointFigures& p) {
  return p.line ? p.line->total_loss_db : std::nullopt;
}
std::optional<float> ShackR(const PointFigures& p) {
  return p.line && p.line->Zshack ? std::optional<float>(p.line->Zshack->re) : std::nullopt;
}
std::optional<float> ShackX(const PointFigures& p) {
  return p.line && p.line->Zshack ? std::optional<float>(p.line->Zshack->im) : std::nullopt;
}
std::optional<float> ShackSwr(const PointFigures& p) {
  return p.line ? p.line->shack_swr : std::nullopt;
}
// The SWR of the table's own SWR column, in the form of a function so that the short SwrBandwidth
// can hand it on; the SWR at the shack end is ShackSwr.
std::optional<float> LineSwr(const PointFigures& p) { return p.Swr; }

std::string PointRow(const PointFigures& p, bool with_line) {
  std::string row = RightAligned(FittedFigure(p.Freq, kFreqDecimals, kColumns[0].width - 1),
                                 kColumns[0].width);
  // The message takes the place of all the remaining columns, those of the feedline included.
  if (p.failed) return row + "  failed: an element current is zero, no figure";
  // In the order of kColumns from its second entry on, since the loop below pairs figure c with
  // column c + 1.
  const std::array<std::optional<float>, 9> figures = {
      p.GainDb, p.GainDbd, p.FbDb, p.FrDb, FeedR(p), FeedX(p), p.Swr, p.BeamwidthE, p.BeamwidthH};
  for (std::size_t c = 0; c < figures.size(); ++c) {
    // One blank at least between columns, whatever the figure.
    const Column& column = kColumns[c + 1];
    row += RightAligned(Figure(figures[c], column.decimals, column.width - 1), column.width);
  }
  if (!with_line) return row;
  // In the order of kLineColumns, which has no frequency column, so here the indices match without
  // a shift.
  const std::array<std::optional<float>, 5> line = {LineLoss(p), AddedLoss(p), ShackR(p),
                                                    ShackX(p), ShackSwr(p)};
  for (std::size_t c = 0; c < line.size(); ++c) {
    const Column& column = kLineColumns[c];
    row += RightAligned(Figure(line[c], column.decimals, column.width - 1), column.width);
  }
  return row;
}

// One figure of the summary: where it is best and where worst.
struct SummaryRow {
  const char* name;
  // A plain function pointer, so the tables can be constexpr. A lambda converts to it only if it
  // returns exactly std::optional<float>, which is why some of the lambdas spell out their return
  // type.
  std::optional<float> (*value)(const PointFigures&);
  int decimals;
  // Decides which extreme is printed first: the highest if true, the lowest if false. The
  // lowest/highest table sets it false throughout to get that order.
  bool higher_is_best;
};

// Must stay above the longest label, "shack SWR <= 1.5" with 16 characters, or the cells after it
// lose their alignment.
constexpr int kSummaryNameWidth = 18;
constexpr int kSummaryCellWidth = 24;

// Finds both extremes in one pass, skipping failed points and figures that are missing or not
// finite. The comparisons are strict, so of several points with the same value the first in the
// array is named: an SWR of 1.50 at 14.000 and again at 14.100 MHz is reported at 14.000.
std::string SummaryLine(const std::array<PointFigures, kSweepPoints>& points, const SummaryRow& row) {
  const PointFigures* low = nullptr;
  const PointFigures* high = nullptr;
  float lo = 0;
  float hi = 0;
  for (const PointFigures& p : points) {
    if (p.failed) continue;
    const std::optional<float> v = row.value(p);
    if (!v || !std::isfinite(*v)) continue;
    // The null pointer marks that no value has been taken yet, so the starting zeros of lo and hi
    // never compete with real figures.
    if (!low || *v < lo) low = &p, lo = *v;
    if (!high || *v > hi) high = &p, hi = *v;
  }
  // The figure takes what room the cell leaves it, one blank kept before
  // the next cell.
  auto cell = [&](const PointFigures* p, float v) {
    // Both pointers are still null if no point had a usable figure, and the line then shows a dash
    // in both cells.
    if (!p) return std::string(kUndefined);
    const std::string at = " at " + FixedText(p->Freq, kFreqDecimals) + " MHz";
    const std::size_t used = at.size() + 1;
    // For 14.150 MHz the text after the figure has 14 characters, so 15 are used and 9 remain of
    // 24. The test keeps the unsigned difference from wrapping round when the frequency text is
    // too long.
    const std::size_t room = kSummaryCellWidth > used ? kSummaryCellWidth - used : 1;
    return FittedFigure(v, row.decimals, room) + at;
  };
  const std::string first = row.higher_is_best ? cell(high, hi) : cell(low, lo);
  const std::string second = row.higher_is_best ? cell(low, lo) : cell(high, hi);
  return "  " + PadRight(row.name, kSummaryNameWidth) + PadRight(first, kSummaryCellWidth) + second +
         "\n";
}

// The figures over the ground or of the stack, one row per point.
constexpr std::array<Column, 10> kGroundColumns = {{
    {"Freq", "MHz", 9, kFreqDecimals},
    {"Peak", "dBi", 7, kFigureDecimals},
    {"Elev", "deg", 7, kAngleDecimals},
    {"BW el", "deg", 7, kAngleDecimals},
    {"F/B", "dB", 7, kFigureDecimals},
    {"F/R", "dB", 7, kFigureDecimals},
    {"Feed R", "ohm", 9, kFigureDecimals},
    {"Feed X", "ohm", 9, kFigureDecimals},
    {"SWR", "", 8, kFigureDecimals},
    {"Stack", "dB", 7, kFigureDecimals},
}};

// Relies on a.over_ground running parallel to a.points, as one index reads both, and on
// a.details.unit being set, as it is dereferenced.
std::string GroundSection(const DesignAnalysis& a) {
  const bool stacked = !a.stack.IsSingle();
  // Stack is the last column, so a single beam drops it just by counting one column less; headings
  // and rows both go by this count.
  const std::size_t columns = stacked ? kGroundColumns.size() : kGroundColumns.size() - 1;
  std::string text = "\nThe beam " + SurroundingsText(a.ground, a.stack, *a.details.unit) + "\n";
  if (!a.ground.IsFree()) {
    text += "(peak and elevation of the lobe in the plane of the boom; F/B and F/R at that "
            "elevation)\n";
  }
  if (stacked) {
    text += "(the gain above is the stack's in free space; Stack: its peak over one beam's here; "
            "the feed is the lowest beam's)\n";
  }
  text += "\n";
  std::string top, bottom;
  for (std::size_t c = 0; c < columns; ++c) {
    top += RightAligned(kGroundColumns[c].top, kGroundColumns[c].width);
    bottom += RightAligned(kGroundColumns[c].bottom, kGroundColumns[c].width);
  }
  text += top + "\n" + bottom + "\n";
  for (std::size_t p = 0; p < a.points.size(); ++p) {
    const PointFigures& point = a.points[p];
    text += RightAligned(FittedFigure(point.Freq, kFreqDecimals, kGroundColumns[0].width - 1),
                         kGroundColumns[0].width);
    const std::optional<GroundPointFigures>& g = a.over_ground[p];
    // An empty entry means that the point has no figures here; its row ends after the frequency
    // and the loop goes on with the next point.
    if (!g) {
      text += "  failed: no figure\n";
      continue;
    }
    const std::array<std::optional<float>, 9> figures = {
        g->peak_gain_dbi,
        g->takeoff_deg,
        g->elevation_bw_deg,
        g->fb_db,
        g->fr_db,
        g->line ? std::optional<float>(g->line->re) : std::nullopt,
        g->line ? std::optional<float>(g->line->im) : std::nullopt,
        g->swr,
        g->stack_gain_db};
    // Stops at columns - 1 figures: eight for a single beam, which leaves out stack_gain_db, and
    // nine for a stack.
    for (std::size_t c = 0; c + 1 < columns; ++c) {
      const Column& column = kGroundColumns[c + 1];
      text += RightAligned(Figure(figures[c], column.decimals, column.width - 1), column.width);
    }
    text += "\n";
  }
  return text;
}

}  // namespace

std::optional<FreqSpan> SwrBandwidth(std::span<const PointFigures> points, float limit) {
  return SwrBandwidth(points, limit, LineSwr);
}

// Finds the widest unbroken run of samples with an SWR at or below the limit, then moves each end
// outwards to where the SWR, taken as linear between samples, crosses the limit. Separate runs are
// not joined. The result is empty if no sample lies within the limit.
std::optional<FreqSpan> SwrBandwidth(std::span<const PointFigures> points, float limit,
                                     std::optional<float> (*swr_of)(const PointFigures&)) {
  struct Sample {
    double f;
    std::optional<double> swr;
  };
  std::vector<Sample> samples;
  for (const PointFigures& p : points) {
    // A NaN frequency would break the ordering that the sort depends on, so such points are
    // dropped altogether.
    if (!std::isfinite(p.Freq)) continue;
    std::optional<double> swr;
    // A failed point or one without a finite SWR stays in the list with an empty value: it must
    // end a run, since leaving it out would join the good samples on its two sides.
    const std::optional<float> s = p.failed ? std::nullopt : swr_of(p);
    if (s && std::isfinite(*s)) swr = *s;
    samples.push_back({p.Freq, swr});
  }
  // Runs and their neighbours are found by index, which needs rising frequency whatever the order
  // of the points passed in.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const Sample& a, const Sample& b) { return a.f < b.f; });
  auto inside = [&](std::size_t i) { return samples[i].swr && *samples[i].swr <= limit; };
  // Where the line from sample `in` (inside) to `out` crosses the limit.
  auto crossing = [&](std::size_t in, std::size_t out) {
    // Both samples must have an SWR. With s_in <= limit < s_out the divisor is always positive.
    // For a limit of 2, an SWR of 1.8 at 14.2 MHz and 2.2 at 14.3 MHz give 14.2 + 0.2 / 0.4 * 0.1
    // = 14.25 MHz.
    const double s_in = *samples[in].swr;
    const double s_out = *samples[out].swr;
    return samples[in].f + (limit - s_in) / (s_out - s_in) * (samples[out].f - samples[in].f);
  };
  std::optional<FreqSpan> widest;
  for (std::size_t i = 0; i < samples.size();) {
    if (!inside(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < samples.size() && inside(j + 1)) ++j;
    FreqSpan span;
    span.lo = samples[i].f;
    span.hi = samples[j].f;
    // With no sample beyond, the span ends on the outermost one and is flagged. If there is a
    // neighbour but it has no SWR, there is nothing to interpolate towards, and the end stays on
    // the last good sample without a flag.
    if (i == 0) span.at_low_edge = true;
    else if (samples[i - 1].swr) span.lo = crossing(i, i - 1);
    if (j + 1 == samples.size()) span.at_high_edge = true;
    else if (samples[j + 1].swr) span.hi = crossing(j, j + 1);
    // Strictly wider, so of two equally wide spans the one lower in frequency is kept.
    if (!widest || span.width() > widest->width()) widest = span;
    // Sample j + 1, if there is one, is known to lie outside, so the search resumes there and
    // visits no run twice.
    i = j + 1;
  }
  return widest;
}

std::string BandwidthText(const std::optional<FreqSpan>& span) {
  if (!span) return "none";
  std::string text = FixedText(span->width(), kFreqDecimals) + " MHz, " +
                     FixedText(span->percent(), kPercentDecimals) + " % (" +
                     FixedText(span->lo, kFreqDecimals) + " to " +
                     FixedText(span->hi, kFreqDecimals) + " MHz";
  // A flag says that the run met the end of the swept points, not that the SWR reached the limit
  // there, so the width printed covers the swept part only.
  if (span->at_low_edge && span->at_high_edge) text += ", the whole band swept";
  else if (span->at_low_edge) text += ", from the low band edge";
  else if (span->at_high_edge) text += ", to the high band edge";
  return text + ")";
}

// Z0 is only printed in the heading; the SWR figures come from the points as they are, so the
// caller must pass the impedance they were computed for.
std::string BandTable(const DesignAnalysis& a, float Z0) {
  const YagiDesign& d = a.design;
  std::string text = ShownText(a.path) + ": " + ShownText(LabelOf(d)) + "\n" +
                     std::to_string(d.Numel) + " elements, " +
                     FixedText(d.FreqLow, kFreqDecimals) + " to " +
                     FixedText(d.FreqHigh, kFreqDecimals) + " MHz, " +
                     a.BoomText() + "; feed at element " +
                     std::to_string(FeedElementOf(d)) + ", SWR on " +
                     FloatText(Z0) + " ohms" +
                     (a.model == AnalysisModel::kCalibrated
                          ? "; figures " + std::string(kCalibratedLabel)
                          : std::string()) +
                     "\n";
  // The shack SWR refers to the cable's own impedance, not to Z0, so the heading names it
  // separately.
  if (a.feedline) {
    text += "line to the shack: " + FeedlineText(*a.feedline, *a.details.unit) +
            "; shack SWR on " + ShortestFloatText(static_cast<float>(a.feedline->cable->z0)) +
            " ohms\n";
  }
  text += "\n";
  std::string top;
  std::string bottom;
  for (const Column& c : kColumns) {
    top += RightAligned(c.top, c.width);
    bottom += RightAligned(c.bottom, c.width);
  }
  // Decides for the whole table whether the line columns appear, so that headings and rows agree;
  // a point without line figures then shows dashes in them.
  const bool with_line = a.feedline.has_value();
  if (with_line) {
    for (const Column& c : kLineColumns) {
      top += RightAligned(c.top, c.width);
      bottom += RightAligned(c.bottom, c.width);
    }
  }
  text += top + "\n" + bottom + "\n";
  for (const PointFigures& p : a.points) text += PointRow(p, with_line) + "\n";

  static constexpr std::array<SummaryRow, 5> kBestWorst = {{
      {"gain dBi", [](const PointFigures& p) -> std::optional<float> { return p.GainDb; },
       kFigureDecimals, true},
      {"gain dBd", [](const PointFigures& p) { return p.GainDbd; }, kFigureDecimals, true},
      {"F/B dB", [](const PointFigures& p) -> std::optional<float> { return p.FbDb; },
       kFigureDecimals, true},
      {"F/R dB", [](const PointFigures& p) { return p.FrDb; }, kFigureDecimals, true},
      {"SWR", [](const PointFigures& p) { return p.Swr; }, kFigureDecimals, false},
  }};
  static constexpr std::array<SummaryRow, 4> kRange = {{
      {"feed R ohm", FeedR, kFigureDecimals, false},
      {"feed X ohm", FeedX, kFigureDecimals, false},
      {"beamwidth E deg", [](const PointFigures& p) { return p.BeamwidthE; }, kAngleDecimals, false},
      {"beamwidth H deg", [](const PointFigures& p) { return p.BeamwidthH; }, kAngleDecimals, false},
  }};
  text += "\nBand summary\n  " + PadRight("", kSummaryNameWidth) +
          PadRight("best", kSummaryCellWidth) + "worst\n";
  for (const SummaryRow& row : kBestWorst) text += SummaryLine(a.points, row);
  static constexpr std::array<SummaryRow, 2> kLineBestWorst = {{
      {"shack SWR", ShackSwr, kFigureDecimals, false},
      {"line loss dB", TotalLoss, kFigureDecimals, false},
  }};
  if (with_line) {
    for (const SummaryRow& row : kLineBestWorst) text += SummaryLine(a.points, row);
  }
  // Resistance, reactance and beamwidth have no better or worse end, so they get a second heading
  // and are listed by size.
  text += "  " + PadRight("", kSummaryNameWidth) + PadRight("lowest", kSummaryCellWidth) +
          "highest\n";
  for (const SummaryRow& row : kRange) text += SummaryLine(a.points, row);
  text += "  " + PadRight("SWR <= 2", kSummaryNameWidth) +
          BandwidthText(SwrBandwidth(a.points, kSwrLimit2)) + "\n";
  text += "  " + PadRight("SWR <= 1.5", kSummaryNameWidth) +
          BandwidthText(SwrBandwidth(a.points, kSwrLimit15)) + "\n";
  if (with_line) {
    // The same search as above, with ShackSwr choosing the figure, so these spans can differ from
    // those at the feed.
    text += "  " + PadRight("shack SWR <= 2", kSummaryNameWidth) +
            BandwidthText(SwrBandwidth(a.points, kSwrLimit2, ShackSwr)) + "\n";
    text += "  " + PadRight("shack SWR <= 1.5", kSummaryNameWidth) +
            BandwidthText(SwrBandwidth(a.points, kSwrLimit15, ShackSwr)) + "\n";
  }
  if (a.InSurroundings()) text += GroundSection(a);
  return text;
}

}  // namespace qyx
