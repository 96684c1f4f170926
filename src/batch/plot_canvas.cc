/*
 * Builds an SVG drawing as text. Each drawing call appends its element to body_, so later calls
 * paint over earlier ones, and Document wraps the result. Beside the markup, Text records the
 * boxes of its texts and Polyline the visible segments of data curves; Free checks a proposed box
 * against these and the obstacles. Labels are therefore best placed after the curves they must
 * avoid. Text is measured and written in the same cleaned form, so that the boxes match what is
 * shown.
 */
#include "batch/plot_canvas.h"

#include <algorithm>

#include "batch/float_text.h"
#include "batch/text_measure.h"

namespace qyx {
namespace {

constexpr int kCoordinateDecimals = 2;
constexpr const char* kEllipsis = "\u2026";
// A box reaches this far beyond the text's advance and font extents.
constexpr double kTextPadding = 1;

// Bytes after the first in a UTF-8 character have the bit pattern 10xxxxxx.
bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the character starting at text[i] when it is valid UTF-8
// and a character XML allows (not a control); 0 otherwise.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests.
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char c = at(0);
  // Tabs and line ends count as controls here too, so ShownText turns them into '?'.
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
  std::size_t length = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;  // the second byte's range
  // Lead bytes outside these ranges leave the length at 0. The narrower second-byte limits shut
  // out overlong forms after 0xE0 and 0xF0, and values above U+10FFFF after 0xF4.
  if (c >= 0xC2 && c <= 0xDF) length = 2;
  else if (c == 0xE0) length = 3, lo = 0xA0;
  else if (c == 0xED) length = 3, hi = 0x9F;  // no surrogates
  else if (c >= 0xE1 && c <= 0xEF) length = 3;
  else if (c == 0xF0) length = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) length = 4;
  else if (c == 0xF4) length = 4, hi = 0x8F;
  // Must come before the later bytes are read: a character cut off at the end of the text would be
  // read past its end.
  if (length == 0 || i + length > text.size()) return 0;
  if (at(1) < lo || at(1) > hi) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!Continuation(at(k))) return 0;
  }
  if (c == 0xC2 && at(1) <= 0x9F) return 0;                      // C1 controls
  if (c == 0xEF && at(1) == 0xBF && at(2) >= 0xBE) return 0;     // U+FFFE, U+FFFF
  return length;
}

std::string AnchorName(Anchor a) {
  switch (a) {
    case Anchor::kStart: return "start";
    case Anchor::kMiddle: return "middle";
    case Anchor::kEnd: return "end";
  }
  return "middle";
}

// Starts with a space, so it can follow directly on the closing quote of another attribute.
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
  // A point at t lies inside side i when t * p[i] <= q[i]; the sides are left, right, top and
  // bottom.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so it is either wholly outside or not limited by it.
    // Lying exactly on the edge counts as inside.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // Negative p means entering the half-plane, which raises t0; positive means leaving, which
    // lowers t1. From (0,5) to (10,5) with x from 2 to 8, t0 becomes 0.2 and t1 0.8, giving (2,5)
    // to (8,5).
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

std::string ShownText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharacterLength(text, i);
    if (length == 0) {
      out += '?';
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// Apostrophes stay as they are, so in an attribute the result needs double quotes around it.
std::string XmlText(std::string_view text) {
  std::string out;
  for (const char c : ShownText(text)) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Draws and records nothing, so a place can be tried with Free before Text is called. y is the
// baseline and grows downwards, hence minus the ascent for the top. A middle-anchored text 40 wide
// at x = 100 spans 80 to 120, then 79 to 121 with the padding.
Box PlotCanvas::TextBox(double x, double y, std::string_view text, const TextStyle& style) const {
  const TextExtent e = MeasureText(ShownText(text), style.size, style.bold);
  double left = x;
  if (style.anchor == Anchor::kMiddle) left = x - e.width / 2;
  if (style.anchor == Anchor::kEnd) left = x - e.width;
  return Box{left, y - e.ascent, left + e.width, y + e.descent}.Grown(kTextPadding);
}

Box PlotCanvas::Text(double x, double y, std::string_view text, const TextStyle& style) {
  const Box box = TextBox(x, y, text, style);
  texts_.push_back({box, ShownText(text)});
  body_ += "<text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\" font-size=\"" +
           Coordinate(style.size) + "\" text-anchor=\"" + AnchorName(style.anchor) + "\"";
  if (style.bold) body_ += " font-weight=\"bold\"";
  // Black is SVG's default fill, so it is left out.
  if (style.fill != "#000000") body_ += " fill=\"" + style.fill + "\"";
  // paint-order puts the white outline beneath the fill; by default the stroke is painted last and
  // would eat into the letters.
  if (style.halo) body_ += " stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"";
  body_ += ">" + XmlText(text) + "</text>\n";
  return box;
}

// Text that fits is returned without an ellipsis. Otherwise characters are dropped until the rest
// fits together with the ellipsis; if nothing does, the ellipsis alone comes back, even when it is
// wider than `width`.
std::string PlotCanvas::Fitted(std::string_view text, const TextStyle& style, double width) const {
  std::string shown = ShownText(text);
  auto wide = [&](const std::string& t) {
    return MeasureText(t, style.size, style.bold).width > width;
  };
  if (!wide(shown)) return shown;
  while (!shown.empty()) {
    // Drop one whole character from the end.
    std::size_t end = shown.size() - 1;
    while (end > 0 && Continuation(static_cast<unsigned char>(shown[end]))) --end;
    // `end` is now the first byte of the last character, so the cut never leaves half a character.
    shown.resize(end);
    if (!wide(shown + kEllipsis)) break;
  }
  return shown + kEllipsis;
}

// Leaves no record for Free, so labels may be placed across such lines; the same holds for Circle
// and Polygon.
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

// With `data_curve` set, the segments are also stored for Free. The path is written in full even
// with a clip, whose id must belong to a clipPath in the same document, as ClipRect and ClipCircle
// write it.
void PlotCanvas::Polyline(std::span<const PlotPoint> points, const Stroke& stroke, bool data_curve,
                          const Clip* clip) {
  if (points.size() < 2) return;
  body_ += "<path d=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    body_ += (i ? " L" : "M") + Coordinate(points[i].x) + "," + Coordinate(points[i].y);
    // The first point has no predecessor and so makes no segment.
    if (!data_curve || i == 0) continue;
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

// Adds a definition that draws nothing itself; the returned Clip is meant for Polyline. The id
// must be unique in the document.
Clip PlotCanvas::ClipRect(const std::string& id, const Box& b) {
  body_ += "<clipPath id=\"" + id + "\"><rect x=\"" + Coordinate(b.x0) + "\" y=\"" +
           Coordinate(b.y0) + "\" width=\"" + Coordinate(b.x1 - b.x0) + "\" height=\"" +
           Coordinate(b.y1 - b.y0) + "\"/></clipPath>\n";
  return {id, b};
}

Clip PlotCanvas::ClipCircle(const std::string& id, PlotPoint c, double radius) {
  body_ += "<clipPath id=\"" + id + "\"><circle cx=\"" + Coordinate(c.x) + "\" cy=\"" +
           Coordinate(c.y) + "\" r=\"" + Coordinate(radius) + "\"/></clipPath>\n";
  // Segments are clipped to the square around the circle, so a little more is stored than is seen:
  // with centre (100,100) and radius 50, (145,145) is in the box but outside the circle.
  return {id, Box{c.x - radius, c.y - radius, c.x + radius, c.y + radius}};
}

// The element goes in unchanged and unrecorded, so text in it must already have gone through
// XmlText.
void PlotCanvas::Raw(const std::string& element) { body_ += element; }

bool PlotCanvas::Free(const Box& box, double clearance) const {
  // Only the candidate grows, so the clearance counts once between two boxes.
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

// The viewBox equals the size, so one drawing unit is one pixel. The white background comes before
// body_, or it would cover the drawing.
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
