// The plots over ground, where a hand calculation puts their curves: a lone
// half-wave dipole half a wavelength over perfect ground. Its reversed image
// a wavelength below makes the field 2 sin(2 pi h sin(psi)) times the
// dipole's own in every direction, so in the plane of the boom (across the
// dipole, where the dipole alone sends alike everywhere) the lobes stand at
// sin(psi) = 1/2, 30 and 150 degrees, with nulls along the ground and
// straight up. Around the horizon at 30 degrees the ground's factor is the
// same everywhere, and the dipole's own pattern cos(pi/2 cos(t)) / sin(t),
// t from its axis, leaves the direction along the dipole (cos(t) = cos 30)
// at 0.2089 / 0.5 = 0.4178 of the forward field, -7.58 dB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/rendered_picture.h"
#include "plot/svg_plot.h"

namespace qyx::testing {
namespace {

constexpr double kPixels = 3.0;  // a curve's point is found within this of where it belongs
constexpr double kRadius = 165;  // the outer ring, 0 dB
constexpr const char* kMiddleColour = "#2a9d3a";  // the middle sweep point's trace

DesignAnalysis DipoleOverPerfectGround() {
  const double lambda = double{kInchesPerWavelength} / 14.2;
  YagiDesign d;
  d.Label.fill(' ');
  d.Numel = 1;
  d.Feed = {FeedKind::kSingle, 1};
  d.FreqLow = 14.1f;
  d.FreqHigh = 14.3f;
  d.MaxSeg(1) = 1;
  d.SegDia(1, 1) = 0.5f;
  d.SegLen(1, 1) = static_cast<float>(lambda / 4.0 * 0.96);
  DesignDetails details;
  details.ground.kind = GroundKind::kPerfect;
  details.ground.height = static_cast<float>(lambda / 2.0);
  AnalysisOptions options;
  options.keep_levels = true;
  return AnalyseDesign(d, "dipole", options, details);
}

const PlacedText* TextAfter(const SvgDrawing& d, const std::string& text, const std::string& after) {
  bool past = false;
  for (const PlacedText& t : d.texts) {
    if (past && t.text == text) return &t;
    past = past || t.text == after;
  }
  return nullptr;
}

// The ends of the segments of `colour` that lie wholly inside `region`.
std::vector<PlotPoint> CurvePoints(const SvgDrawing& d, const std::string& colour, const Box& region) {
  std::vector<PlotPoint> points;
  auto inside = [&](PlotPoint p) {
    return p.x >= region.x0 && p.x <= region.x1 && p.y >= region.y0 && p.y <= region.y1;
  };
  for (const CurveSegment& s : d.curves) {
    if (s.colour == colour && inside(s.a) && inside(s.b)) points.push_back(s.a), points.push_back(s.b);
  }
  return points;
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

using GroundPlot = InTempDir;

TEST_F(GroundPlot, TheDipolesLobesStandWhereItsImageSendsThem) {
  const DesignAnalysis a = DipoleOverPerfectGround();
  ASSERT_TRUE(a.ok()) << a.error;
  const PlottedDesign design{&a, "dipole"};
  const SvgDrawing drawing = DrawPlots(std::span(&design, 1), PlotOptions{});
  const std::string title = "Elevation over ground, in the plane of the boom";
  const PlacedText* up = TextAfter(drawing, "90\u00B0", title);
  const PlacedText* ground = TextAfter(drawing, "ground", title);
  ASSERT_TRUE(up != nullptr && ground != nullptr);

  // The elevation plot: the left half, from its 90 degree label down to
  // the ground's name under the ground line.
  const Box elevation{0, up->box.y1, kSvgWidth / 2.0, ground->box.y0};
  const std::vector<PlotPoint> curve = CurvePoints(drawing, kMiddleColour, elevation);
  ASSERT_GT(curve.size(), 100u);
  // Along the ground both ends sit on the null, the plot's centre, under
  // the 90 degree label.
  const PlotPoint c = curve.front();
  EXPECT_NEAR(c.x, (up->box.x0 + up->box.x1) / 2, kPixels);
  EXPECT_NEAR(curve.back().x, c.x, kPixels);
  EXPECT_NEAR(curve.back().y, c.y, kPixels);
  double tip_radius = 0, tip_angle = 0;
  for (const PlotPoint& p : curve) {
    EXPECT_LE(p.y, c.y + 1e-6) << "a lobe under the ground";
    const double r = std::hypot(p.x - c.x, p.y - c.y);
    if (r > tip_radius) tip_radius = r, tip_angle = Degrees(std::atan2(c.y - p.y, p.x - c.x));
  }
  EXPECT_NEAR(tip_radius, kRadius, kPixels);
  EXPECT_NEAR(std::min(std::fabs(tip_angle - 30), std::fabs(tip_angle - 150)), 0.0, 1.0);
  // The curve runs from elevation 0 by half degrees, one segment each:
  // straight up the null; at 80 degrees 2 sin(pi sin 80) = 0.095 of the
  // lobe's 2, -26.5 dB, 13.5 dB above the centre's -40.
  ASSERT_EQ(curve.size(), 2u * 360u);
  auto radius_at = [&](int degrees) {
    const PlotPoint& p = curve[2 * 2 * degrees];
    return std::hypot(p.x - c.x, p.y - c.y);
  };
  EXPECT_LT(radius_at(90), kPixels) << "no null straight up";
  EXPECT_NEAR(radius_at(80), kRadius * 13.5 / 40.0, kPixels);
  EXPECT_NEAR(radius_at(100), kRadius * 13.5 / 40.0, kPixels);
  EXPECT_NE(TextAfter(drawing, "take-off 30.0\u00B0", title), nullptr);

  // Around the horizon at the take-off angle: forward and rear alike at
  // the rim, along the dipole 7.58 dB down, 0.81 of the way out on the
  // linear scale's 40 dB.
  const std::string azimuth_title = "Azimuth at the take-off angle";
  const PlacedText* forward = TextAfter(drawing, "0\u00B0 forward", azimuth_title);
  ASSERT_NE(forward, nullptr);
  const double ax = (forward->box.x0 + forward->box.x1) / 2;
  const Box azimuth{kSvgWidth / 2.0, forward->box.y1, static_cast<double>(kSvgWidth),
                    forward->box.y1 + 2 * kRadius + 40};
  const std::vector<PlotPoint> around = CurvePoints(drawing, kMiddleColour, azimuth);
  ASSERT_GT(around.size(), 100u);
  const PlotPoint front = around.front();  // azimuth 0
  const double ay = front.y + kRadius;
  EXPECT_NEAR(front.x, ax, kPixels);
  double side = 0;
  for (const PlotPoint& p : around) {
    EXPECT_LE(std::hypot(p.x - ax, p.y - ay), kRadius + kPixels);
    if (std::fabs(p.y - ay) < 1.0 && p.x > ax) side = std::max(side, p.x - ax);
  }
  EXPECT_NEAR(side, kRadius * (40.0 - 7.58) / 40.0, kPixels);

  // As rendered: nothing of the trace's colour between the ground line and
  // the ground's name.
  ASSERT_TRUE(Render(drawing.svg, "ground.png")) << FileBytes("renderer.txt");
  const Picture picture = ReadPng("ground.png");
  ASSERT_GT(picture.width, 0u);
  int below = 0;
  for (unsigned y = static_cast<unsigned>(c.y + 3); y < static_cast<unsigned>(ground->box.y0); ++y) {
    for (unsigned x = static_cast<unsigned>(c.x - kRadius); x < static_cast<unsigned>(c.x + kRadius); ++x) {
      below += Near(picture, (static_cast<std::size_t>(y) * picture.width + x) * 3, ColourOf(kMiddleColour));
    }
  }
  EXPECT_EQ(below, 0);
}

}  // namespace
}  // namespace qyx::testing
