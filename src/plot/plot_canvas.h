// An SVG picture drawn element by element, which keeps the box of every
// line of text it sets (measured, batch/text_measure.h) and the segments of
// every data curve it draws, so that a label can be put where it covers
// neither another label nor a curve, and a test can check the picture from
// the layout's own boxes.
//
// Coordinates are SVG user units (pixels), y downwards. Text is kept as text
// (selectable, searchable, small), in the plots' font family; only valid XML
// characters reach the file.
#ifndef QYX_PLOT_PLOT_CANVAS_H_
#define QYX_PLOT_PLOT_CANVAS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qyx {

struct PlotPoint {
  double x = 0;
  double y = 0;
};

struct Box {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;

  bool Overlaps(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
  Box Grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// The part of the segment from a to b inside `box`, if any.
std::optional<std::pair<PlotPoint, PlotPoint>> ClipSegment(PlotPoint a, PlotPoint b, const Box& box);
inline bool SegmentMeetsBox(PlotPoint a, PlotPoint b, const Box& box) {
  return ClipSegment(a, b, box).has_value();
}

struct Stroke {
  std::string colour = "#000000";
  double width = 1;
  std::string dash = "none";  // stroke-dasharray
};

enum class Anchor { kStart, kMiddle, kEnd };

struct TextStyle {
  double size = 12;
  Anchor anchor = Anchor::kMiddle;
  bool bold = false;
  std::string fill = "#000000";
  bool halo = false;  // a white outline that parts the text from grid lines
};

// A clip path defined by ClipRect or ClipCircle, and the box it is kept
// within in the layout.
struct Clip {
  std::string id;
  Box box;
};

struct PlacedText {
  Box box;
  std::string text;
};

struct CurveSegment {
  PlotPoint a;
  PlotPoint b;
  std::string colour;
};

// Valid UTF-8 holding only characters XML allows, "&<>\"" escaped: a byte
// that starts no well-formed character (a stray continuation, an overlong
// form, a lone surrogate) becomes "?", and so does a whole character that
// is a control (C0, DEL, C1), U+FFFE or U+FFFF.
std::string XmlText(std::string_view text);

// The same text without the escapes: what a reader sees, what is measured.
std::string PlotText(std::string_view text);

class PlotCanvas {
 public:
  // The box `text` would take with its baseline at y.
  Box TextBox(double x, double y, std::string_view text, const TextStyle& style) const;

  // Sets the text and keeps its box; returns the box.
  Box Text(double x, double y, std::string_view text, const TextStyle& style);

  // `text` cut at the end, with an ellipsis, until it is no wider than
  // `width`.
  std::string Fitted(std::string_view text, const TextStyle& style, double width) const;

  // The same for a text that opens with a file's path (its first
  // `path_length` bytes): the path's folders are cut in the middle, so that
  // the file's own name and what follows it stay whole; cut at the end only
  // when even those do not fit.
  std::string FittedPath(std::string_view text, std::size_t path_length, const TextStyle& style,
                         double width) const;

  void Line(PlotPoint a, PlotPoint b, const Stroke& stroke);
  void Circle(PlotPoint centre, double radius, const Stroke& stroke, const std::string& fill = "none");
  void Polygon(std::span<const PlotPoint> points, const std::string& fill);
  // An open polyline; as a data curve its segments are kept (the parts
  // within the clip's box, when clipped).
  void Polyline(std::span<const PlotPoint> points, const Stroke& stroke, bool data_curve,
                const Clip* clip = nullptr);
  // A clip path that later elements name by its id.
  Clip ClipRect(const std::string& id, const Box& box);
  Clip ClipCircle(const std::string& id, PlotPoint centre, double radius);
  // Anything else, written as it is.
  void Raw(const std::string& element);

  // An area that labels keep clear of (an arrow, a marker).
  void Obstacle(const Box& box) { obstacles_.push_back(box); }

  // True when `box` covers no text set so far, no obstacle and no data
  // curve (with `clearance` pixels around it).
  bool Free(const Box& box, double clearance = 1.5) const;

  const std::vector<PlacedText>& texts() const { return texts_; }
  const std::vector<CurveSegment>& curves() const { return curves_; }

  // The whole document.
  std::string Document(int width, int height) const;

 private:
  std::string body_;
  std::vector<PlacedText> texts_;
  std::vector<CurveSegment> curves_;
  std::vector<Box> obstacles_;
};

std::string Coordinate(double v);

}  // namespace qyx

#endif  // QYX_PLOT_PLOT_CANVAS_H_
