// Where things land on the rendered plots: known impedances on the Smith
// chart, and one moving across the band traced point by point from its dot
// to its square, lobes at known angles on the polar plots, a known gain curve
// against the chart's own axis labels; and every line of text inked inside
// the box the layout measured for it, so that text the layout
// under-measures cannot hide behind its own bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/rendered_picture.h"
#include "design/coax_cables.h"
#include "plot/svg_plot.h"

namespace qyx::testing {
namespace {

// Pixels: the markers and curves are a few pixels wide, so a drawn point is
// found within this distance of where it belongs.
constexpr double kPlaceTolerance = 3.0;
// Degrees: a lobe's tip is a few pixels wide at 165 pixels out.
constexpr double kAngleTolerance = 3.0;

struct Spot {
  double x = 0;
  double y = 0;
};

// The pixels of colour `c` inside `region`.
std::vector<Spot> PixelsOf(const Picture& p, Rgb c, const Box& region) {
  std::vector<Spot> spots;
  const auto x0 = static_cast<unsigned>(std::max(0.0, std::floor(region.x0)));
  const auto y0 = static_cast<unsigned>(std::max(0.0, std::floor(region.y0)));
  const auto x1 = std::min(p.width, static_cast<unsigned>(std::max(0.0, std::ceil(region.x1))));
  const auto y1 = std::min(p.height, static_cast<unsigned>(std::max(0.0, std::ceil(region.y1))));
  for (unsigned y = y0; y < y1; ++y) {
    for (unsigned x = x0; x < x1; ++x) {
      if (Near(p, (static_cast<std::size_t>(y) * p.width + x) * 3, c)) {
        spots.push_back({x + 0.5, y + 0.5});
      }
    }
  }
  return spots;
}

Spot Centroid(const std::vector<Spot>& spots) {
  Spot c;
  for (const Spot& s : spots) c.x += s.x, c.y += s.y;
  const double n = static_cast<double>(std::max<std::size_t>(spots.size(), 1));
  return {c.x / n, c.y / n};
}

// The layout's box of the first text `text` after the text `after` (the
// first of all when `after` is empty).
Box BoxOf(const SvgDrawing& d, const std::string& text, const std::string& after = "") {
  bool past = after.empty();
  for (const PlacedText& t : d.texts) {
    if (past && t.text == text) return t.box;
    past = past || t.text == after;
  }
  ADD_FAILURE() << "no text \"" << text << "\" after \"" << after << "\"";
  return Box{};
}

double MiddleX(const Box& b) { return (b.x0 + b.x1) / 2; }
double MiddleY(const Box& b) { return (b.y0 + b.y1) / 2; }

// A design's analysis with figures set by hand: a band of 14.0 to 14.5 MHz,
// every point at feed impedance `z` with gain `gain(point)`, and patterns
// of 0 dB at `lobe_e` and `lobe_h` degrees (on both sides of the boom) and
// -100 dB elsewhere; a negative angle: 0 dB in every direction.
DesignAnalysis ByHand(Complex z, double lobe_e, double lobe_h, double (*gain)(int point)) {
  AnalysisOptions options;
  options.keep_levels = true;
  DesignAnalysis a = AnalyseDesign((SourceDir() / "examples" / "3el-20m.yag").string(), options);
  EXPECT_TRUE(a.ok()) << a.error;
  a.design.FreqLow = 14.0f;
  a.design.FreqHigh = 14.5f;
  auto pattern = [](double lobe) {
    std::vector<float> levels(kAngleSteps, lobe < 0 ? 0.0f : -100.0f);
    // Step k is the direction (k - 0.5) degrees off the front.
    if (lobe >= 0) {
      const int step = static_cast<int>(std::lround(lobe));
      levels[step - 1] = levels[step] = 0.0f;  // (lobe - 0.5) and (lobe + 0.5) degrees
    }
    return levels;
  };
  for (int k = 1; k <= kSweepPoints; ++k) {
    PointFigures& p = a.points[k - 1];
    p = PointFigures{};
    p.PointNo = k;
    p.Freq = 14.0f + 0.5f * static_cast<float>(k - 1) / (kSweepPoints - 1);
    p.GainDb = static_cast<float>(gain(k));
    p.FbDb = 20;
    p.FrDb = 20.0f;
    p.BeamwidthE = 60.0f;
    p.BeamwidthH = 90.0f;
    p.Zfeed = z;
    p.Zline = z;  // no match: the line sees the feed
    p.Swr = 1.5f;
    p.LevelE = pattern(lobe_e);
    p.LevelH = pattern(lobe_h);
  }
  return a;
}

double Flat(int) { return 6.0; }
// 5 dBi at the band's low edge rising evenly to 7 dBi at its high edge.
double Rising(int point) { return 5.0 + 2.0 * (point - 1) / (kSweepPoints - 1); }

using PlotPositions = InTempDir;

// Five designs, each with one feed impedance across the band, normalised
// to 50 ohms: z = 1 sits at the centre, z = +j1 at the top of the rim (the
// inductive half is the upper one), -j1 at the bottom, z = 3 at G = 0.5 on
// the right, z = 1 + j1 at G = (1 + 2j) / 5.
TEST_F(PlotPositions, KnownImpedancesSitWhereTheirReflectionCoefficientPutsThem) {
  const std::vector<Complex> impedances = {{50, 0}, {0, 50}, {0, -50}, {150, 0}, {50, 50}};
  std::vector<DesignAnalysis> analyses;
  for (const Complex& z : impedances) analyses.push_back(ByHand(z, -1, -1, Flat));
  std::vector<PlottedDesign> designs;
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    designs.push_back({&analyses[i], std::string(1, static_cast<char>('a' + i))});
  }
  const SvgDrawing drawing = DrawPlots(designs, PlotOptions{});
  ASSERT_TRUE(Render(drawing.svg, "smith.png")) << FileBytes("renderer.txt");
  const Picture picture = ReadPng("smith.png");
  ASSERT_EQ(drawing.colours.size(), impedances.size());
  // The chart: the left half of the page below its section's title.
  const Box title = BoxOf(drawing, "Feed impedance on the Smith chart, normalised to 50 ohms");
  const Box chart{0, title.y1, drawing.width / 2.0, static_cast<double>(drawing.height)};
  std::vector<Spot> at;
  for (const std::string& colour : drawing.colours) {
    const std::vector<Spot> spots = PixelsOf(picture, ColourOf(colour), chart);
    ASSERT_FALSE(spots.empty()) << colour;
    at.push_back(Centroid(spots));
  }
  const Spot centre = at[0];
  const double radius = (at[2].y - at[1].y) / 2;
  EXPECT_GT(radius, 100.0);  // the chart is drawn at its full size
  EXPECT_NEAR(at[1].x, centre.x, kPlaceTolerance);
  EXPECT_NEAR(at[1].y, centre.y - radius, kPlaceTolerance);  // +j above
  EXPECT_NEAR(at[2].x, centre.x, kPlaceTolerance);
  EXPECT_NEAR(at[2].y, centre.y + radius, kPlaceTolerance);
  EXPECT_NEAR(at[3].x, centre.x + 0.5 * radius, kPlaceTolerance);
  EXPECT_NEAR(at[3].y, centre.y, kPlaceTolerance);
  EXPECT_NEAR(at[4].x, centre.x + 0.2 * radius, kPlaceTolerance);
  EXPECT_NEAR(at[4].y, centre.y - 0.4 * radius, kPlaceTolerance);
}

// How much of colour `c` the pixel at (x, y) carries over the white page,
// 0 to 1, from the channel where the colour lies farthest from white; 0
// where the other channels do not fit that share (a pixel of another
// colour, or this one blended with another).
double InkOf(const Picture& p, unsigned x, unsigned y, Rgb c) {
  if (x >= p.width || y >= p.height) return 0;
  const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
  const int want[3] = {c.r, c.g, c.b};
  int deepest = 0;
  for (int ch = 1; ch < 3; ++ch) deepest = want[ch] < want[deepest] ? ch : deepest;
  const double share = std::clamp((255.0 - p.rgb[at + deepest]) / (255.0 - want[deepest]), 0.0, 1.0);
  for (int ch = 0; ch < 3; ++ch) {
    if (std::fabs(255.0 - share * (255.0 - want[ch]) - p.rgb[at + ch]) > kColourTolerance) return 0;
  }
  return share;
}

// The ink of colour `c` whose pixel centres lie within `radius` of `s`:
// the area, in pixels, that colour covers there.
double InkAround(const Picture& p, const Spot& s, double radius, Rgb c) {
  double area = 0;
  for (long y = std::lround(s.y - radius) - 1; y <= std::lround(s.y + radius) + 1; ++y) {
    for (long x = std::lround(s.x - radius) - 1; x <= std::lround(s.x + radius) + 1; ++x) {
      if (x < 0 || y < 0 || std::hypot(x + 0.5 - s.x, y + 0.5 - s.y) > radius) continue;
      area += InkOf(p, static_cast<unsigned>(x), static_cast<unsigned>(y), c);
    }
  }
  return area;
}

// The distance of `s` from the path through `points`.
double DistanceFromPath(const Spot& s, const std::vector<Spot>& points) {
  double nearest = HUGE_VAL;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Spot& a = points[i];
    const Spot& b = points[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((s.x - a.x) * dx + (s.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(s.x - a.x - t * dx, s.y - a.y - t * dy));
  }
  return nearest;
}

// A feed impedance that moves across the band, all of it inductive: z =
// (0.6 + 0.8 t) + j (0.4 + 1.8 t) normalised to 50 ohms, t running from 0 at
// the first point to 1 at the last. Its trace must follow G = (z - 1) / (z +
// 1) point by point in the upper half, and its ends must land where those
// points put them: the dot at z = 0.6 + j0.4, G = (-0.48 + 0.8j) / 2.72 =
// -0.1765 + 0.2941j, the square at z = 1.4 + j2.2, G = (5.8 + 4.4j) / 10.6 =
// 0.5472 + 0.4151j. Two designs at +j50 and -j50 mark the top and bottom of
// the rim, whose midpoint is the centre.
TEST_F(PlotPositions, AMovingImpedanceIsTracedPointByPointWithTheDotFirstAndTheSquareLast) {
  DesignAnalysis moving = ByHand({50, 0}, -1, -1, Flat);
  std::vector<Complex> gamma;
  for (int k = 1; k <= kSweepPoints; ++k) {
    const double t = (k - 1) / double{kSweepPoints - 1};
    const double r = 0.6 + 0.8 * t, x = 0.4 + 1.8 * t;
    PointFigures& p = moving.points[k - 1];
    p.Zfeed = p.Zline = Complex{static_cast<float>(50 * r), static_cast<float>(50 * x)};
    // (z - 1) / (z + 1) = ((r - 1) + jx) ((r + 1) - jx) / ((r + 1)^2 + x^2)
    const double d = (r + 1) * (r + 1) + x * x;
    gamma.push_back({static_cast<float>((r * r - 1 + x * x) / d), static_cast<float>(2 * x / d)});
  }
  EXPECT_NEAR(gamma.front().re, -0.48 / 2.72, 1e-6);
  EXPECT_NEAR(gamma.front().im, 0.8 / 2.72, 1e-6);
  EXPECT_NEAR(gamma.back().re, 5.8 / 10.6, 1e-6);
  EXPECT_NEAR(gamma.back().im, 4.4 / 10.6, 1e-6);
  const DesignAnalysis top = ByHand({0, 50}, -1, -1, Flat);
  const DesignAnalysis bottom = ByHand({0, -50}, -1, -1, Flat);
  const std::vector<PlottedDesign> designs = {{&moving, "moving"}, {&top, "top"}, {&bottom, "bottom"}};
  const SvgDrawing drawing = DrawPlots(designs, PlotOptions{});
  ASSERT_TRUE(Render(drawing.svg, "smith.png")) << FileBytes("renderer.txt");
  const Picture picture = ReadPng("smith.png");
  ASSERT_EQ(drawing.colours.size(), 3u);
  const Box title = BoxOf(drawing, "Feed impedance on the Smith chart, normalised to 50 ohms");
  const Box chart{0, title.y1, drawing.width / 2.0, static_cast<double>(drawing.height)};
  const Spot up = Centroid(PixelsOf(picture, ColourOf(drawing.colours[1]), chart));
  const Spot down = Centroid(PixelsOf(picture, ColourOf(drawing.colours[2]), chart));
  const Spot centre{(up.x + down.x) / 2, (up.y + down.y) / 2};
  const double radius = (down.y - up.y) / 2;
  ASSERT_GT(radius, 100.0);
  std::vector<Spot> path;
  for (const Complex& g : gamma) path.push_back({centre.x + radius * g.re, centre.y - radius * g.im});

  // Every pixel of the trace lies on the path, within a marker's reach
  // (half the square's diagonal, 5 pixels); and the path is drawn near
  // every point.
  const Rgb colour = ColourOf(drawing.colours[0]);
  const std::vector<Spot> trace = PixelsOf(picture, colour, chart);
  ASSERT_FALSE(trace.empty());
  int astray = 0;
  for (const Spot& s : trace) {
    const double off = DistanceFromPath(s, path);
    if (off > 5 + 1) {
      if (++astray <= 5) ADD_FAILURE() << "trace pixel " << s.x << "," << s.y << " lies " << off
                                       << " pixels off the path";
    }
  }
  EXPECT_EQ(astray, 0) << "of " << trace.size();
  for (std::size_t k = 0; k < path.size(); ++k) {
    EXPECT_GT(InkAround(picture, path[k], 2, colour), 0.5) << "point " << k + 1;
  }

  // The ends: a dot of radius 3.5 covers 38.5 pixels, a square of side 7
  // covers 49; within 4.6 pixels of its point the curve leaving it adds 2
  // more to the dot and hardly any to the square.
  constexpr double kDotOrSquare = 45;
  const double first = InkAround(picture, path.front(), 4.6, colour);
  const double last = InkAround(picture, path.back(), 4.6, colour);
  EXPECT_LT(first, kDotOrSquare) << "the first point's marker is no dot";
  EXPECT_GT(last, kDotOrSquare) << "the last point's marker is no square";
  for (const auto& [end, name] : {std::pair{path.front(), "first"}, std::pair{path.back(), "last"}}) {
    std::vector<Spot> near;
    for (const Spot& s : trace) {
      if (std::hypot(s.x - end.x, s.y - end.y) <= 6) near.push_back(s);
    }
    const Spot at = Centroid(near);
    EXPECT_NEAR(at.x, end.x, kPlaceTolerance) << name;
    EXPECT_NEAR(at.y, end.y, kPlaceTolerance) << name;
  }
}

// The angle of a spot seen from `centre`, clockwise from straight up (the
// forward direction), -180 to 180 degrees.
double AngleFrom(const Spot& centre, const Spot& s) {
  return std::atan2(s.x - centre.x, centre.y - s.y) * 180 / std::numbers::pi;
}

// Three designs overlaid: lobes at 30 degrees (E plane) and 60 (H plane),
// at 120 and 150, and a pattern of 0 dB all round that draws the outer
// ring, whose centre and radius are the plot's. Each lobe's tip must lie on
// that ring at its angle off the forward direction (straight up) on both
// sides; and the first design's gain, rising from 5 dBi at 14.0 MHz to
// 7 dBi at 14.5 MHz, must run from the point of those axis labels to the
// point of those.
TEST_F(PlotPositions, LobesAndTheGainCurveLandAtTheirAnglesAndOnTheirAxes) {
  const DesignAnalysis forward = ByHand({50, 0}, 30, 60, Rising);
  const DesignAnalysis rear = ByHand({50, 0}, 120, 150, Flat);
  const DesignAnalysis round = ByHand({50, 0}, -1, -1, Flat);
  const std::vector<PlottedDesign> designs = {{&forward, "forward"}, {&rear, "rear"}, {&round, "round"}};
  const SvgDrawing drawing = DrawPlots(designs, PlotOptions{});
  ASSERT_TRUE(Render(drawing.svg, "polar.png")) << FileBytes("renderer.txt");
  const Picture picture = ReadPng("polar.png");
  ASSERT_EQ(drawing.colours.size(), 3u);

  struct Plane {
    const char* title;
    double left;
    double forward_lobe;
    double rear_lobe;
  };
  const double half = drawing.width / 2.0;
  for (const Plane& plane : {Plane{"E plane", 0, 30, 120}, Plane{"H plane", half, 60, 150}}) {
    SCOPED_TRACE(plane.title);
    // From below the plane's title to above its first figures line.
    const Box title = BoxOf(drawing, plane.title);
    Box figures = title;
    for (const PlacedText& t : drawing.texts) {
      if (t.box.y0 > title.y1 && t.box.x0 >= plane.left && t.box.x1 <= plane.left + half &&
          t.text.rfind("forward, ", 0) == 0) {
        figures = t.box;
        break;
      }
    }
    ASSERT_GT(figures.y0, title.y1);
    const Box region{plane.left, title.y1, plane.left + half, figures.y0};
    const std::vector<Spot> ring = PixelsOf(picture, ColourOf(drawing.colours[2]), region);
    ASSERT_FALSE(ring.empty());
    const Spot centre = Centroid(ring);
    double radius = 0;
    for (const Spot& s : ring) radius += std::hypot(s.x - centre.x, s.y - centre.y);
    radius /= static_cast<double>(ring.size());
    EXPECT_GT(radius, 100.0);
    for (const auto& [colour, lobe] : {std::pair{drawing.colours[0], plane.forward_lobe},
                                       std::pair{drawing.colours[1], plane.rear_lobe}}) {
      SCOPED_TRACE(lobe);
      int left = 0;
      int right = 0;
      double farthest = 0;
      for (const Spot& s : PixelsOf(picture, ColourOf(colour), region)) {
        const double r = std::hypot(s.x - centre.x, s.y - centre.y);
        farthest = std::max(farthest, r);
        if (r < 0.8 * radius) continue;
        const double angle = AngleFrom(centre, s);
        EXPECT_NEAR(std::fabs(angle), lobe, kAngleTolerance) << s.x << "," << s.y;
        (angle < 0 ? left : right) += 1;
      }
      EXPECT_GT(left, 0);
      EXPECT_GT(right, 0);
      // 0 dB on the outer ring; the sharp join at a lobe's tip reaches out
      // by up to four half stroke widths beyond it.
      EXPECT_GT(farthest, radius - kPlaceTolerance);
      EXPECT_LT(farthest, radius + 2 * kPlaceTolerance);
    }
  }

  // The gain chart: its title, then its tick labels.
  const std::string gain_title = "Forward gain (dBi)";
  const Box chart_title = BoxOf(drawing, gain_title);
  const Box axis_title = BoxOf(drawing, "Frequency (MHz)", gain_title);
  const Box chart{0, chart_title.y1, half, axis_title.y0};
  const std::vector<Spot> curve = PixelsOf(picture, ColourOf(drawing.colours[0]), chart);
  ASSERT_FALSE(curve.empty());
  double low = HUGE_VAL;
  double high = -HUGE_VAL;
  for (const Spot& s : curve) low = std::min(low, s.x), high = std::max(high, s.x);
  // The curve's two ends: its pixels within a marker's width of either edge.
  std::vector<Spot> low_end;
  std::vector<Spot> high_end;
  for (const Spot& s : curve) {
    if (s.x <= low + 2 * kPlaceTolerance) low_end.push_back(s);
    if (s.x >= high - 2 * kPlaceTolerance) high_end.push_back(s);
  }
  const Spot start = Centroid(low_end);
  const Spot end = Centroid(high_end);
  EXPECT_NEAR(start.x, MiddleX(BoxOf(drawing, "14.0", gain_title)), kPlaceTolerance);
  EXPECT_NEAR(end.x, MiddleX(BoxOf(drawing, "14.5", gain_title)), kPlaceTolerance);
  EXPECT_NEAR(start.y, MiddleY(BoxOf(drawing, "5.0", gain_title)), kPlaceTolerance);
  EXPECT_NEAR(end.y, MiddleY(BoxOf(drawing, "7.0", gain_title)), kPlaceTolerance);
  // Frequency grows to the right and gain upwards.
  EXPECT_GT(end.x, start.x + 100);
  EXPECT_LT(end.y, start.y - 20);
}

// The lines of text are set apart into pictures of their own, no two
// within this many pixels of each other, so that all the ink near a box is
// its own text's.
constexpr double kTextsApart = 16;
// A pixel this much darker than the page, in any channel, is ink; the
// faintest fringe of antialiasing is not.
constexpr int kInkDepth = 96;

// Renders every <text> element of `drawing` without the rest and checks
// that each is inked inside the box the layout measured for it, and inked
// at all there.
void ExpectTextInkedInsideItsBox(const SvgDrawing& drawing, const std::string& name) {
  std::vector<std::string> head;
  std::vector<std::string> texts;
  std::istringstream lines(drawing.svg);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("<text ", 0) == 0) texts.push_back(line);
    else if (texts.empty() && head.size() < 3) head.push_back(line);  // declaration, <svg>, the page
  }
  ASSERT_EQ(texts.size(), drawing.texts.size());
  ASSERT_EQ(head.size(), 3u);
  ASSERT_EQ(head[2].rfind("<rect ", 0), 0u) << head[2];
  // Groups of texts far enough apart.
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Box wide = drawing.texts[i].box.Grown(kTextsApart);
    auto fits = [&](const std::vector<std::size_t>& g) {
      return std::none_of(g.begin(), g.end(),
                          [&](std::size_t j) { return wide.Overlaps(drawing.texts[j].box); });
    };
    auto group = std::find_if(groups.begin(), groups.end(), fits);
    if (group == groups.end()) group = groups.insert(groups.end(), std::vector<std::size_t>{});
    group->push_back(i);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::string svg = head[0] + "\n" + head[1] + "\n" + head[2] + "\n";
    for (const std::size_t i : groups[g]) svg += texts[i] + "\n";
    svg += "</svg>\n";
    const std::string png = name + "-" + std::to_string(g) + ".png";
    ASSERT_TRUE(Render(svg, png)) << FileBytes("renderer.txt");
    const Picture p = ReadPng(png);
    ASSERT_EQ(p.width, static_cast<unsigned>(drawing.width));
    for (const std::size_t i : groups[g]) {
      const Box& box = drawing.texts[i].box;
      const Box near = box.Grown(kTextsApart);
      Box ink{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      const long x0 = std::max(0L, std::lround(std::floor(near.x0)));
      const long y0 = std::max(0L, std::lround(std::floor(near.y0)));
      const long x1 = std::min(static_cast<long>(p.width), std::lround(std::ceil(near.x1)));
      const long y1 = std::min(static_cast<long>(p.height), std::lround(std::ceil(near.y1)));
      for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
          const std::size_t at = (static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 3;
          const int darkest = std::min({p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]});
          if (255 - darkest < kInkDepth) continue;
          ink = {std::min(ink.x0, double(x)), std::min(ink.y0, double(y)), std::max(ink.x1, x + 1.0),
                 std::max(ink.y1, y + 1.0)};
        }
      }
      const std::string& text = drawing.texts[i].text;
      if (text.find_first_not_of(' ') == std::string::npos) continue;  // nothing to ink
      ASSERT_LE(ink.x0, ink.x1) << '"' << text << "\" is not inked at its box";
      EXPECT_TRUE(ink.x0 >= box.x0 && ink.x1 <= box.x1 && ink.y0 >= box.y0 && ink.y1 <= box.y1)
          << '"' << text << "\" inked over " << ink.x0 << "," << ink.y0 << " to " << ink.x1 << ","
          << ink.y1 << ", its box " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1;
    }
  }
}

// The pictures with the most text: one design, a crowded overlay with
// paths cut to fit, and labels beyond ASCII.
TEST_F(PlotPositions, EveryTextIsInkedInsideTheBoxTheLayoutGaveIt) {
  AnalysisOptions options;
  options.keep_levels = true;
  auto example = [&](const char* name) {
    return AnalyseDesign((SourceDir() / "examples" / name).string(), options);
  };
  DesignAnalysis one = example("5el-20m.yag");
  ASSERT_TRUE(one.ok()) << one.error;
  const std::string label = "\u00C6r\u00F8 \u0416 \u2264 WMW@%& mmm jjj ggg (5 el)";
  std::fill(one.design.Label.begin(), one.design.Label.end(), ' ');
  std::copy(label.begin(), label.end(), one.design.Label.begin());
  const PlottedDesign single{&one, "one"};
  ExpectTextInkedInsideItsBox(DrawPlots(std::span(&single, 1), PlotOptions{}), "one");

  std::vector<DesignAnalysis> analyses;
  for (const char* name : {"3el-20m.yag", "6el-10m.yag", "12el-2m.yag", "20el-70cm-single.toml"}) {
    analyses.push_back(example(name));
    ASSERT_TRUE(analyses.back().ok()) << analyses.back().error;
  }
  std::string folders;
  for (int i = 0; i < 20; ++i) folders += "/WWW-folder-" + std::to_string(i);
  std::vector<std::string> names;
  for (const DesignAnalysis& a : analyses) names.push_back(folders + "/" + a.path.substr(a.path.rfind('/') + 1));
  std::vector<PlottedDesign> designs;
  for (std::size_t i = 0; i < analyses.size(); ++i) designs.push_back({&analyses[i], names[i]});
  ExpectTextInkedInsideItsBox(DrawPlots(designs, PlotOptions{}), "overlay");
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

// A line to the shack draws the shack's SWR beside the feed's, in the
// design's colour: with the feed at SWR 2 all across the band and the shack
// at 1.4, the SWR chart's curve pixels lie on its "2.0" and "1.4" tick
// heights and nowhere else, and the legend names the line.
TEST_F(PlotPositions, TheShacksSwrIsDrawnBesideTheFeeds) {
  DesignAnalysis a = ByHand({100, 0}, 30, 60, Flat);
  Feedline line;
  line.cable = CoaxCableNamed("RG-213");
  line.length = static_cast<float>(30 / 0.0254);
  line.unit = LengthUnitNamed("m");
  a.feedline = line;
  for (PointFigures& p : a.points) {
    p.Swr = 2.0f;
    LineFigures figures;
    figures.shack_swr = 1.4f;
    p.line = figures;
  }
  const std::vector<PlottedDesign> designs = {{&a, "lined"}};
  const SvgDrawing drawing = DrawPlots(designs, PlotOptions{});
  ASSERT_TRUE(Render(drawing.svg, "shack.png")) << FileBytes("renderer.txt");
  const Picture picture = ReadPng("shack.png");
  const std::string title = "SWR on 50 ohms";
  const Box legend = BoxOf(drawing, "at the shack, 30 m of RG-213", title);
  const Box axis_title = BoxOf(drawing, "Frequency (MHz)", title);
  const Box chart{0, legend.y1 + 2, drawing.width / 2.0, axis_title.y0};
  const double at_2 = MiddleY(BoxOf(drawing, "2.0", title));
  const double at_14 = MiddleY(BoxOf(drawing, "1.4", title));
  int on_2 = 0;
  int on_14 = 0;
  for (const Spot& s : PixelsOf(picture, ColourOf(drawing.colours[0]), chart)) {
    if (std::fabs(s.y - at_2) <= kPlaceTolerance) ++on_2;
    else if (std::fabs(s.y - at_14) <= kPlaceTolerance) ++on_14;
    else ADD_FAILURE() << "a curve pixel at " << s.x << "," << s.y << " is on neither SWR";
  }
  EXPECT_GT(on_2, 100);
  EXPECT_GT(on_14, 100);
}

}  // namespace
}  // namespace qyx::testing
