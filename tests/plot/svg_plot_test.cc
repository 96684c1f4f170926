// The plots rendered by a real SVG renderer (rsvg-convert) and the picture
// read back with libpng, checked as a person would look at it: the size it
// declares, each curve's colour on the curve itself, no two labels on top
// of each other and no label under a curve (from the layout's own boxes).
#include "plot/svg_plot.h"

#include "construction/cut_sheet.h"
#include "plot/cut_sheet_svg.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "../support/rendered_picture.h"

namespace qyx::testing {
namespace {

// Text, grid and curves cover well over this share of the page.
constexpr double kLeastInkShare = 0.03;
// Dashes leave gaps: a disc of this radius around any point of a dashed
// curve holds some of its ink.
constexpr int kCurveSearchRadius = 3;
// Traces on top of one another hide parts of those beneath; each must still
// show on this share of its length.
constexpr double kLeastVisibleShare = 0.2;

int CountNear(const Picture& p, Rgb c) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) n += Near(p, i, c);
  return n;
}

bool ColourAround(const Picture& p, double x, double y, Rgb c) {
  for (int dy = -kCurveSearchRadius; dy <= kCurveSearchRadius; ++dy) {
    for (int dx = -kCurveSearchRadius; dx <= kCurveSearchRadius; ++dx) {
      const long px = std::lround(x) + dx;
      const long py = std::lround(y) + dy;
      if (px < 0 || py < 0 || px >= static_cast<long>(p.width) || py >= static_cast<long>(p.height)) continue;
      if (Near(p, (static_cast<std::size_t>(py) * p.width + static_cast<std::size_t>(px)) * 3, c)) return true;
    }
  }
  return false;
}

DesignAnalysis Example(const char* name) {
  AnalysisOptions options;
  options.keep_levels = true;
  return AnalyseDesign((SourceDir() / "examples" / name).string(), options);
}

// Checks a drawing as it is seen: rendered at its size, every trace's colour
// along its own curve, labels apart and clear of every curve.
void ExpectLegible(const SvgDrawing& drawing, const std::string& png) {
  ASSERT_TRUE(Render(drawing.svg, png)) << FileBytes("renderer.txt");
  const Picture p = ReadPng(png);
  EXPECT_EQ(p.width, static_cast<unsigned>(drawing.width));
  EXPECT_EQ(p.height, static_cast<unsigned>(drawing.height));
  const int pixels = static_cast<int>(p.width * p.height);
  ASSERT_GT(pixels, 0);
  EXPECT_GT(pixels - CountNear(p, {255, 255, 255}), kLeastInkShare * pixels);
  for (const std::string& colour : drawing.colours) {
    int segments = 0;
    int seen = 0;
    for (const CurveSegment& s : drawing.curves) {
      if (s.colour != colour) continue;
      ++segments;
      seen += ColourAround(p, (s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2, ColourOf(colour));
    }
    EXPECT_GT(segments, 0) << colour;
    EXPECT_GE(seen, kLeastVisibleShare * segments) << colour << " on its curve";
  }
  const Box page{0, 0, static_cast<double>(drawing.width), static_cast<double>(drawing.height)};
  for (std::size_t i = 0; i < drawing.texts.size(); ++i) {
    const Box& box = drawing.texts[i].box;
    EXPECT_TRUE(box.x0 >= page.x0 && box.x1 <= page.x1 && box.y0 >= page.y0 && box.y1 <= page.y1)
        << '"' << drawing.texts[i].text << "\" leaves the page";
    for (std::size_t j = i + 1; j < drawing.texts.size(); ++j) {
      EXPECT_FALSE(drawing.texts[i].box.Overlaps(drawing.texts[j].box))
          << '"' << drawing.texts[i].text << "\" and \"" << drawing.texts[j].text << '"';
    }
    for (const CurveSegment& s : drawing.curves) {
      if (SegmentMeetsBox(s.a, s.b, drawing.texts[i].box)) {
        ADD_FAILURE() << '"' << drawing.texts[i].text << "\" under a curve";
        break;
      }
    }
  }
}

SvgDrawing DrawOne(const DesignAnalysis& a, PolarScale scale = PolarScale::kLinear) {
  const PlottedDesign design{&a, "one"};
  PlotOptions options;
  options.scale = scale;
  return DrawPlots(std::span(&design, 1), options);
}

using SvgPlotTest = InTempDir;

PointFigures FailedPoint(int number, float freq) {
  PointFigures p;
  p.PointNo = number;
  p.Freq = freq;
  p.failed = true;
  return p;
}

TEST_F(SvgPlotTest, EveryExampleOnEitherScaleIsLegible) {
  // 35 elements with three traces is the crowded case.
  for (const char* name : {"3el-20m.yag", "5el-20m.yag", "6el-10m.yag", "12el-2m.yag", "35el-2m.yag",
                           "20el-70cm-single.toml"}) {
    for (const PolarScale scale : {PolarScale::kLinear, PolarScale::kArrl}) {
      SCOPED_TRACE(std::string(name) + " " + PolarScaleName(scale));
      const DesignAnalysis a = Example(name);
      ASSERT_TRUE(a.ok()) << a.error;
      const SvgDrawing drawing = DrawOne(a, scale);
      EXPECT_EQ(drawing.colours, (std::vector<std::string>{"#1f5fbf", "#2a9d3a", "#c8322a"}));
      ExpectLegible(drawing, "plot.png");
    }
  }
}

// Over ground the picture adds the elevation and azimuth plots, as
// legible as the rest: a low and a high beam, a stack, on either scale.
TEST_F(SvgPlotTest, OverGroundTheElevationAndAzimuthPlotsAreLegible) {
  struct Case {
    const char* name;
    const char* ground;
    const char* height;
    int stack;
  };
  for (const Case& c : {Case{"5el-20m.yag", "perfect", "20m", 1}, Case{"3el-20m.yag", "average", "8m", 1},
                        Case{"12el-2m.yag", "poor", "6m", 2}, Case{"35el-2m.yag", "sea", "30m", 1}}) {
    for (const PolarScale scale : {PolarScale::kLinear, PolarScale::kArrl}) {
      SCOPED_TRACE(std::string(c.name) + " over " + c.ground + " " + PolarScaleName(scale));
      AnalysisOptions options;
      options.keep_levels = true;
      options.surroundings.ground = c.ground;
      options.surroundings.height = c.height;
      if (c.stack > 1) {
        options.surroundings.stack_count = c.stack;
        options.surroundings.stack_spacing = "2.5m";
      }
      const DesignAnalysis a =
          AnalyseDesign((SourceDir() / "examples" / c.name).string(), options);
      ASSERT_TRUE(a.ok()) << a.error;
      const SvgDrawing drawing = DrawOne(a, scale);
      ExpectLegible(drawing, "ground.png");
      bool elevation = false, azimuth = false, takeoff = false;
      for (const PlacedText& t : drawing.texts) {
        elevation = elevation || t.text == "Elevation over ground, in the plane of the boom";
        azimuth = azimuth || t.text == "Azimuth at the take-off angle";
        takeoff = takeoff || t.text.starts_with("take-off ");
      }
      EXPECT_TRUE(elevation && azimuth && takeoff);
    }
  }
}

TEST_F(SvgPlotTest, OverlayDrawsEachDesignInItsColourNamedInTheLegend) {
  const DesignAnalysis a = Example("5el-20m.yag");
  const DesignAnalysis b = Example("3el-20m.yag");
  const DesignAnalysis c = Example("6el-10m.yag");
  const std::vector<PlottedDesign> designs = {{&a, "five"}, {&b, "three"}, {&c, "six"}};
  const SvgDrawing drawing = DrawPlots(designs, PlotOptions{});
  EXPECT_EQ(drawing.colours.size(), 3u);
  ExpectLegible(drawing, "overlay.png");
  for (const char* text : {">3 designs compared<", ">five: 5-element 20 m beam", ">three: ",
                           ">six: ", "five, 14.175 MHz: "}) {
    EXPECT_NE(drawing.svg.find(text), std::string::npos) << text;
  }
}

TEST_F(SvgPlotTest, OverlayOfAsManyDesignsAsThereAreColours) {
  std::vector<DesignAnalysis> analyses;
  for (const char* name : {"3el-20m.yag", "5el-20m.yag", "6el-10m.yag", "12el-2m.yag", "35el-2m.yag",
                           "3el-20m.yag"}) {
    analyses.push_back(Example(name));
  }
  analyses.back().points[kSweepPoints / 2].failed = true;  // the middle point, the one drawn
  // Each named by a path far longer than any legend line, as a deep checkout
  // gives: the folders are cut in the middle, the file's own name is kept.
  std::string folders;
  for (int i = 0; i < 30; ++i) folders += "/a-folder-" + std::to_string(i);
  std::vector<std::string> names;
  for (const DesignAnalysis& a : analyses) {
    names.push_back(folders + "/" + std::filesystem::path(a.path).filename().string());
  }
  std::vector<PlottedDesign> designs;
  for (std::size_t i = 0; i < analyses.size(); ++i) designs.push_back({&analyses[i], names[i]});
  ASSERT_EQ(designs.size(), static_cast<std::size_t>(kMaxOverlaidDesigns));
  const SvgDrawing drawing = DrawPlots(designs, PlotOptions{});
  ASSERT_EQ(drawing.colours.size(), designs.size());
  // The last design's pattern failed: its colour is on the charts' curves.
  ExpectLegible(drawing, "six.png");
  EXPECT_NE(drawing.svg.find("\u2026/3el-20m.yag, 14.175 MHz: failed, not drawn"), std::string::npos);
  for (const char* file : {"/5el-20m.yag", "/6el-10m.yag", "/12el-2m.yag", "/35el-2m.yag"}) {
    EXPECT_NE(drawing.svg.find(std::string("\u2026") + file), std::string::npos) << file;
  }
  EXPECT_NE(drawing.svg.find(">/a-folder-0/"), std::string::npos);  // the path's start is kept
}

TEST_F(SvgPlotTest, ContentsNameThePointsRingsAndAxes) {
  const std::string svg = SvgPlot(Example("5el-20m.yag"));
  for (const char* text : {">E plane<", ">H plane<", ">0\u00B0 forward<", ">-3 dB<", ">-10 dB<",
                           ">-20 dB<", ">-30 dB<", ">0 dB<", "point 1, 14.000 MHz",
                           "point 10, 14.175 MHz", "point 19, 14.350 MHz", ">Frequency (MHz)<",
                           ">Forward gain (dBi)<", ">F/B (dB)<", ">SWR on 50 ohms<", ">2:1<",
                           ">Feed impedance at element 3 (ohm)<",
                           "normalised to 50 ohms<", ">SWR \u2264 2: none<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

TEST_F(SvgPlotTest, EachPolarPlotCarriesTheFiguresOfItsTraces) {
  DesignAnalysis a = Example("5el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  // Constructed figures, so that each must be printed as given.
  PointFigures& first = a.points[0];
  first.GainDb = 9.876f;
  first.FbDb = 21.5f;
  first.FrDb = 18.25f;
  first.BeamwidthE = 51.26f;
  first.BeamwidthH = 77.04f;
  const std::string svg = SvgPlot(a);
  EXPECT_NE(svg.find("point 1, 14.000 MHz: 9.88 dBi, F/B 21.50 dB, F/R 18.25 dB, -3 dB 51.3\u00B0"),
            std::string::npos);
  EXPECT_NE(svg.find("point 1, 14.000 MHz: 9.88 dBi, F/B 21.50 dB, F/R 18.25 dB, -3 dB 77.0\u00B0"),
            std::string::npos);
}

TEST(PolarRadius, LinearAndArrlScalesByHand) {
  // Linear: -40 dB at the centre, so -10 dB is three quarters out.
  EXPECT_DOUBLE_EQ(PolarRadiusShare(0, PolarScale::kLinear), 1.0);
  EXPECT_DOUBLE_EQ(PolarRadiusShare(-10, PolarScale::kLinear), 0.75);
  EXPECT_DOUBLE_EQ(PolarRadiusShare(-40, PolarScale::kLinear), 0.0);
  EXPECT_DOUBLE_EQ(PolarRadiusShare(-HUGE_VAL, PolarScale::kLinear), 0.0);
  // ARRL: 0.89 of itself per 2 dB: -10 dB is 0.89^5 = 0.5584059449.
  EXPECT_NEAR(PolarRadiusShare(-10, PolarScale::kArrl), 0.5584059449, 1e-9);
  EXPECT_NEAR(PolarRadiusShare(-2, PolarScale::kArrl), 0.89, 1e-12);
  EXPECT_NEAR(PolarRadiusShare(-80, PolarScale::kArrl), PolarRadiusShare(-60, PolarScale::kArrl), 0);
  EXPECT_GT(PolarRadiusShare(-60, PolarScale::kArrl), 0.0);
}

TEST_F(SvgPlotTest, LabelIsEscapedAndAFailedPointIsNamed) {
  DesignAnalysis a = Example("3el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  const std::string label = "<3 el> & \"test\"";
  std::fill(a.design.Label.begin(), a.design.Label.end(), ' ');
  std::copy(label.begin(), label.end(), a.design.Label.begin());
  a.points[kSweepPoints - 1].failed = true;
  const std::string svg = SvgPlot(a);
  EXPECT_NE(svg.find("&lt;3 el&gt; &amp; &quot;test&quot;"), std::string::npos);
  EXPECT_NE(svg.find("point 19, 14.350 MHz (failed, not drawn)"), std::string::npos);
  EXPECT_TRUE(Render(svg, "escaped.png")) << FileBytes("renderer.txt");
}

TEST_F(SvgPlotTest, LabelBytesThatAreNoXmlCharactersBecomeQuestionMarks) {
  DesignAnalysis a = Example("3el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  // A lone surrogate (ED A0 80), U+FFFE (EF BF BE), an overlong slash
  // (C0 AF), an escape and a C1 control (C2 9B), then a real e-acute: each
  // byte that starts no character is one "?", each character XML does not
  // allow one "?".
  const std::string label = "a\xED\xA0\x80" "b\xEF\xBF\xBE" "c\xC0\xAF" "d\x1B" "e\xC2\x9B" "f\xC3\xA9";
  std::fill(a.design.Label.begin(), a.design.Label.end(), ' ');
  std::copy(label.begin(), label.end(), a.design.Label.begin());
  const std::string svg = SvgPlot(a);
  EXPECT_NE(svg.find(">a???b?c??d?e?f\xC3\xA9<"), std::string::npos);
  EXPECT_TRUE(Render(svg, "bytes.png")) << FileBytes("renderer.txt");
}

TEST_F(SvgPlotTest, DesignOfWhichNothingWasComputedSaysSo) {
  DesignAnalysis a = Example("3el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  for (PointFigures& p : a.points) p = FailedPoint(p.PointNo, p.Freq);
  const SvgDrawing drawing = DrawOne(a);
  EXPECT_NE(drawing.svg.find(">Nothing could be computed: every sweep point failed"), std::string::npos);
  EXPECT_NE(drawing.svg.find(">no pattern computed<"), std::string::npos);
  EXPECT_NE(drawing.svg.find(">no sweep point was computed<"), std::string::npos);
  // The frequency axis spans the band, 14.000 to 14.350 MHz.
  EXPECT_NE(drawing.svg.find(">14.1<"), std::string::npos);
  EXPECT_EQ(drawing.svg.find(">-0.4<"), std::string::npos);
  EXPECT_TRUE(drawing.curves.empty());
  ASSERT_TRUE(Render(drawing.svg, "nothing.png")) << FileBytes("renderer.txt");
  for (std::size_t i = 0; i < drawing.texts.size(); ++i) {
    for (std::size_t j = i + 1; j < drawing.texts.size(); ++j) {
      EXPECT_FALSE(drawing.texts[i].box.Overlaps(drawing.texts[j].box))
          << drawing.texts[i].text << " / " << drawing.texts[j].text;
    }
  }
}

TEST_F(SvgPlotTest, BandOfNoWidthKeepsItsFrequencyAxisAroundIt) {
  DesignAnalysis a = Example("3el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  a.design.FreqLow = a.design.FreqHigh = 0.001f;
  for (PointFigures& p : a.points) p = FailedPoint(p.PointNo, 0.001f);
  const SvgDrawing drawing = DrawOne(a);
  // 0.001 MHz +- 1 %, 0.00099 to 0.00101, in steps of 5e-6 where the labels
  // fit: none negative.
  bool tick = false;
  for (const PlacedText& t : drawing.texts) {
    EXPECT_NE(t.text.rfind("-0.", 0), 0u) << t.text;
    tick = tick || t.text == "0.001000";
  }
  EXPECT_TRUE(tick);
}

TEST_F(SvgPlotTest, BandEdgesThatAreNoNumbersDrawNoFrequencyAxis) {
  DesignAnalysis a = Example("3el-20m.yag");
  ASSERT_TRUE(a.ok()) << a.error;
  a.design.FreqLow = a.design.FreqHigh = NAN;
  for (PointFigures& p : a.points) {
    p = FailedPoint(p.PointNo, NAN);
    p.failed = false;
    p.GainDb = p.FbDb = NAN;
  }
  const SvgDrawing drawing = DrawOne(a);
  EXPECT_NE(drawing.svg.find("Nothing could be computed"), std::string::npos);
  EXPECT_NE(drawing.svg.find("the band edges are not numbers"), std::string::npos);
  EXPECT_EQ(drawing.svg.find("nan"), std::string::npos);
  EXPECT_TRUE(Render(drawing.svg, "nan.png")) << FileBytes("renderer.txt");
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

// Three rods of 6 mm, 1000, 900 and 800 mm tip to tip, at 0, 400 and
// 1000 mm along a boom they do not pass through.
YagiDesign ThreeRods() {
  const LengthUnit& mm = *LengthUnitNamed("mm");
  YagiDesign d{};
  d.Label.fill(' ');
  d.Numel = 3;
  d.FreqLow = 144;
  d.FreqHigh = 146;
  d.Feed = {FeedKind::kSingle, 2};
  const double half[] = {500, 450, 400};
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = InchesFrom(6, mm);
    d.SegLen(i, 1) = InchesFrom(half[i - 1], mm);
  }
  d.ElSpace(1) = InchesFrom(400, mm);
  d.ElSpace(2) = InchesFrom(600, mm);
  return d;
}

TEST_F(SvgPlotTest, TheCutSheetDrawsTheBeamToScale) {
  const YagiDesign d = ThreeRods();
  DesignDetails details;
  details.unit = LengthUnitNamed("mm");
  const CutSheet sheet = MakeCutSheet(d, details);
  ASSERT_TRUE(sheet.ok());
  const CutSheetDrawing drawing = DrawCutSheet(sheet, d, details, "beam.toml");
  ASSERT_TRUE(Render(drawing.svg, "cut.png")) << FileBytes("renderer.txt");
  const Picture p = ReadPng("cut.png");
  ASSERT_GT(p.width, 0u);
  // The elements as a person sees them: columns of the element colour, each
  // as tall as the element is long, spaced as the elements are.
  const Rgb blue = ColourOf("#1f4e9a");
  struct Run {
    unsigned x, top, bottom;
  };
  std::vector<Run> runs;
  for (unsigned x = 0; x < p.width; ++x) {
    unsigned top = p.height, bottom = 0, count = 0;
    for (unsigned y = 0; y < p.height; ++y) {
      if (Near(p, (std::size_t{y} * p.width + x) * 3, blue)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
      }
    }
    // A drawn element, not a stray pixel of text.
    if (count > 100) {
      if (!runs.empty() && x == runs.back().x + 1) continue;  // the same line, its next column
      runs.push_back({x, top, bottom});
    }
  }
  ASSERT_EQ(runs.size(), 3u);
  const double gap1 = runs[1].x - runs[0].x, gap2 = runs[2].x - runs[1].x;
  EXPECT_NEAR(gap2 / gap1, 600.0 / 400.0, 0.03);
  const double scale = gap1 / 400.0;  // pixels per millimetre
  const double lengths[] = {1000, 900, 800};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(runs[i].bottom - runs[i].top, lengths[i] * scale, 3.0) << "element " << i + 1;
  }
  // Every figure is set where no other covers it.
  const std::vector<PlacedText>& texts = drawing.canvas.texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(texts[i].box.Overlaps(texts[j].box)) << texts[i].text << " / " << texts[j].text;
    }
  }
  // The boom from its rear end to its front end, to the same scale: the
  // overhangs not given are a hundredth of the 2067.58 mm wavelength at the
  // band centre, 20.676 mm, to the nearest 5 mm: 20 mm behind element 1 and
  // beyond element 3.
  // The boom is the row that holds the most of its grey.
  const Rgb grey = ColourOf("#808080");
  unsigned left = p.width, right = 0, most = 0;
  for (unsigned y = 0; y < p.height; ++y) {
    unsigned count = 0, first = p.width, last = 0;
    for (unsigned x = 0; x < p.width; ++x) {
      if (Near(p, (std::size_t{y} * p.width + x) * 3, grey)) {
        ++count;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    if (count > most) {
      most = count;
      left = first;
      right = last;
    }
  }
  ASSERT_LT(left, right);
  EXPECT_NEAR(right + 1 - left, (1000 + 2 * 20) * scale, 2.0);
  EXPECT_NEAR(runs[0].x - left, 20 * scale, 2.0);
  for (const char* figure : {">1000.0<", ">900.0<", ">800.0<",
                             "Element 3 at 1020.0 mm from the rear end: 800.0 mm tip to tip, 400.0 "
                             "mm centre to each tip"}) {
    EXPECT_NE(drawing.svg.find(figure), std::string::npos) << figure;
  }
}

TEST_F(SvgPlotTest, AMatchedCutSheetSaysItsMatchUnderTheDrawing) {
  const YagiDesign d = ThreeRods();
  const LengthUnit& mm = *LengthUnitNamed("mm");
  DesignDetails details;
  details.unit = &mm;
  MatchNetwork hairpin;
  hairpin.wire_diameter = InchesFrom(2, mm);
  hairpin.spacing = InchesFrom(20, mm);
  hairpin.length = InchesFrom(60, mm);
  details.match = hairpin;
  const CutSheet sheet = MakeCutSheet(d, details);
  const CutSheetDrawing drawing = DrawCutSheet(sheet, d, details, "beam.toml");
  const std::string line =
      "Match at element 2's feed: hairpin of 2.0 mm wire at 20.0 mm centres, 60.0 mm from the "
      "feed to the short, for a 50.0 ohm line";
  int found = 0;
  for (const PlacedText& t : drawing.canvas.texts()) {
    if (t.text == line) {
      ++found;
      // Under the drawing, with the figures, not over the beam.
      for (const PlacedText& other : drawing.canvas.texts()) {
        if (&other == &t) continue;
        EXPECT_FALSE(t.box.Overlaps(other.box)) << other.text;
      }
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace qyx::testing
