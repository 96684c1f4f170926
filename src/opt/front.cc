/*
 * Runs one optimisation per F/B goal and turns the list of answers into a CSV table and an SVG
 * chart. GainFbFront chains the runs, each starting from the design the run before it found, so
 * the order of the goals affects the answers. FrontCsv and FrontSvg only read the finished list,
 * and both leave out NEC figures that are absent or not ok.
 */
#include "opt/front.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qyx {
namespace {

// A value that is not finite, such as an infinite SWR, gives an empty string and so an empty CSV
// cell.
std::string Num(double v, const char* format = "%.3f") {
  if (!std::isfinite(v)) return "";
  char b[48];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

// The text of `s` safe inside SVG character data.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    // One pass over the input, so the entities added here are not escaped again. Control
    // characters are dropped; the unsigned cast keeps UTF-8 bytes, which may be negative as char,
    // from being dropped with them.
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

}  // namespace

std::vector<FrontPoint> GainFbFront(const YagiDesign& start, const OptimiseOptions& options,
                                    const std::vector<double>& fb_goals) {
  std::vector<FrontPoint> points;
  OptimiseOptions o = options;
  // `from` moves on with every run, so the origin is pinned to the first start, unless the caller
  // has set one.
  if (!o.geometry.origin) o.geometry.origin = start;
  YagiDesign from = start;
  for (double goal : fb_goals) {
    o.goals.min_fb = goal;
    FrontPoint p{goal, Optimise(from, o)};
    // Read before `p` is moved into the list. The failed or interrupted point is still stored, as
    // the last one.
    const bool stop = !p.result.ok() || p.result.interrupted;
    // A run that is ok but misses its goal still hands its design on.
    if (p.result.ok()) from = p.result.design;
    points.push_back(std::move(p));
    if (stop) break;
  }
  return points;
}

std::string FrontCsv(const std::vector<FrontPoint>& points,
                     const std::vector<std::string>& design_files) {
  std::string csv =
      "fb_goal_db,goals_met,qyx_min_gain_dbi,qyx_worst_fb_db,qyx_worst_fr_db,qyx_worst_swr,"
      "nec_min_gain_dbi,nec_worst_fb_db,nec_worst_fr_db,nec_worst_swr,design\n";
  for (std::size_t k = 0; k < points.size(); ++k) {
    const OptimiseResult& r = points[k].result;
    csv += Num(points[k].fb_goal, "%.2f") + "," + (r.goals_met() ? "yes" : "no");
    const BandFigures& q = r.result_qyx;
    csv += "," + Num(q.min_gain) + "," + Num(q.worst_fb) + "," + Num(q.worst_fr) + "," +
           Num(q.worst_swr);
    if (r.result_nec && r.result_nec->ok) {
      const BandFigures& n = *r.result_nec;
      csv += "," + Num(n.min_gain) + "," + Num(n.worst_fb) + "," + Num(n.worst_fr) + "," +
             Num(n.worst_swr);
    } else {
      // Four empty NEC cells, which keep the design in the eleventh column.
      csv += ",,,,";
    }
    csv += "," + (k < design_files.size() ? design_files[k] : std::string()) + "\n";
  }
  return csv;
}

std::string FrontSvg(const std::vector<FrontPoint>& points, const std::string& title) {
  constexpr double kW = 720, kH = 480, kLeft = 70, kRight = 30, kTop = 50, kBottom = 60;
  // The limits start inverted so that the first ok point sets all four; if they are still inverted
  // afterwards, there was nothing to plot.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  auto extend = [&](const BandFigures& f) {
    if (!f.ok) return;
    x0 = std::min(x0, f.worst_fb);
    x1 = std::max(x1, f.worst_fb);
    y0 = std::min(y0, f.min_gain);
    y1 = std::max(y1, f.min_gain);
  };
  for (const FrontPoint& p : points) {
    extend(p.result.result_qyx);
    if (p.result.result_nec) extend(*p.result.result_nec);
  }
  if (x0 > x1) x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  // The padding also keeps both ranges above zero, which the divisions in X and Y need. F/B from
  // 18.3 to 24.6 gives an axis of 17 to 26; gain from 11.3 to 11.9 gives 11 to 12.5.
  x0 = std::floor(x0 - 1), x1 = std::ceil(x1 + 1);
  y0 = std::floor((y0 - 0.2) * 2) / 2, y1 = std::ceil((y1 + 0.2) * 2) / 2;
  auto X = [&](double v) { return kLeft + (v - x0) / (x1 - x0) * (kW - kLeft - kRight); };
  // SVG's y grows downwards, so the lowest gain lands at 420 and the highest at 50.
  auto Y = [&](double v) { return kH - kBottom - (v - y0) / (y1 - y0) * (kH - kTop - kBottom); };

  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"480\" "
                  "viewBox=\"0 0 720 480\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<rect width=\"720\" height=\"480\" fill=\"white\"/>\n";
  s += "<text x=\"360\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" + Escaped(title) +
       "</text>\n";
  // Axes and grid.
  for (double v = x0; v <= x1 + 1e-9; v += std::max(1.0, std::round((x1 - x0) / 10))) {
    s += "<line x1=\"" + Num(X(v), "%.1f") + "\" y1=\"" + Num(Y(y0), "%.1f") + "\" x2=\"" +
         Num(X(v), "%.1f") + "\" y2=\"" + Num(Y(y1), "%.1f") + "\" stroke=\"#ddd\"/>\n";
    s += "<text x=\"" + Num(X(v), "%.1f") + "\" y=\"" + Num(Y(y0) + 16, "%.1f") +
         "\" text-anchor=\"middle\">" + Num(v, "%.0f") + "</text>\n";
  }
  for (double v = y0; v <= y1 + 1e-9; v += 0.5) {
    s += "<line x1=\"" + Num(X(x0), "%.1f") + "\" y1=\"" + Num(Y(v), "%.1f") + "\" x2=\"" +
         Num(X(x1), "%.1f") + "\" y2=\"" + Num(Y(v), "%.1f") + "\" stroke=\"#ddd\"/>\n";
    s += "<text x=\"" + Num(X(x0) - 6, "%.1f") + "\" y=\"" + Num(Y(v) + 4, "%.1f") +
         "\" text-anchor=\"end\">" + Num(v, "%.1f") + "</text>\n";
  }
  s += "<text x=\"" + Num((kLeft + kW - kRight) / 2, "%.1f") +
       "\" y=\"470\" text-anchor=\"middle\">worst F/B over the band, dB</text>\n";
  s += "<text x=\"16\" y=\"" + Num((kTop + kH - kBottom) / 2, "%.1f") +
       "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " +
       Num((kTop + kH - kBottom) / 2, "%.1f") + ")\">band-minimum gain, dBi</text>\n";
  // The two series.
  auto series = [&](bool nec, const char* colour, const char* name, double legend_y) {
    // The points are joined in list order, not sorted by F/B.
    std::string path;
    for (const FrontPoint& p : points) {
      const BandFigures* f = nec ? (p.result.result_nec ? &*p.result.result_nec : nullptr)
                                 : &p.result.result_qyx;
      if (f == nullptr || !f->ok) continue;
      path += (path.empty() ? "M" : " L") + Num(X(f->worst_fb), "%.1f") + " " +
              Num(Y(f->min_gain), "%.1f");
      s += "<circle cx=\"" + Num(X(f->worst_fb), "%.1f") + "\" cy=\"" +
           Num(Y(f->min_gain), "%.1f") + "\" r=\"4\" fill=\"" + colour + "\"><title>F/B goal " +
           Num(p.fb_goal, "%.1f") + " dB</title></circle>\n";
    }
    // A series without a usable point, such as NEC's when the check was skipped, gets no legend
    // either.
    if (path.empty()) return;
    s += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
    s += "<text x=\"" + Num(kW - kRight - 150, "%.1f") + "\" y=\"" + Num(legend_y, "%.1f") +
         "\" fill=\"" + colour + "\">" + name + "</text>\n";
  };
  series(false, "#1f5fbf", "QYX model", kTop + 14);
  series(true, "#c0392b", "nec2c, stepped tubes", kTop + 30);
  s += "</svg>\n";
  return s;
}

}  // namespace qyx
