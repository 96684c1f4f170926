#include "plot/svg_plot.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include "construction/feed_line.h"
#include "design/length_units.h"
#include "analysis/ground_analysis.h"
#include "export/band_table.h"
#include "io/float_text.h"
#include "model/analysis_model.h"
#include "io/label_text.h"
#include "plot/frequency_chart.h"
#include "plot/smith_chart.h"
#include "export/touchstone.h"

namespace qyx {
namespace {

// Counted from 1, like the other plotted points: a sweep of 21 points would give 11, its exact
// centre.
constexpr int kMiddlePoint = (kSweepPoints + 1) / 2;
// Point numbers from 1, so PolarTraces takes 1 off before it indexes the sweep.
constexpr std::array<int, 3> kPlottedPoints = {1, kMiddlePoint, kSweepPoints};

// One colour per trace, and a dash as well for grey-scale prints; the first
// three are the first, middle and last points of a single design.
constexpr std::array<const char*, kMaxOverlaidDesigns> kColours = {
    "#1f5fbf", "#2a9d3a", "#c8322a", "#e07b00", "#7b3fa0", "#8c564b"};
// Runs parallel to kColours: the same index picks both. The charts take the colour alone, since
// there the dash tells two quantities apart.
constexpr std::array<const char*, kMaxOverlaidDesigns> kDashes = {"none", "9 4", "2 3",
                                                                  "12 3 3 3", "5 5", "1 4"};
constexpr double kCurveWidth = 1.8;

constexpr std::array<double, 5> kRingsDb = {0, -3, -10, -20, -30};
constexpr int kAngleLabelStepDeg = 30;
constexpr int kFullCircleDeg = 360;
constexpr int kFreqDecimals = 3;  // as the report prints a frequency
constexpr int kFigureDecimals = 2;
constexpr int kAngleDecimals = 1;
// The least span of each chart's value axis, so that a figure that hardly
// changes across the band is not drawn as a steep curve; the SWR chart's
// top while most points lie below it.
constexpr double kGainLeastSpanDb = 0.5;
constexpr double kRatioLeastSpanDb = 1;
constexpr double kSwrLeastSpan = 1;
constexpr double kSwrChartTop = 10;
// The dash of the SWR at the shack end of a feedline.
constexpr const char* kShackDash = "1.5 2.5";
constexpr double kFeedLeastSpanOhm = 10;

// Layout, pixels.
constexpr double kMargin = 20;
constexpr double kTitleBaseline = 34;
constexpr double kLineHeight = 18;
constexpr double kPolarRadius = 165;
// With kFiguresHalfWidth at 240, the figures under the plots span 10 to 490 and 510 to 990, so the
// two columns do not run into each other.
constexpr std::array<double, 2> kPolarCentreX = {250, 750};
// Holds three things above the ring: the title's baseline 18 pixels below the section's top, the
// forward label's at 64 - 14 - 10 = 40, and the arrow's tip at 64 - 2 - 14 = 48.
constexpr double kPolarTitleRoom = 64;  // from the section's top to the outer ring
constexpr double kAngleLabelGap = 20;
constexpr double kArrowHalfWidth = 6;
constexpr double kArrowLength = 14;
// The angle label at the rear has its baseline 20 + 4 = 24 pixels below the ring, which leaves 26
// down to the first figures line.
constexpr double kFiguresGap = 50;  // from the outer ring to the first figures line
constexpr double kFiguresHalfWidth = 240;
constexpr double kFiguresLine = 17;
constexpr double kSampleLength = 26;  // a legend's piece of line
constexpr double kSampleWidth = 2.5;
constexpr double kSampleGap = 6;       // from the piece of line to its text
constexpr double kCentreBaseline = 4;  // a baseline that centres 11- to 12-pixel text on a point
constexpr double kHalfWidth = kSvgWidth / 2.0;
constexpr double kSmithRadius = 150;
constexpr double kSmithTop = 40;  // from the section's top to the circle
constexpr double kSmithBottom = 34;
// Half a circle shared by 36 places gives steps of 5 degrees.
constexpr int kRingLabelPlaces = 36;  // candidate angles on each side

const TextStyle kTitle{20, Anchor::kMiddle, true};
const TextStyle kSubtitle{13, Anchor::kMiddle};
const TextStyle kWarning{14, Anchor::kMiddle, true, "#a02020"};
const TextStyle kSectionTitle{16, Anchor::kMiddle, true};
const TextStyle kAngleLabel{12};
const TextStyle kForwardLabel{12, Anchor::kMiddle, true};
const TextStyle kRingLabel{11, Anchor::kMiddle, false, "#404040", true};
const TextStyle kFigures{11.5, Anchor::kStart};
const TextStyle kLegend{12, Anchor::kStart};
const TextStyle kNote{13, Anchor::kMiddle, false, "#a02020", true};

double Radians(double degrees) { return degrees * std::numbers::pi / (kFullCircleDeg / 2); }

// A figure the model left infinite or NaN reads "-".
std::string Figure(const std::optional<float>& v, int decimals) {
  // An empty optional reads "-" too. A plain float converts to a filled optional, so required and
  // optional figures take the same path.
  return v && std::isfinite(*v) ? FixedText(*v, decimals) : "-";
}

// A frequency that is not finite gives "- MHz"; the unit stays.
std::string MHz(float f) { return Figure(f, kFreqDecimals) + " MHz"; }

// The one test of whether a sweep point counts, used by the polar plots, the charts, the Smith
// chart and NothingComputed. A point not marked failed is still left out when its gain is infinite
// or NaN.
bool Computed(const PointFigures& p) { return !p.failed && std::isfinite(p.GainDb); }

// LevelE stands for both planes here. A point that passes must have kAngleSteps levels in LevelE
// and in LevelH, because PolarPlot indexes whichever plane it draws without checking the size.
bool HasPattern(const PointFigures& p) { return Computed(p) && !p.LevelE.empty(); }

// One pattern drawn in the polar plots, with what its figures line says.
struct PolarTrace {
  const DesignAnalysis* analysis;
  // Points into the caller's analysis and owns nothing, so the analysis must outlive the trace.
  const PointFigures* point;
  std::string name;  // the design's name, then the point's frequency
  // In bytes, as FittedPath takes it. It is 0 for a single design, whose trace name opens with
  // "point" and holds no path to shorten.
  std::size_t path_length;  // the design's name within `name`
  Stroke stroke;
};

std::vector<PolarTrace> PolarTraces(std::span<const PlottedDesign> designs) {
  std::vector<PolarTrace> traces;
  auto stroke = [](std::size_t i) { return Stroke{kColours[i], kCurveWidth, kDashes[i]}; };
  if (designs.size() == 1) {
    for (std::size_t n = 0; n < kPlottedPoints.size(); ++n) {
      const PointFigures& p = designs[0].analysis->points[kPlottedPoints[n] - 1];
      traces.push_back({designs[0].analysis, &p, "point " + std::to_string(p.PointNo) + ", " + MHz(p.Freq),
                        0, stroke(n)});
    }
  } else {
    for (std::size_t i = 0; i < designs.size(); ++i) {
      const PointFigures& p = designs[i].analysis->points[kMiddlePoint - 1];
      traces.push_back({designs[i].analysis, &p, designs[i].name + ", " + MHz(p.Freq),
                        designs[i].name.size(), stroke(i)});
    }
  }
  return traces;
}

// The point at `radius` and `angle_deg` clockwise from the front (the top).
PlotPoint Polar(PlotPoint c, double radius, double angle_deg) {
  // Sine goes to x and cosine is taken off y because y grows downwards: 0 degrees is the top and
  // 90 the right. A negative angle falls on the left, which is how PolarPlot and RingLabels reach
  // the mirrored side.
  return {c.x + radius * std::sin(Radians(angle_deg)), c.y - radius * std::cos(Radians(angle_deg))};
}

// Drawn before the curves so that they lie on top of it. Its labels and the arrow's box are on the
// canvas by the time RingLabels looks for room.
void PolarGrid(PlotCanvas& canvas, PlotPoint c, const PlotOptions& options) {
  for (int deg = 0; deg < kFullCircleDeg; deg += kAngleLabelStepDeg) {
    canvas.Line(c, Polar(c, kPolarRadius, deg), Stroke{"#d0d0d0", 0.8});
    const PlotPoint l = Polar(c, kPolarRadius + kAngleLabelGap, deg);
    // The forward label is set higher than the other angle labels: at the usual 20 pixel gap it
    // would sit on the arrow, which reaches 16 pixels beyond the rim.
    if (deg == 0) {
      // Above the arrow, clear of it.
      canvas.Text(l.x, c.y - kPolarRadius - kArrowLength - 10, "0\u00B0 forward", kForwardLabel);
    } else {
      canvas.Text(l.x, l.y + kCentreBaseline, std::to_string(deg) + "\u00B0", kAngleLabel);
    }
  }
  for (const double ring : kRingsDb) {
    // The rings go through the same PolarRadiusShare as the curves, so a curve crosses a ring
    // exactly where its level equals the ring's, on either scale.
    canvas.Circle(c, kPolarRadius * PolarRadiusShare(ring, options.scale),
                  ring == 0 ? Stroke{"#808080", 1.2} : Stroke{"#c0c0c0", 0.8});
  }
  // The boom, with an arrow on the forward direction just outside the rim.
  canvas.Line({c.x, c.y + kPolarRadius}, {c.x, c.y - kPolarRadius}, Stroke{"#707070", 1.2, "6 4"});
  // The arrow's base stays 2 pixels outside the rim and its tip a full arrow length beyond that.
  const double tip = c.y - kPolarRadius - 2 - kArrowLength;
  const std::array<PlotPoint, 3> arrow = {PlotPoint{c.x, tip},
                                          PlotPoint{c.x - kArrowHalfWidth, tip + kArrowLength},
                                          PlotPoint{c.x + kArrowHalfWidth, tip + kArrowLength}};
  canvas.Polygon(arrow, "#404040");
  // Registered so that Free turns down a ring label that would cover the arrow.
  canvas.Obstacle(Box{c.x - kArrowHalfWidth, tip, c.x + kArrowHalfWidth, tip + kArrowLength});
}

// Each ring's level on the ring itself, at the first angle (nearest the
// forward direction, right side first) where it covers no curve, label or
// the arrow, no farther than `widest_deg` from it; a ring with no such
// place goes unlabelled.
void RingLabels(PlotCanvas& canvas, PlotPoint c, const PlotOptions& options,
                double widest_deg = 180) {
  for (const double ring : kRingsDb) {
    const std::string label = (ring == 0 ? std::string("0") : FixedText(ring, 0)) + " dB";
    const double r = kPolarRadius * PolarRadiusShare(ring, options.scale);
    for (int k = 1; k <= 2 * kRingLabelPlaces; ++k) {
      const double angle = (k % 2 ? 1 : -1) * ((k + 1) / 2) * (180.0 / kRingLabelPlaces);
      if (std::fabs(angle) > widest_deg) break;
      const PlotPoint p = Polar(c, r, angle);
      const Box box = canvas.TextBox(p.x, p.y + kCentreBaseline, label, kRingLabel);
      if (canvas.Free(box)) {
        canvas.Text(p.x, p.y + kCentreBaseline, label, kRingLabel);
        break;
      }
    }
  }
}

// Returns the baseline below the last figures line.
double PolarPlot(PlotCanvas& canvas, const std::vector<PolarTrace>& traces, PlotPoint c, bool e_plane,
               const PlotOptions& options, bool single) {
  // c.y less the radius and the title room is the section's top again, as DrawPlots set the centre
  // from it.
  canvas.Text(c.x, c.y - kPolarRadius - kPolarTitleRoom + 18, e_plane ? "E plane" : "H plane",
              kSectionTitle);
  PolarGrid(canvas, c, options);
  auto levels_of = [&](const PointFigures& p) -> const std::vector<float>& {
    return e_plane ? p.LevelE : p.LevelH;
  };
  // The strongest level drawn is the plot's 0 dB.
  double reference = -HUGE_VAL;
  // One reference for all traces of this plane, so overlaid designs keep their difference in
  // strength: if the strongest reaches 12 and another peaks at 9, the second touches the -3 dB
  // level, not the rim. The other plane finds its own reference in its own call.
  for (const PolarTrace& t : traces) {
    if (!HasPattern(*t.point)) continue;
    for (const float level : levels_of(*t.point)) {
      if (std::isfinite(level)) reference = std::max(reference, double{level});
    }
  }
  bool drawn = false;
  for (const PolarTrace& t : traces) {
    if (!HasPattern(*t.point)) continue;
    const std::vector<float>& levels = levels_of(*t.point);
    // One side of the boom from the front to the rear, then its mirror image
    // back to the front. A zero power (-inf dB) sits on the floor.
    std::vector<PlotPoint> path;
    // Steps count from 1 and each stands for the middle of its interval, hence the half: step 1 is
    // drawn at 0.5 degrees on one side and -0.5 on the other.
    auto add = [&](int step, int side) {
      // A NaN level is turned into -inf first, which PolarRadiusShare clamps to the floor; left as
      // NaN it would pass through the clamp into the coordinates.
      const double level = std::isnan(levels[step - 1]) ? -HUGE_VAL : levels[step - 1] - reference;
      path.push_back(Polar(c, kPolarRadius * PolarRadiusShare(level, options.scale), side * (step - 0.5)));
    };
    for (int step = 1; step <= kAngleSteps; ++step) add(step, 1);
    // Backwards, so that the path goes on from the rear point it has just reached instead of
    // jumping across the plot to the front.
    for (int step = kAngleSteps; step >= 1; --step) add(step, -1);
    // Polyline leaves its line open; repeating the first point closes the curve.
    path.push_back(path.front());
    // Passing true keeps the segments on the canvas, without which the ring labels would be set
    // over the curve.
    canvas.Polyline(path, t.stroke, true);
    drawn = true;
  }
  // Comes after every curve and before the note and the figures.
  RingLabels(canvas, c, options);
  if (!drawn) canvas.Text(c.x, c.y + kPolarRadius / 2, "no pattern computed", kNote);

  // The figures of every trace under the plot.
  double y = c.y + kPolarRadius + kFiguresGap;
  const double left = c.x - kFiguresHalfWidth;
  for (const PolarTrace& t : traces) {
    // The sample keeps the trace's colour and dash but is drawn thicker, 2.5 instead of 1.8, so
    // that a short piece can be told apart.
    Stroke sample = t.stroke;
    sample.width = kSampleWidth;
    canvas.Line({left, y - kCentreBaseline}, {left + kSampleLength, y - kCentreBaseline}, sample);
    const double text_x = left + kSampleLength + kSampleGap;
    // 480 - 26 - 6 = 448 pixels are left for the text.
    const double room = 2 * kFiguresHalfWidth - kSampleLength - kSampleGap;
    const PointFigures& p = *t.point;
    // Tests Computed, not HasPattern: a point with a gain but no stored pattern has no curve
    // above, yet its figures are still printed.
    if (!Computed(p)) {
      canvas.Text(text_x, y,
                  canvas.FittedPath(t.name + (single ? " (failed, not drawn)" : ": failed, not drawn"),
                                    t.path_length, kFigures, room),
                  kFigures);
      y += kFiguresLine;
      continue;
    }
    const std::string figures =
        Figure(p.GainDb, kFigureDecimals) + " dBi, F/B " + Figure(p.FbDb, kFigureDecimals) +
        " dB, F/R " + Figure(p.FrDb, kFigureDecimals) + " dB, -3 dB " +
        Figure(e_plane ? p.BeamwidthE : p.BeamwidthH, kAngleDecimals) +
        "\u00B0";
    const std::string line = t.name + ": " + figures;
    const Box box = canvas.TextBox(0, 0, line, kFigures);
    // Only the width counts, so measuring at the origin will do. A line that is too wide is split
    // rather than cut: the name is shortened on its own line and the figures follow whole on the
    // next, which makes this trace take two lines.
    if (box.x1 - box.x0 <= room) {
      canvas.Text(text_x, y, line, kFigures);
    } else {
      canvas.Text(text_x, y, canvas.FittedPath(t.name, t.path_length, kFigures, room), kFigures);
      y += kFiguresLine;
      canvas.Text(text_x, y, figures, kFigures);
    }
    y += kFiguresLine;
  }
  // The two planes can end at different heights, as their figures differ in width and may split
  // differently; DrawPlots takes the lower end.
  return y;
}

// Over ground: the elevation pattern in the plane of the boom on the upper
// half of a polar plot, the ground along its diameter, forward to the right,
// straight up at the top and the rear to the left, each trace's take-off
// angle marked by a dashed line to the rim; and beside it the pattern
// around the horizon at each trace's take-off angle, forward at the top as
// in the E and H plots. Each plot's levels in dB relative to the strongest
// it draws; the figures under them in dBi.
constexpr double kGroundStepDeg = 0.5;
constexpr const char* kGroundColour = "#6b4a2b";
constexpr double kGroundOverhang = 22;  // the ground line past the rim
constexpr double kGroundTitleRoom = 40;
constexpr double kHatchStep = 14;
constexpr double kHatchLength = 8;

// The point at `radius` and elevation `elevation_deg`, 0 forward (to the
// right) over the top to 180 (the rear, to the left).
PlotPoint Elevated(PlotPoint c, double radius, double elevation_deg) {
  return {c.x + radius * std::cos(Radians(elevation_deg)),
          c.y - radius * std::sin(Radians(elevation_deg))};
}

struct GroundTrace {
  const PolarTrace* trace;
  const GroundPointFigures* figures;  // null: the point has none
  std::vector<double> elevation;      // dBi, 0 to 180 by kGroundStepDeg
  std::vector<double> azimuth;        // dBi, 0 to 360 by kGroundStepDeg, at the take-off angle
};

std::vector<GroundTrace> GroundTraces(const std::vector<PolarTrace>& traces) {
  std::vector<GroundTrace> out;
  for (const PolarTrace& t : traces) {
    GroundTrace g{&t, nullptr, {}, {}};
    const DesignAnalysis& a = *t.analysis;
    const std::optional<GroundPointFigures>& f = a.over_ground[t.point->PointNo - 1];
    if (Computed(*t.point) && f) {
      g.figures = &*f;
      g.elevation = ElevationPattern(a.design, t.point->Freq, a.ground, a.stack, kGroundStepDeg);
      g.azimuth = AzimuthPattern(a.design, t.point->Freq, a.ground, a.stack, f->takeoff_deg,
                                 kGroundStepDeg);
    }
    out.push_back(std::move(g));
  }
  return out;
}

double Strongest(const std::vector<GroundTrace>& traces, std::vector<double> GroundTrace::*levels) {
  double strongest = -HUGE_VAL;
  for (const GroundTrace& g : traces) {
    for (const double v : g.*levels) {
      if (std::isfinite(v)) strongest = std::max(strongest, v);
    }
  }
  return strongest;
}

// One sample of a pattern as a level below `reference`; a zero power
// (-inf dB, or NaN) sits on the floor.
double Below(double dbi, double reference) { return std::isfinite(dbi) ? dbi - reference : -HUGE_VAL; }

// Returns the baseline below the last figures line.
double ElevationPlot(PlotCanvas& canvas, const std::vector<GroundTrace>& traces, PlotPoint c,
                     const PlotOptions& options) {
  canvas.Text(c.x, c.y - kPolarRadius - kGroundTitleRoom + 4,
              "Elevation over ground, in the plane of the boom", kSectionTitle);
  const Stroke grid{"#d0d0d0", 0.8};
  for (int deg = 0; deg <= 180; deg += kAngleLabelStepDeg) {
    canvas.Line(c, Elevated(c, kPolarRadius, deg), grid);
    if (deg == 0 || deg == 180) continue;
    const PlotPoint l = Elevated(c, kPolarRadius + kAngleLabelGap, deg);
    canvas.Text(l.x, l.y + kCentreBaseline, std::to_string(deg) + "\u00B0", kAngleLabel);
  }
  for (const double ring : kRingsDb) {
    std::vector<PlotPoint> arc;
    const double r = kPolarRadius * PolarRadiusShare(ring, options.scale);
    for (int k = 0; k <= 180; ++k) arc.push_back(Elevated(c, r, k));
    canvas.Polyline(arc, ring == 0 ? Stroke{"#808080", 1.2} : Stroke{"#c0c0c0", 0.8}, false);
  }
  // The ground, hatched below its line, the directions named at its ends.
  const double left = c.x - kPolarRadius - kGroundOverhang;
  const double right = c.x + kPolarRadius + kGroundOverhang;
  canvas.Line({left, c.y}, {right, c.y}, Stroke{kGroundColour, 2.5});
  for (double x = left + kHatchStep / 2; x < right; x += kHatchStep) {
    canvas.Line({x, c.y}, {x - kHatchLength, c.y + kHatchLength}, Stroke{kGroundColour, 1});
  }
  canvas.Obstacle(Box{left, c.y - 2, right, c.y + kHatchLength + 1});
  // Under the ground, where no lobe goes.
  const double under = c.y + kHatchLength + 16;
  canvas.Text(right, under, "forward 0\u00B0", TextStyle{12, Anchor::kEnd, true});
  canvas.Text(left, under, "rear 180\u00B0", TextStyle{12, Anchor::kStart, true});
  canvas.Text(c.x, under, "ground", TextStyle{12, Anchor::kMiddle, false, kGroundColour});

  const double reference = Strongest(traces, &GroundTrace::elevation);
  bool drawn = false;
  for (const GroundTrace& g : traces) {
    if (g.elevation.empty()) continue;
    std::vector<PlotPoint> path;
    for (std::size_t k = 0; k < g.elevation.size(); ++k) {
      path.push_back(Elevated(
          c, kPolarRadius * PolarRadiusShare(Below(g.elevation[k], reference), options.scale),
          static_cast<double>(k) * kGroundStepDeg));
    }
    canvas.Polyline(path, g.trace->stroke, true);
    // The take-off angle, from the centre to past the rim.
    Stroke mark = g.trace->stroke;
    mark.width = 1.2;
    mark.dash = "5 3";
    canvas.Line(c, Elevated(c, kPolarRadius + 8, g.figures->takeoff_deg), mark);
    drawn = true;
  }
  // The middle trace's take-off angle named outside the rim.
  const GroundTrace* named = nullptr;
  if (!traces[traces.size() / 2].elevation.empty()) named = &traces[traces.size() / 2];
  for (const GroundTrace& g : traces) {
    if (named == nullptr && !g.elevation.empty()) named = &g;
  }
  // Outside the rim at that angle, as near as it is clear of the angle
  // labels and curves; the figures line below says it in any case.
  if (named != nullptr) {
    const double takeoff = named->figures->takeoff_deg;
    const std::string label = "take-off " + FixedText(takeoff, kAngleDecimals) + "\u00B0";
    const TextStyle style{12, takeoff <= 90 ? Anchor::kStart : Anchor::kEnd, true,
                          named->trace->stroke.colour, true};
    for (double out = 10; out <= 70; out += 6) {
      const PlotPoint at = Elevated(c, kPolarRadius + out, takeoff);
      const double x = at.x + (takeoff <= 90 ? 2 : -2);
      if (canvas.Free(canvas.TextBox(x, at.y, label, style))) {
        canvas.Text(x, at.y, label, style);
        break;
      }
    }
  }
  RingLabels(canvas, c, options, 80);  // above the ground
  if (!drawn) canvas.Text(c.x, c.y - kPolarRadius / 2, "no pattern computed", kNote);

  double y = c.y + kHatchLength + 16 + kFiguresLine + 6;
  const double text_left = c.x - kFiguresHalfWidth;
  const double room = 2 * kFiguresHalfWidth - kSampleLength - kSampleGap;
  for (const GroundTrace& g : traces) {
    Stroke sample = g.trace->stroke;
    sample.width = kSampleWidth;
    canvas.Line({text_left, y - kCentreBaseline}, {text_left + kSampleLength, y - kCentreBaseline}, sample);
    const double text_x = text_left + kSampleLength + kSampleGap;
    std::string line = g.trace->name + ": ";
    if (g.figures == nullptr) {
      line += "failed, not drawn";
    } else {
      line += Figure(g.figures->peak_gain_dbi, kFigureDecimals) + " dBi at " +
              Figure(g.figures->takeoff_deg, kAngleDecimals) + "\u00B0, -3 dB " +
              Figure(g.figures->elevation_bw_deg, kAngleDecimals) + "\u00B0";
    }
    canvas.Text(text_x, y, canvas.FittedPath(line, g.trace->path_length, kFigures, room), kFigures);
    y += kFiguresLine;
  }
  return y;
}

double AzimuthPlot(PlotCanvas& canvas, const std::vector<GroundTrace>& traces, PlotPoint c,
                   const PlotOptions& options) {
  canvas.Text(c.x, c.y - kPolarRadius - kPolarTitleRoom + 18, "Azimuth at the take-off angle",
              kSectionTitle);
  PolarGrid(canvas, c, options);
  const double reference = Strongest(traces, &GroundTrace::azimuth);
  bool drawn = false;
  for (const GroundTrace& g : traces) {
    if (g.azimuth.empty()) continue;
    std::vector<PlotPoint> path;
    for (std::size_t k = 0; k < g.azimuth.size(); ++k) {
      path.push_back(Polar(
          c, kPolarRadius * PolarRadiusShare(Below(g.azimuth[k], reference), options.scale),
          static_cast<double>(k) * kGroundStepDeg));
    }
    canvas.Polyline(path, g.trace->stroke, true);
    drawn = true;
  }
  RingLabels(canvas, c, options);
  if (!drawn) canvas.Text(c.x, c.y + kPolarRadius / 2, "no pattern computed", kNote);

  double y = c.y + kPolarRadius + kFiguresGap;
  const double left = c.x - kFiguresHalfWidth;
  const double room = 2 * kFiguresHalfWidth - kSampleLength - kSampleGap;
  for (const GroundTrace& g : traces) {
    Stroke sample = g.trace->stroke;
    sample.width = kSampleWidth;
    canvas.Line({left, y - kCentreBaseline}, {left + kSampleLength, y - kCentreBaseline}, sample);
    std::string line = g.trace->name + ": ";
    if (g.figures == nullptr) {
      line += "failed, not drawn";
    } else {
      line += "F/B " + Figure(g.figures->fb_db, kFigureDecimals) + " dB, F/R " +
              Figure(g.figures->fr_db, kFigureDecimals) + " dB at " +
              Figure(g.figures->takeoff_deg, kAngleDecimals) + "\u00B0";
    }
    canvas.Text(left + kSampleLength + kSampleGap, y,
                canvas.FittedPath(line, g.trace->path_length, kFigures, room), kFigures);
    y += kFiguresLine;
  }
  return y;
}

// The section's bottom: where the next one may start.
double GroundSection(PlotCanvas& canvas, const std::vector<PolarTrace>& traces, double top,
                     const PlotOptions& options, bool overlay) {
  // Where the beams stand, when they all stand alike.
  auto where = [](const DesignAnalysis& a) { return SurroundingsText(a.ground, a.stack, *a.details.unit); };
  const std::string first = where(*traces.front().analysis);
  const bool alike = std::all_of(traces.begin(), traces.end(),
                                 [&](const PolarTrace& t) { return where(*t.analysis) == first; });
  canvas.Text(kHalfWidth, top + 18,
              canvas.Fitted(!alike ? std::string("The beams over their grounds")
                            : (overlay ? "The beams " : "The beam ") + first,
                            kSectionTitle, kSvgWidth - 2 * kMargin),
              kSectionTitle);
  const std::vector<GroundTrace> ground = GroundTraces(traces);
  const double rows_top = top + 30;
  const PlotPoint elevation_centre{kPolarCentreX[0], rows_top + kGroundTitleRoom + kPolarRadius + 20};
  const PlotPoint azimuth_centre{kPolarCentreX[1], rows_top + kPolarTitleRoom + kPolarRadius};
  const double bottom = std::max(ElevationPlot(canvas, ground, elevation_centre, options),
                                 AzimuthPlot(canvas, ground, azimuth_centre, options));
  return bottom;
}

// Whether the picture has the plots over ground: every design stands over
// a ground.
bool OverGround(std::span<const PlottedDesign> designs) {
  return std::all_of(designs.begin(), designs.end(),
                     [](const PlottedDesign& d) { return !d.analysis->ground.IsFree(); });
}

// The band's edges, or the swept frequencies where those are all there is.
std::pair<double, double> FrequencyRange(std::span<const PlottedDesign> designs) {
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  // Spans all the designs' bands: 14.0 to 14.2 and 14.1 to 14.35 give 14.0 to 14.35. Each edge is
  // tried as both low and high, and edges that are not finite are skipped.
  for (const PlottedDesign& d : designs) {
    for (const double f : {double{d.analysis->design.FreqLow}, double{d.analysis->design.FreqHigh}}) {
      if (std::isfinite(f)) lo = std::min(lo, f), hi = std::max(hi, f);
    }
  }
  // Still true only when no edge was finite; the NaN pair then goes to the charts as their range.
  if (lo > hi) return {NAN, NAN};
  return {lo, hi};
}

using PointValue = std::optional<float> (*)(const PointFigures&);

// Keeps one entry for each sweep point, in sweep order, with an empty one where there is nothing
// to plot, so that the gap's place is not lost.
ChartSeries SeriesOf(const DesignAnalysis& a, const Stroke& stroke, PointValue value) {
  ChartSeries s;
  s.stroke = stroke;
  for (const PointFigures& p : a.points) {
    // Asked before the value is read, so a failed point's leftover figures do not reach a chart.
    const std::optional<float> v = Computed(p) ? value(p) : std::nullopt;
    if (v && std::isfinite(*v) && std::isfinite(p.Freq)) s.points.push_back(PlotPoint{p.Freq, *v});
    else s.points.push_back(std::nullopt);
  }
  return s;
}

void Charts(PlotCanvas& canvas, std::span<const PlottedDesign> designs, const PlotOptions& options,
            double top) {
  const std::pair<double, double> band = FrequencyRange(designs);
  const double flo = band.first;
  const double fhi = band.second;
  const bool single = designs.size() == 1;
  auto design_stroke = [&](std::size_t i, const char* dash) {
    return Stroke{kColours[i], kCurveWidth, dash};
  };
  auto chart = [&](const std::string& title) {
    FrequencyChart c;
    c.title = title;
    c.freq_lo = flo;
    c.freq_hi = fhi;
    c.empty_note = "no sweep point was computed";
    return c;
  };
  FrequencyChart gain = chart("Forward gain (dBi)");
  gain.least_span = kGainLeastSpanDb;
  FrequencyChart ratios = chart("Front-to-back and worst rear ratio");
  ratios.least_span = kRatioLeastSpanDb;
  ratios.legend = {{Stroke{single ? kColours[0] : "#404040", kCurveWidth}, "F/B (dB)"},
                   {Stroke{single ? kColours[0] : "#404040", kCurveWidth, "6 3"}, "F/R, worst rear (dB)"}};
  FrequencyChart swr = chart("SWR on " + FloatText(options.Z0) + " ohms");
  swr.reference = ReferenceLine{kSwrLimit2, "2:1"};
  swr.lowest = 1;
  swr.highest_top = kSwrChartTop;
  swr.least_span = kSwrLeastSpan;
  swr.empty_note = "no point has a feed impedance";
  swr.legend = {{Stroke{single ? kColours[0] : "#404040", kCurveWidth}, "SWR"},
                {Stroke{"#707070", 1.2, "6 3"}, "2:1"}};
  // A design with a line to the shack adds the SWR there, dotted beside the
  // feed's.
  const auto lined = std::find_if(designs.begin(), designs.end(), [](const PlottedDesign& d) {
    return d.analysis->feedline.has_value();
  });
  if (lined != designs.end()) {
    const DesignAnalysis& a = *lined->analysis;
    const bool one_line =
        std::all_of(designs.begin(), designs.end(), [&](const PlottedDesign& d) {
          return d.analysis->feedline.has_value() &&
                 d.analysis->feedline->cable == a.feedline->cable &&
                 d.analysis->feedline->length == a.feedline->length;
        });
    const std::string z0 = ShortestFloatText(static_cast<float>(a.feedline->cable->z0));
    swr.legend.insert(
        swr.legend.begin() + 1,
        {Stroke{single ? kColours[0] : "#404040", kCurveWidth, kShackDash},
         one_line ? "at the shack, " + FeedlineName(*a.feedline, *a.details.unit) +
                        (z0 == FloatText(options.Z0) ? "" : ", on " + z0 + " ohms")
                  : std::string("at the shack")});
  }
  // The element the feed is at, when every design has the same.
  std::string feed_title = "Feed impedance (ohm)";
  const int feed_element = FeedElementOf(designs[0].analysis->design);
  if (std::all_of(designs.begin(), designs.end(), [&](const PlottedDesign& d) {
        return FeedElementOf(d.analysis->design) == feed_element;
      })) {
    feed_title = "Feed impedance at element " + std::to_string(feed_element) + " (ohm)";
  }
  // Through a match the line sees another impedance than the feed.
  if (std::any_of(designs.begin(), designs.end(),
                  [](const PlottedDesign& d) { return d.analysis->details.match.has_value(); })) {
    feed_title = "Impedance at the line, through the match (ohm)";
  }
  FrequencyChart feed = chart(feed_title);
  feed.least_span = kFeedLeastSpanOhm;
  feed.empty_note = swr.empty_note;
  feed.legend = {{Stroke{single ? kColours[0] : "#404040", kCurveWidth}, "R"},
                 {Stroke{single ? kColours[0] : "#404040", kCurveWidth, "6 3"}, "X"}};
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const DesignAnalysis& a = *designs[i].analysis;
    gain.series.push_back(SeriesOf(a, design_stroke(i, "none"),
                                   [](const PointFigures& p) -> std::optional<float> { return p.GainDb; }));
    ratios.series.push_back(SeriesOf(a, design_stroke(i, "none"),
                                     [](const PointFigures& p) -> std::optional<float> { return p.FbDb; }));
    ratios.series.push_back(
        SeriesOf(a, design_stroke(i, "6 3"), [](const PointFigures& p) { return p.FrDb; }));
    swr.series.push_back(SeriesOf(a, design_stroke(i, "none"), [](const PointFigures& p) { return p.Swr; }));
    if (a.feedline) {
      swr.series.push_back(SeriesOf(a, design_stroke(i, kShackDash), [](const PointFigures& p) {
        return p.line ? p.line->shack_swr : std::nullopt;
      }));
    }
    feed.series.push_back(SeriesOf(a, design_stroke(i, "none"), [](const PointFigures& p) {
      return p.Zline ? std::optional<float>(p.Zline->re) : std::nullopt;
    }));
    feed.series.push_back(SeriesOf(a, design_stroke(i, "6 3"), [](const PointFigures& p) {
      return p.Zline ? std::optional<float>(p.Zline->im) : std::nullopt;
    }));
  }
  DrawFrequencyChart(canvas, 0, top, kHalfWidth, gain, "gain-chart");
  DrawFrequencyChart(canvas, kHalfWidth, top, kHalfWidth, ratios, "ratio-chart");
  DrawFrequencyChart(canvas, 0, top + kChartCellHeight, kHalfWidth, swr, "swr-chart");
  DrawFrequencyChart(canvas, kHalfWidth, top + kChartCellHeight, kHalfWidth, feed, "feed-chart");
}

// The Smith chart on the left, what it shows and the SWR bandwidths on the
// right; returns the section's height.
double SmithSection(PlotCanvas& canvas, std::span<const PlottedDesign> designs,
                    const PlotOptions& options, double top) {
  canvas.Text(kHalfWidth, top + 18,
              "Feed impedance on the Smith chart, normalised to " + FloatText(options.Z0) + " ohms",
              kSectionTitle);
  const PlotPoint centre{kHalfWidth / 2, top + kSmithTop + kSmithRadius + 14};
  std::vector<SmithTrace> traces;
  bool any = false;
  for (std::size_t i = 0; i < designs.size(); ++i) {
    SmithTrace t;
    t.stroke = Stroke{kColours[i], kCurveWidth, "none"};
    for (const PointFigures& p : designs[i].analysis->points) {
      std::optional<Complex> g;
      if (Computed(p) && p.Zline) g = ReflectionCoefficient(*p.Zline, options.Z0);
      any = any || g.has_value();
      t.gamma.push_back(g);
    }
    traces.push_back(std::move(t));
  }
  DrawSmithChart(canvas, centre, kSmithRadius, traces, "smith-chart");
  if (!any) canvas.Text(centre.x, centre.y + kSmithRadius / 2, "no point has a feed impedance", kNote);

  double y = top + kSmithTop + 30;
  const double left = kHalfWidth + kMargin;
  const double room = kHalfWidth - 2 * kMargin;
  auto line = [&](const std::string& text, const TextStyle& style = kLegend) {
    canvas.Text(left, y, canvas.Fitted(text, style, room), style);
    y += kLineHeight;
  };
  const PointFigures& first = designs[0].analysis->points.front();
  const PointFigures& last = designs[0].analysis->points.back();
  line(designs.size() == 1
           ? "\u25CF first point, " + MHz(first.Freq) + ", \u25A0 last point, " + MHz(last.Freq)
           : std::string("\u25CF first sweep point, \u25A0 last sweep point"));
  line("dashed circle: SWR 2 on " + FloatText(options.Z0) + " ohms");
  line("upper half inductive, lower half capacitive");
  y += kLineHeight / 2;
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const DesignAnalysis& a = *designs[i].analysis;
    if (designs.size() > 1) {
      canvas.Line({left, y - kCentreBaseline}, {left + kSampleLength, y - kCentreBaseline},
                  Stroke{kColours[i], kSampleWidth});
      canvas.Text(left + kSampleLength + kSampleGap, y,
                  canvas.FittedPath(designs[i].name, designs[i].name.size(), kLegend,
                                    room - kSampleLength - kSampleGap),
                  kLegend);
      y += kLineHeight;
    }
    line("SWR \u2264 2: " + BandwidthText(SwrBandwidth(a.points, kSwrLimit2)));
    line("SWR \u2264 1.5: " + BandwidthText(SwrBandwidth(a.points, kSwrLimit15)));
    if (a.feedline) {
      line("shack SWR \u2264 2: " +
           BandwidthText(SwrBandwidth(a.points, kSwrLimit2, [](const PointFigures& p) {
             return p.line ? p.line->shack_swr : std::nullopt;
           })));
    }
    y += kLineHeight / 3;
  }
  const double chart_bottom = centre.y + kSmithRadius + kSmithBottom;
  return std::max(chart_bottom, y) - top;
}

// What a design's line says of its model: nothing for the specified one.
std::string ModelNote(const DesignAnalysis& a) {
  if (a.model == AnalysisModel::kSpecified) return "";
  return "; " + std::string(kCalibratedLabel);
}

}  // namespace

// Also true for an analysis with no points at all.
bool NothingComputed(const DesignAnalysis& a) {
  return std::none_of(a.points.begin(), a.points.end(), Computed);
}

// Gives the names PolarScaleNamed reads back; the two must change together.
const char* PolarScaleName(PolarScale scale) {
  return scale == PolarScale::kArrl ? "arrl" : "linear";
}

// Matches exactly, case included. An unknown name gives an empty result, so the caller chooses
// what to do about it.
std::optional<PolarScale> PolarScaleNamed(std::string_view name) {
  if (name == "linear") return PolarScale::kLinear;
  if (name == "arrl") return PolarScale::kArrl;
  return std::nullopt;
}

// From 1 at 0 dB inwards; levels above 0 or below the scale's floor are clamped, -inf included.
// NaN is not caught by the clamp and must be replaced before the call.
double PolarRadiusShare(double level_db, PolarScale scale) {
  if (scale == PolarScale::kArrl) {
    const double level = std::clamp(level_db, kArrlFloorDb, 0.0);
    // Each 2 dB down multiplies the radius by the ratio once: with the 0.89 the subtitle names,
    // -20 dB gives 0.89 to the tenth, about 0.31. The radius stays above zero even at the floor.
    return std::pow(kArrlRatio, -level / 2);
  }
  const double level = std::clamp(level_db, kPolarFloorDb, 0.0);
  // The floor falls on the centre and 0 dB on the rim: with a floor of -40, a level of -10 would
  // give 30 / 40 = 0.75.
  return (level - kPolarFloorDb) / -kPolarFloorDb;
}

SvgDrawing DrawPlots(std::span<const PlottedDesign> designs, const PlotOptions& options) {
  assert(!designs.empty() && designs.size() <= kMaxOverlaidDesigns);
  if (designs.empty()) return SvgDrawing{};
  // There are colours for so many and no more.
  designs = designs.first(std::min<std::size_t>(designs.size(), kMaxOverlaidDesigns));
  PlotCanvas canvas;
  const bool single = designs.size() == 1;
  double y = kTitleBaseline;
  if (single) {
    const DesignAnalysis& a = *designs[0].analysis;
    const YagiDesign& d = a.design;
    canvas.Text(kHalfWidth, y, canvas.Fitted(LabelOf(d), kTitle, kSvgWidth - 2 * kMargin), kTitle);
    y += 24;
    canvas.Text(kHalfWidth, y,
                std::to_string(d.Numel) + " elements, " + MHz(d.FreqLow) + " to " + MHz(d.FreqHigh) +
                    ", " + a.BoomText() + "; feed at element " +
                    std::to_string(FeedElementOf(d)) + ModelNote(a),
                kSubtitle);
  } else {
    canvas.Text(kHalfWidth, y, std::to_string(designs.size()) + " designs compared", kTitle);
    for (std::size_t i = 0; i < designs.size(); ++i) {
      y += kLineHeight + (i == 0 ? 6 : 0);
      const DesignAnalysis& a = *designs[i].analysis;
      const double left = 2 * kMargin;
      canvas.Line({left, y - kCentreBaseline}, {left + kSampleLength, y - kCentreBaseline},
                  Stroke{kColours[i], kSampleWidth, kDashes[i]});
      canvas.Text(left + kSampleLength + kSampleGap, y,
                  canvas.FittedPath(designs[i].name + ": " + LabelOf(a.design) + ", " +
                                        std::to_string(a.design.Numel) + " elements, " +
                                        MHz(a.design.FreqLow) + " to " + MHz(a.design.FreqHigh) +
                                        ", " + a.BoomText() + ModelNote(a),
                                    designs[i].name.size(), kLegend,
                                    kSvgWidth - 2 * left - kSampleLength - kSampleGap),
                  kLegend);
    }
  }
  y += kLineHeight;
  std::string rings;
  for (std::size_t i = 0; i < kRingsDb.size(); ++i) {
    rings += (i == 0 ? "" : i + 1 == kRingsDb.size() ? " and " : ", ") + FixedText(kRingsDb[i], 0);
  }
  canvas.Text(kHalfWidth, y,
              "Polar levels in dB relative to the strongest direction drawn, rings at " + rings +
                  " dB;",
              kSubtitle);
  y += kLineHeight;
  canvas.Text(kHalfWidth, y,
              std::string("the radius ") +
                  (options.scale == PolarScale::kArrl
                       ? "on the ARRL log scale, 0.89 of itself for every 2 dB down"
                       : "linear in dB, " + FixedText(kPolarFloorDb, 0) + " dB at the centre"),
              kSubtitle);
  for (const PlottedDesign& d : designs) {
    if (!NothingComputed(*d.analysis)) continue;
    y += kLineHeight + 4;
    canvas.Text(kHalfWidth, y,
                canvas.Fitted("Nothing could be computed" + (single ? std::string() : " for " + d.name) +
                                  ": every sweep point failed or gave no finite figure",
                              kWarning, kSvgWidth - 2 * kMargin),
                kWarning);
  }

  const std::vector<PolarTrace> traces = PolarTraces(designs);
  const double polar_top = y + 16;
  double polar_bottom = polar_top;
  for (int plane = 0; plane < 2; ++plane) {
    const PlotPoint centre{kPolarCentreX[plane], polar_top + kPolarTitleRoom + kPolarRadius};
    polar_bottom = std::max(polar_bottom, PolarPlot(canvas, traces, centre, plane == 0, options, single));
  }
  if (OverGround(designs)) polar_bottom = GroundSection(canvas, traces, polar_bottom + kMargin, options, !single);
  const double charts_top = polar_bottom + kMargin;
  Charts(canvas, designs, options, charts_top);
  const double smith_top = charts_top + 2 * kChartCellHeight;
  const double height = smith_top + SmithSection(canvas, designs, options, smith_top) + kMargin;

  SvgDrawing drawing;
  drawing.width = kSvgWidth;
  drawing.height = static_cast<int>(std::ceil(height));
  drawing.svg = canvas.Document(drawing.width, drawing.height);
  drawing.texts = canvas.texts();
  drawing.curves = canvas.curves();
  for (const PolarTrace& t : traces) drawing.colours.push_back(t.stroke.colour);
  return drawing;
}

std::string SvgPlot(const DesignAnalysis& analysis, const PlotOptions& options) {
  // Lives on the stack just for the call, which is enough, as the drawing that comes back holds no
  // pointer to it.
  const PlottedDesign design{&analysis, analysis.path};
  return DrawPlots(std::span(&design, 1), options).svg;
}

}  // namespace qyx
