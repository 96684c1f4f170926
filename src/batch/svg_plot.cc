/*
 * Builds one SVG document by appending elements to a single string, so the order of calls is also
 * the paint order: what is appended later covers what came before. SvgPlot writes the root element
 * and background, then hands the string to the two polar plots, their shared legend and the band
 * chart. The helpers at the bottom of the chain turn numbers, text and points into markup, and the
 * layout constants fix where each block sits. The polar curves and the legend pick their sweep
 * points through the same index, which also selects the curve style, so a colour means the same
 * point in both planes.
 */
#include "batch/svg_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "batch/float_text.h"
#include "batch/label_text.h"
#include "batch/shown_text.h"

namespace qyx {
namespace {

// Sweep points are numbered from 1, so this is the middle one of an odd count: with 21 points it
// is (21 + 1) / 2 = 11.
constexpr int kMiddlePoint = (kSweepPoints + 1) / 2;
// Point numbers, not indices; Plotted subtracts the 1. The entries pair by position with
// kCurveStyles, so the two arrays have to keep the same length and order.
constexpr std::array<int, 3> kPlottedPoints = {1, kMiddlePoint, kSweepPoints};

struct CurveStyle {
  const char* colour;
  const char* dash;  // stroke-dasharray
};
// Told apart by the dash as well as the colour, for grey-scale prints.
constexpr std::array<CurveStyle, 3> kCurveStyles = {
    {{"#1f5fbf", "none"}, {"#2a9d3a", "9 4"}, {"#c8322a", "2 3"}}};

// Values have to lie between kPolarFloorDb and 0, because RadiusOf clamps: a ring below the floor
// would shrink to the centre.
constexpr std::array<double, 5> kRingsDb = {0, -3, -10, -20, -30};
constexpr int kAngleLabelStepDeg = 30;
constexpr int kFullCircleDeg = 360;
// Layout, in pixels.
constexpr double kPolarRadius = 190;
constexpr double kPolarCentreY = 330;
constexpr std::array<double, 2> kPolarCentreX = {240, 720};
constexpr double kAngleLabelGap = 20;
constexpr double kRingLabelGap = 5;       // right of the boom
constexpr double kRingLabelBaseline = 4;  // centres 11-pixel text on its ring
constexpr double kArrowHalfWidth = 7;
constexpr double kArrowLength = 16;
constexpr double kLegendY = 578;
constexpr double kLegendSampleLength = 36;
constexpr double kChartLeft = 90;
constexpr double kChartRight = 870;
constexpr double kChartTop = 650;
constexpr double kChartBottom = 800;
constexpr int kChartTickTarget = 6;

constexpr int kCoordinateDecimals = 2;
constexpr int kFreqDecimals = 3;  // as the report prints a frequency

double Radians(double degrees) { return degrees * std::numbers::pi / (kFullCircleDeg / 2); }

std::string Num(double v) { return FixedText(v, kCoordinateDecimals); }

// A byte sequence that is a valid UTF-8 character XML allows stands;
// anything else, and every control character, becomes "?".
std::string XmlText(std::string_view text) {
  // The index moves inside the loop, by one for ASCII and by a whole sequence otherwise. Tab and
  // newline count as control characters here and become "?" too.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == '"') out += "&quot;";
      else if (c < 0x20 || c == 0x7F) out += '?';
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Only characters XML allows: no surrogate, no U+FFFE or U+FFFF, and no
    // C1 control, which a terminal showing the file would obey.
    char32_t code = 0;
    const std::size_t length = Utf8CharLength(text, i, code);
    const bool valid = length != 0 && !IsC1Control(code) && code != 0xFFFE && code != 0xFFFF;
    if (valid) {
      out.append(text.substr(i, length));
    } else {
      out += '?';
    }
    // A length of 0 marks a byte that starts no valid sequence. Stepping by at least 1 keeps the
    // loop moving, and the following byte is then tried afresh, so one bad byte costs one "?" and
    // the text after it survives.
    i += std::max<std::size_t>(length, 1);
  }
  return out;
}

std::string MHz(float f) { return FixedText(f, kFreqDecimals) + " MHz"; }

// The text is escaped here, so callers pass it raw. `anchor` and `extra` go into the tag
// unescaped; `extra` must be ready-made attributes with a leading space, since nothing separates
// it from the attribute before. The y given is that of the baseline, which is why callers add
// about 4 pixels to centre a label on a line.
void Text(std::string& svg, double x, double y, std::string_view text, int size,
          const char* anchor = "middle", const char* extra = "") {
  svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + std::to_string(size) +
         "\" text-anchor=\"" + anchor + "\"" + extra + ">" + XmlText(text) + "</text>\n";
}

void Line(std::string& svg, double x1, double y1, double x2, double y2, const char* stroke,
          double width, const char* dash = "none") {
  svg += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
         Num(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + Num(width) +
         "\" stroke-dasharray=\"" + dash + "\"/>\n";
}

void Path(std::string& svg, const std::string& d, const CurveStyle& style, double width) {
  svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + style.colour + "\" stroke-width=\"" +
         Num(width) + "\" stroke-dasharray=\"" + style.dash + "\" stroke-linejoin=\"round\"/>\n";
}

// `n` is a position in kPlottedPoints (0 to 2), not a point number. The points must be complete
// and in sweep order: with 21 of them, n = 1 gives point 11, found at index 10.
const PointFigures& Plotted(const DesignAnalysis& a, int n) {
  return a.points[kPlottedPoints[n] - 1];
}

const std::vector<float>& LevelsOf(const PointFigures& p, bool e_plane) {
  return e_plane ? p.LevelE : p.LevelH;
}

// An analysis made without its levels leaves the vectors empty, and its curves are then skipped
// while grid and legend are still drawn. PolarPlot reads kAngleSteps entries from whichever plane
// it draws, so a non-empty LevelE has to mean that both planes are filled.
bool HasPattern(const PointFigures& p) { return !p.failed && !p.LevelE.empty(); }

// Radius of a level relative to the plot's reference.
double RadiusOf(double level_db) {
  // The clamp keeps a very low or -inf level at the centre instead of letting the radius go
  // negative. With the floor at -40, a level of -10 dB gives 190 * 30 / 40 = 142.5 pixels, and 0
  // dB the full 190.
  const double clamped = std::clamp(level_db, kPolarFloorDb, 0.0);
  return kPolarRadius * (clamped - kPolarFloorDb) / -kPolarFloorDb;
}

// The point at `radius` and `angle_deg` clockwise from the front (the top).
std::array<double, 2> Polar(double cx, double radius, double angle_deg) {
  // SVG's y axis points down, so the cosine is subtracted to put 0 degrees at the top. At centre
  // 240 and radius 190, 90 degrees lands at (430, 330), on the right; a negative angle falls on
  // the left.
  return {cx + radius * std::sin(Radians(angle_deg)),
          kPolarCentreY - radius * std::cos(Radians(angle_deg))};
}

void PolarGrid(std::string& svg, double cx, const char* title) {
  Text(svg, cx, kPolarCentreY - kPolarRadius - 52, title, 17, "middle", " font-weight=\"bold\"");
  for (int deg = 0; deg < kFullCircleDeg; deg += kAngleLabelStepDeg) {
    const auto [x, y] = Polar(cx, kPolarRadius, deg);
    Line(svg, cx, kPolarCentreY, x, y, "#d0d0d0", 0.8);
    const auto [lx, ly] = Polar(cx, kPolarRadius + kAngleLabelGap, deg);
    const std::string label = std::to_string(deg) + "\u00B0" + (deg == 0 ? " forward" : "");
    Text(svg, lx, ly + 4, label, 12, "middle", deg == 0 ? " font-weight=\"bold\"" : "");
  }
  for (const double ring : kRingsDb) {
    const double r = RadiusOf(ring);
    svg += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(kPolarCentreY) + "\" r=\"" + Num(r) +
           "\" fill=\"none\" stroke=\"" + (ring == 0 ? "#808080" : "#c0c0c0") +
           "\" stroke-width=\"" + (ring == 0 ? "1.2" : "0.8") + "\"/>\n";
  }
  // The boom, with an arrow on the forward direction.
  Line(svg, cx, kPolarCentreY + kPolarRadius, cx, kPolarCentreY - kPolarRadius, "#707070", 1.2,
       "6 4");
  // This is the base of the arrowhead, at y = 330 - 190 - 2 = 138; the point itself is
  // kArrowLength further up, at 122.
  const double tip = kPolarCentreY - kPolarRadius - 2;
  svg += "<polygon points=\"" + Num(cx) + "," + Num(tip - kArrowLength) + " " +
         Num(cx - kArrowHalfWidth) + "," + Num(tip) + " " + Num(cx + kArrowHalfWidth) + "," +
         Num(tip) + "\" fill=\"#404040\"/>\n";
}

// On each ring, just right of the boom's forward half: inside the main lobe
// of a beam, where no curve runs.
void RingLabels(std::string& svg, double cx) {
  for (const double ring : kRingsDb) {
    const std::string label = (ring == 0 ? std::string("0") : FixedText(ring, 0)) + " dB";
    // The white outline is painted under the letters, which keeps them readable over grid lines
    // and curves already drawn.
    Text(svg, cx + kRingLabelGap, kPolarCentreY - RadiusOf(ring) + kRingLabelBaseline, label, 11,
         "start", " fill=\"#404040\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"");
  }
}

void PolarPlot(std::string& svg, const DesignAnalysis& a, double cx, bool e_plane) {
  PolarGrid(svg, cx, e_plane ? "E plane" : "H plane");
  // The strongest level drawn is the plot's 0 dB.
  double reference = -HUGE_VAL;
  // One reference serves all the curves of the plane, so their relative strengths stay visible: a
  // point whose peak is 2 dB weaker than the best reaches only the -2 dB radius. The infinities
  // and NaNs are left out, as one +inf would push every other level to the centre.
  for (std::size_t n = 0; n < kPlottedPoints.size(); ++n) {
    const PointFigures& p = Plotted(a, static_cast<int>(n));
    if (!HasPattern(p)) continue;
    for (const float level : LevelsOf(p, e_plane)) {
      if (std::isfinite(level)) reference = std::max(reference, double{level});
    }
  }
  for (std::size_t n = 0; n < kPlottedPoints.size(); ++n) {
    const PointFigures& p = Plotted(a, static_cast<int>(n));
    if (!HasPattern(p)) continue;
    const std::vector<float>& levels = LevelsOf(p, e_plane);
    // One side of the boom from the front to the rear, then its mirror
    // image back to the front. A zero power (-inf dB) sits at the centre.
    std::string d;
    auto add = [&](int step, int side) {
      const double level = std::isnan(levels[step - 1]) ? kPolarFloorDb : levels[step - 1];
      // Each step stands for the middle of a one-degree slice, so step 1 is drawn at 0.5 degrees
      // and step 180 at 179.5. A side of -1 mirrors the angle across the boom.
      const auto [x, y] = Polar(cx, RadiusOf(level - reference), side * (step - 0.5));
      d += (d.empty() ? "M" : " L") + Num(x) + "," + Num(y);
    };
    for (int step = 1; step <= kAngleSteps; ++step) add(step, 1);
    // Running backwards continues from the rear, -179.5 after 179.5, so the outline does not cross
    // itself; the closing "Z" then joins -0.5 to 0.5 at the front.
    for (int step = kAngleSteps; step >= 1; --step) add(step, -1);
    Path(svg, d + " Z", kCurveStyles[n], 2.0);
  }
  // Comes after the curves so that the labels lie on top of them.
  RingLabels(svg, cx);
}

void PatternLegend(std::string& svg, const DesignAnalysis& a) {
  // Adding 1.0 makes the division floating-point and leaves a margin at both ends: 960 / 4 = 240,
  // so the samples start at x = 170, 410 and 650.
  const double spacing = kSvgWidth / (kPlottedPoints.size() + 1.0);
  for (std::size_t n = 0; n < kPlottedPoints.size(); ++n) {
    const PointFigures& p = Plotted(a, static_cast<int>(n));
    const double x = spacing * (n + 1) - 70;
    Line(svg, x, kLegendY - 4, x + kLegendSampleLength, kLegendY - 4, kCurveStyles[n].colour, 2.5,
         kCurveStyles[n].dash);
    const std::string label = "point " + std::to_string(p.PointNo) + ", " + MHz(p.Freq) +
                              (p.failed ? " (failed, not drawn)" : "");
    Text(svg, x + kLegendSampleLength + 8, kLegendY, label, 13, "start");
  }
}

// Tick positions: 1, 2 or 5 times a power of ten, about `target` of them.
struct Axis {
  double lo = 0;
  double hi = 1;
  double step = 1;
  int decimals = 0;
};

// With `pad` the ends move outwards to whole steps; without it they stay exactly as given and the
// caller has to find the first tick inside. For 0 to 13 padded, raw is 2.17 and the magnitude 1,
// so the step becomes 5 and the axis runs from 0 to 15.
Axis NiceAxis(double lo, double hi, bool pad) {
  // An empty range would make the step zero and later divide by zero in the chart's scaling. A
  // single value of 144 is widened by 1 percent each way, to 142.56 and 145.44; values near zero
  // get 0.5 instead.
  if (!(hi > lo)) {
    const double half = std::max(std::fabs(lo) * 0.01, 0.5);
    lo -= half;
    hi += half;
  }
  const double raw = (hi - lo) / kChartTickTarget;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  // The 10 is needed when raw exceeds five times the magnitude: a raw step of 0.058 has magnitude
  // 0.01 and ends at 0.1.
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * magnitude;
    if (step >= raw) break;
  }
  Axis axis;
  axis.step = step;
  axis.lo = pad ? std::floor(lo / step) * step : lo;
  axis.hi = pad ? std::ceil(hi / step) * step : hi;
  // The small addend guards against a logarithm landing just under a whole number, which would
  // print one decimal too many. A step of 0.5 gives 1 decimal, a step of 20 gives 0.
  axis.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return axis;
}

void BandChart(std::string& svg, const DesignAnalysis& a) {
  // The band edges and every point, so that a sweep running downwards or
  // ending a rounding step short of FreqHigh still spans the band.
  std::vector<double> freqs = {a.design.FreqLow, a.design.FreqHigh};
  std::vector<double> values;
  for (const PointFigures& p : a.points) {
    if (std::isfinite(p.Freq)) freqs.push_back(p.Freq);
    if (p.failed) continue;
    if (std::isfinite(p.GainDb)) values.push_back(p.GainDb);
    if (std::isfinite(p.FbDb)) values.push_back(p.FbDb);
  }
  const auto [fmin, fmax] = std::minmax_element(freqs.begin(), freqs.end());
  // With nothing to plot, 0 to 10 stands in so that the axes can still be drawn, and min_element
  // is not dereferenced on an empty vector.
  const auto [vmin, vmax] = values.empty() ? std::pair<double, double>(0, 10)
                                           : std::pair(*std::min_element(values.begin(), values.end()),
                                                       *std::max_element(values.begin(), values.end()));
  const Axis x = NiceAxis(*fmin, *fmax, false);
  // The lower end is at most 0, so positive gains are shown from a zero baseline; a negative F/B
  // still extends the axis downwards.
  const Axis y = NiceAxis(std::min(vmin, 0.0), vmax, true);
  auto px = [&](double f) { return kChartLeft + (f - x.lo) / (x.hi - x.lo) * (kChartRight - kChartLeft); };
  auto py = [&](double v) { return kChartBottom - (v - y.lo) / (y.hi - y.lo) * (kChartBottom - kChartTop); };

  Text(svg, (kChartLeft + kChartRight) / 2, kChartTop - 24, "Forward gain and F/B across the band",
       15, "middle", " font-weight=\"bold\"");
  // Repeated addition gathers rounding error, and the millionth of a step lets the top tick
  // through when the sum ends slightly above the axis end.
  for (double v = y.lo; v <= y.hi + y.step * 1e-6; v += y.step) {
    Line(svg, kChartLeft, py(v), kChartRight, py(v), "#e0e0e0", 0.8);
    Text(svg, kChartLeft - 8, py(v) + 4, FixedText(v, y.decimals), 12, "end");
  }
  // The frequency axis is not padded, so ticks start at the first multiple of the step within it.
  // The 1e-9 keeps a lower edge that is itself a multiple, should the division come out a hair
  // above the whole number.
  for (double f = std::ceil(x.lo / x.step - 1e-9) * x.step; f <= x.hi + x.step * 1e-6; f += x.step) {
    Line(svg, px(f), kChartBottom, px(f), kChartBottom + 5, "#404040", 1);
    Text(svg, px(f), kChartBottom + 20, FixedText(f, x.decimals), 12);
  }
  Line(svg, kChartLeft, kChartBottom, kChartRight, kChartBottom, "#404040", 1.2);
  Line(svg, kChartLeft, kChartTop, kChartLeft, kChartBottom, "#404040", 1.2);
  Text(svg, (kChartLeft + kChartRight) / 2, kChartBottom + 44, "Frequency (MHz)", 13);
  const double label_x = kChartLeft - 52;
  const double label_y = (kChartTop + kChartBottom) / 2;
  // The rotation centre is the text's own anchor, so the label turns to read upwards without
  // moving away from its place.
  svg += "<text x=\"" + Num(label_x) + "\" y=\"" + Num(label_y) +
         "\" font-size=\"13\" text-anchor=\"middle\" transform=\"rotate(-90 " + Num(label_x) + " " +
         Num(label_y) + ")\">dB</text>\n";

  // Gain and F/B; a failed point breaks the line.
  const std::array<CurveStyle, 2> styles = {kCurveStyles[0], kCurveStyles[2]};
  const std::array<const char*, 2> names = {"Forward gain (dBi)", "F/B (dB)"};
  for (int series = 0; series < 2; ++series) {
    std::string d;
    bool pen_down = false;
    for (const PointFigures& p : a.points) {
      const double v = series == 0 ? p.GainDb : p.FbDb;
      if (p.failed || !std::isfinite(v) || !std::isfinite(p.Freq)) {
        pen_down = false;
        continue;
      }
      // Lifting the pen starts a new subpath with "M" inside the same path element. A lone good
      // point between two failed ones therefore has no line, and the circle below is what makes it
      // visible.
      d += (pen_down ? " L" : (d.empty() ? "M" : " M")) + Num(px(p.Freq)) + "," + Num(py(v));
      pen_down = true;
      svg += "<circle cx=\"" + Num(px(p.Freq)) + "\" cy=\"" + Num(py(v)) + "\" r=\"2.5\" fill=\"" +
             styles[series].colour + "\"/>\n";
    }
    if (!d.empty()) Path(svg, d, styles[series], 2.0);
    const double lx = kChartRight - 330 + series * 180;
    Line(svg, lx, kChartTop - 8, lx + kLegendSampleLength, kChartTop - 8, styles[series].colour, 2.5,
         styles[series].dash);
    Text(svg, lx + kLegendSampleLength + 6, kChartTop - 4, names[series], 12, "start");
  }
  if (values.empty()) {
    Text(svg, (kChartLeft + kChartRight) / 2, label_y, "no sweep point was computed", 14);
  }
}

}  // namespace

std::string SvgPlot(const DesignAnalysis& a) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kSvgWidth) +
      "\" height=\"" + std::to_string(kSvgHeight) + "\" viewBox=\"0 0 " +
      std::to_string(kSvgWidth) + " " + std::to_string(kSvgHeight) +
      "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const YagiDesign& d = a.design;
  Text(svg, kSvgWidth / 2.0, 34, LabelOf(d), 20, "middle", " font-weight=\"bold\"");
  Text(svg, kSvgWidth / 2.0, 58,
       std::to_string(d.Numel) + " elements, " + MHz(d.FreqLow) + " to " + MHz(d.FreqHigh) +
           ", " + FixedText(a.BoomFt, 1) + " ft boom; levels in dB relative to the strongest "
           "direction",
       13);
  PolarPlot(svg, a, kPolarCentreX[0], true);
  PolarPlot(svg, a, kPolarCentreX[1], false);
  PatternLegend(svg, a);
  BandChart(svg, a);
  return svg + "</svg>\n";
}

}  // namespace qyx
