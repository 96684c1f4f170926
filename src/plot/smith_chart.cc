#include "plot/smith_chart.h"

#include <array>
#include <cmath>
#include <numbers>

namespace qyx {
namespace {

constexpr std::array<double, 5> kGridValues = {0.2, 0.5, 1, 2, 5};
constexpr std::array<const char*, 5> kGridNames = {"0.2", "0.5", "1", "2", "5"};
constexpr double kReactanceLabelGap = 12;  // outside the unit circle
constexpr double kLabelOffset = 8;         // beside the real axis
constexpr double kEndMarker = 3.5;

const Stroke kOuter{"#606060", 1.4};
const Stroke kGrid{"#c8c8c8", 0.8};
const Stroke kSwrStroke{"#707070", 1.2, "6 3"};
const TextStyle kGridLabel{10, Anchor::kMiddle, false, "#505050", true};

// A full circle as a path, for clipping arcs to the unit circle.
std::string CirclePath(PlotPoint c, double r) {
  return "M" + Coordinate(c.x - r) + "," + Coordinate(c.y) + " a" + Coordinate(r) + "," +
         Coordinate(r) + " 0 1,0 " + Coordinate(2 * r) + ",0 a" + Coordinate(r) + "," +
         Coordinate(r) + " 0 1,0 " + Coordinate(-2 * r) + ",0";
}

}  // namespace

void DrawSmithChart(PlotCanvas& canvas, PlotPoint centre, double radius,
                    std::span<const SmithTrace> traces, const std::string& id) {
  auto at = [&](double gr, double gi) { return PlotPoint{centre.x + radius * gr, centre.y - radius * gi}; };
  const Clip clip = canvas.ClipCircle(id, centre, radius);
  const std::string clipped = " clip-path=\"url(#" + id + ")\"";
  // Resistance r: centre (r / (1 + r), 0), radius 1 / (1 + r). Reactance x:
  // centre (1, 1 / x), radius 1 / |x|, the part inside the unit circle.
  for (const double r : kGridValues) {
    canvas.Circle(at(r / (1 + r), 0), radius / (1 + r), kGrid);
  }
  for (const double x : kGridValues) {
    for (const double sign : {1.0, -1.0}) {
      canvas.Raw("<path d=\"" + CirclePath(at(1, sign / x), radius / x) +
                 "\" fill=\"none\" stroke=\"" + kGrid.colour + "\" stroke-width=\"0.8\"" + clipped +
                 "/>\n");
    }
  }
  canvas.Line(at(-1, 0), at(1, 0), kGrid);
  const double swr_radius = radius * (kSmithSwrCircle - 1) / (kSmithSwrCircle + 1);
  canvas.Circle(centre, swr_radius, kSwrStroke);
  canvas.Circle(centre, radius, kOuter);

  for (const SmithTrace& t : traces) {
    std::vector<PlotPoint> run;
    auto flush = [&] {
      canvas.Polyline(run, t.stroke, true, &clip);
      run.clear();
    };
    for (const auto& g : t.gamma) {
      if (!g) {
        flush();
        continue;
      }
      run.push_back(at(g->re, g->im));
    }
    flush();
    // The ends: a dot on the first point, a square on the last.
    const std::optional<Complex>* first = nullptr;
    const std::optional<Complex>* last = nullptr;
    for (const auto& g : t.gamma) {
      if (!g) continue;
      if (!first) first = &g;
      last = &g;
    }
    if (first) {
      const PlotPoint p = at((*first)->re, (*first)->im);
      canvas.Circle(p, kEndMarker, Stroke{"none", 0}, t.stroke.colour);
      canvas.Obstacle(Box{p.x, p.y, p.x, p.y}.Grown(kEndMarker));
      const PlotPoint q = at((*last)->re, (*last)->im);
      const std::array<PlotPoint, 4> square = {
          PlotPoint{q.x - kEndMarker, q.y - kEndMarker}, PlotPoint{q.x + kEndMarker, q.y - kEndMarker},
          PlotPoint{q.x + kEndMarker, q.y + kEndMarker}, PlotPoint{q.x - kEndMarker, q.y + kEndMarker}};
      canvas.Polygon(square, t.stroke.colour);
      canvas.Obstacle(Box{q.x, q.y, q.x, q.y}.Grown(kEndMarker));
    }
  }

  // Labels after the traces, each where it covers none: the resistances
  // beside the real axis, the reactances just outside the circle.
  for (std::size_t i = 0; i < kGridValues.size(); ++i) {
    const double r = kGridValues[i];
    const PlotPoint p = at((r - 1) / (r + 1), 0);
    for (const PlotPoint c : {PlotPoint{p.x + kLabelOffset, p.y - 4}, PlotPoint{p.x - kLabelOffset, p.y - 4},
                              PlotPoint{p.x + kLabelOffset, p.y + 12}, PlotPoint{p.x - kLabelOffset, p.y + 12}}) {
      if (canvas.Free(canvas.TextBox(c.x, c.y, kGridNames[i], kGridLabel))) {
        canvas.Text(c.x, c.y, kGridNames[i], kGridLabel);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < kGridValues.size(); ++i) {
    const double x = kGridValues[i];
    for (const double sign : {1.0, -1.0}) {
      // z = j x lies on the unit circle at G = (j x - 1) / (j x + 1).
      const double den = x * x + 1;
      const double angle = std::atan2(sign * 2 * x / den, (x * x - 1) / den);
      const PlotPoint p{centre.x + (radius + kReactanceLabelGap) * std::cos(angle),
                        centre.y - (radius + kReactanceLabelGap) * std::sin(angle) + 4};
      const std::string name = std::string(sign > 0 ? "+j" : "-j") + kGridNames[i];
      if (canvas.Free(canvas.TextBox(p.x, p.y, name, kGridLabel))) canvas.Text(p.x, p.y, name, kGridLabel);
    }
  }
  // The SWR circle's name where the circle is free of traces.
  constexpr int kSwrLabelPlaces = 24;
  for (int step = 0; step < kSwrLabelPlaces; ++step) {
    const double angle = std::numbers::pi / 4 + step * 2 * std::numbers::pi / kSwrLabelPlaces;
    const PlotPoint p{centre.x + swr_radius * std::cos(angle), centre.y - swr_radius * std::sin(angle) + 4};
    if (canvas.Free(canvas.TextBox(p.x, p.y, "SWR 2", kGridLabel))) {
      canvas.Text(p.x, p.y, "SWR 2", kGridLabel);
      break;
    }
  }
}

}  // namespace qyx
