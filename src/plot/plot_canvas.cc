/*
 * Builds an SVG page by appending elements to body_, and beside it keeps a record of what takes up
 * room. Text stores its box in texts_ and Polyline the segments of data curves in curves_; Free
 * tests a box against both and against obstacles_. Lines, circles, polygons and raw elements go
 * into the body unrecorded. Calls paint in their order, later elements over earlier ones. Text is
 * cleaned by PlotText before it is measured, so that the measured and the shown characters agree,
 * and escaped when written. Document wraps the body and leaves the canvas unchanged.
 */
#include "plot/plot_canvas.h"

#include <algorithm>

#include "io/float_text.h"
#include "io/shown_text.h"
#include "plot/text_measure.h"

namespace qyx {
namespace {

constexpr int kCoordinateDecimals = 2;
constexpr const char* kEllipsis = "\u2026";
// A box reaches this far beyond the text's advance and font extents.
constexpr double kTextPadding = 1;

// True for the second and later bytes of a UTF-8 character, 10xxxxxx in binary; a cut just before
// one would leave a broken character.
bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A character XML allows and no control (C0, DEL, C1).
bool Allowed(char32_t code) {
  return code >= 0x20 && code != 0x7F && !IsC1Control(code) && code != 0xFFFE && code != 0xFFFF;
}

std::string AnchorName(Anchor a) {
  switch (a) {
    case Anchor::kStart: return "start";
    case Anchor::kMiddle: return "middle";
    case Anchor::kEnd: return "end";
  }
  return "middle";
}

std::string StrokeAttributes(const Stroke& s) {
  return " stroke=\"" + s.colour + "\" stroke-width=\"" + Coordinate(s.width) +
         "\" stroke-dasharray=\"" + s.dash + "\"";
}

}  // namespace

std::string Coordinate(double v) { return FixedText(v, kCoordinateDecimals); }

std::optional<std::pair<PlotPoint, PlotPoint>> ClipSegment(PlotPoint a, PlotPoint b,
                                                          const Box& box) {
  // Liang-Barsky: the part of the segment a + t (b - a), 0 <= t <= 1, inside
  // each of the four half-planes of the box.
  double t0 = 0;
  double t1 = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // One entry per side, in the order left, right, top, bottom: p is how fast the segment runs
  // outwards through that side, q the room from a to the side, negative when a lies beyond it.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is either wholly beyond it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means entering, which raises t0; a positive one means leaving, which lowers t1.
    // From (0,5) to (20,5) with a box of x 5..10 and y 0..10, the left side gives t0 = 0.25 and
    // the right t1 = 0.5, so x 5..10 remains.
    if (p[i] < 0) {
      if (t > t1) return std::nullopt;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return std::nullopt;
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return std::nullopt;
  return std::pair{PlotPoint{a.x + t0 * dx, a.y + t0 * dy}, PlotPoint{a.x + t1 * dx, a.y + t1 * dy}};
}

std::string PlotText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t code = c;
    // A byte that starts no well-formed character is one "?"; a whole
    // character XML does not allow is one "?" too.
    const std::size_t length = c < 0x80 ? 1 : Utf8CharLength(text, i, code);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (Allowed(code)) out.append(text.substr(i, length));
    else out += '?';
    i += length;
  }
  return out;
}

// Works through the cleaned text once, so the "&" of an entity just written is not escaped again.
std::string XmlText(std::string_view text) {
  std::string out;
  for (const char c : PlotText(text)) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// y is the baseline, with the ascent above it and the descent below. A middle-anchored text 40
// wide at x = 100 covers 80..120 before the padding.
Box PlotCanvas::TextBox(double x, double y, std::string_view text, const TextStyle& style) const {
  const TextExtent e = MeasureText(PlotText(text), style.size, style.bold);
  double left = x;
  if (style.anchor == Anchor::kMiddle) left = x - e.width / 2;
  if (style.anchor == Anchor::kEnd) left = x - e.width;
  return Box{left, y - e.ascent, left + e.width, y + e.descent}.Grown(kTextPadding);
}

Box PlotCanvas::Text(double x, double y, std::string_view text, const TextStyle& style) {
  const Box box = TextBox(x, y, text, style);
  // Placed without asking Free: a caller that wants no overlap must test the TextBox beforehand,
  // since from here on the text's own box counts as taken.
  texts_.push_back({box, PlotText(text)});
  body_ += "<text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\" font-size=\"" +
           Coordinate(style.size) + "\" text-anchor=\"" + AnchorName(style.anchor) + "\"";
  if (style.bold) body_ += " font-weight=\"bold\"";
  if (style.fill != "#000000") body_ += " fill=\"" + style.fill + "\"";
  // paint-order puts the white outline beneath the fill; in the default order it would cover part
  // of the letters.
  if (style.halo) body_ += " stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"";
  body_ += ">" + XmlText(text) + "</text>\n";
  return box;
}

std::string PlotCanvas::Fitted(std::string_view text, const TextStyle& style, double width) const {
  std::string shown = PlotText(text);
  auto wide = [&](const std::string& t) {
    return MeasureText(t, style.size, style.bold).width > width;
  };
  if (!wide(shown)) return shown;
  // The ellipsis counts towards the width. If it is too wide even alone, the text shrinks to
  // nothing and the bare ellipsis is returned, wider than asked.
  while (!shown.empty()) {
    // Drop one whole character from the end.
    std::size_t end = shown.size() - 1;
    while (end > 0 && Continuation(static_cast<unsigned char>(shown[end]))) --end;
    shown.resize(end);
    if (!wide(shown + kEllipsis)) break;
  }
  return shown + kEllipsis;
}

// Cuts the end of the folders so that the file name and the text after the path survive:
// "a/bcd/x.txt: title" may become "a/b…/x.txt: title". When there are no folders to cut, or
// cutting them all is not enough, the whole text is shortened from its end by Fitted.
std::string PlotCanvas::FittedPath(std::string_view text, std::size_t path_length,
                                   const TextStyle& style, double width) const {
  auto wide = [&](const std::string& t) {
    return MeasureText(t, style.size, style.bold).width > width;
  };
  const std::string whole = PlotText(text);
  if (!wide(whole)) return whole;
  // The length counts bytes of the raw text, so the split must come before PlotText, which can
  // turn a character of several bytes into one "?".
  path_length = std::min(path_length, text.size());
  const std::string path = PlotText(text.substr(0, path_length));
  const std::string rest = PlotText(text.substr(path_length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return Fitted(text, style, width);
  std::string folders = path.substr(0, slash);
  const std::string file = path.substr(slash);  // with its leading "/"
  while (!folders.empty()) {
    // Drop one whole character from the end of the folders.
    std::size_t end = folders.size() - 1;
    while (end > 0 && Continuation(static_cast<unsigned char>(folders[end]))) --end;
    folders.resize(end);
    const std::string shown = folders + kEllipsis + file + rest;
    if (!wide(shown)) return shown;
  }
  return Fitted(text, style, width);
}

void PlotCanvas::Line(PlotPoint a, PlotPoint b, const Stroke& stroke) {
  body_ += "<line x1=\"" + Coordinate(a.x) + "\" y1=\"" + Coordinate(a.y) + "\" x2=\"" +
           Coordinate(b.x) + "\" y2=\"" + Coordinate(b.y) + "\"" + StrokeAttributes(stroke) + "/>\n";
}

void PlotCanvas::Circle(PlotPoint c, double radius, const Stroke& stroke, const std::string& fill) {
  body_ += "<circle cx=\"" + Coordinate(c.x) + "\" cy=\"" + Coordinate(c.y) + "\" r=\"" +
           Coordinate(radius) + "\" fill=\"" + fill + "\"" + StrokeAttributes(stroke) + "/>\n";
}

void PlotCanvas::Polygon(std::span<const PlotPoint> points, const std::string& fill) {
  body_ += "<polygon points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    body_ += (i ? " " : "") + Coordinate(points[i].x) + "," + Coordinate(points[i].y);
  }
  body_ += "\" fill=\"" + fill + "\"/>\n";
}

void PlotCanvas::Polyline(std::span<const PlotPoint> points, const Stroke& stroke, bool data_curve,
                          const Clip* clip) {
  // A single point has no segment to draw or record.
  if (points.size() < 2) return;
  body_ += "<path d=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    body_ += (i ? " L" : "M") + Coordinate(points[i].x) + "," + Coordinate(points[i].y);
    if (!data_curve || i == 0) continue;
    // The path is written whole and cut by the viewer, but the record takes just the part inside
    // the clip box, so that hidden stretches of a curve do not block labels.
    if (!clip) {
      curves_.push_back({points[i - 1], points[i], stroke.colour});
    } else if (const auto part = ClipSegment(points[i - 1], points[i], clip->box)) {
      curves_.push_back({part->first, part->second, stroke.colour});
    }
  }
  body_ += "\" fill=\"none\"" + StrokeAttributes(stroke) + " stroke-linejoin=\"round\"";
  if (clip) body_ += " clip-path=\"url(#" + clip->id + ")\"";
  body_ += "/>\n";
}

// The definition goes into the body at once; the returned Clip pairs its id, which must be unique
// in the document, with the box that Polyline cuts its record to.
Clip PlotCanvas::ClipRect(const std::string& id, const Box& b) {
  body_ += "<clipPath id=\"" + id + "\"><rect x=\"" + Coordinate(b.x0) + "\" y=\"" +
           Coordinate(b.y0) + "\" width=\"" + Coordinate(b.x1 - b.x0) + "\" height=\"" +
           Coordinate(b.y1 - b.y0) + "\"/></clipPath>\n";
  return {id, b};
}

Clip PlotCanvas::ClipCircle(const std::string& id, PlotPoint c, double radius) {
  body_ += "<clipPath id=\"" + id + "\"><circle cx=\"" + Coordinate(c.x) + "\" cy=\"" +
           Coordinate(c.y) + "\" r=\"" + Coordinate(radius) + "\"/></clipPath>\n";
  // The box is the square around the circle, so curves may be recorded in corners the circle
  // hides; Free then reports such a place as taken.
  return {id, Box{c.x - radius, c.y - radius, c.x + radius, c.y + radius}};
}

// Neither escaped nor recorded for Free, so the caller must pass well-formed SVG.
void PlotCanvas::Raw(const std::string& element) { body_ += element; }

// The answer holds for what has been placed so far, so whatever a label must avoid has to be drawn
// before the test.
bool PlotCanvas::Free(const Box& box, double clearance) const {
  const Box grown = box.Grown(clearance);
  for (const PlacedText& t : texts_) {
    if (t.box.Overlaps(grown)) return false;
  }
  for (const Box& o : obstacles_) {
    if (o.Overlaps(grown)) return false;
  }
  for (const CurveSegment& s : curves_) {
    if (SegmentMeetsBox(s.a, s.b, grown)) return false;
  }
  return true;
}

// The white rectangle precedes the body and so lies beneath it all.
std::string PlotCanvas::Document(int width, int height) const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) +
         "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         body_ + "</svg>\n";
}

}  // namespace qyx
