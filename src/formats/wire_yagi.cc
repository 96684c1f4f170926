/*
 * Turns straight wires into a YagiDesign step by step, each step relying on what the ones before
 * it have proved, and stops at the first failure with one sentence in `why`. WiresToYagi takes a
 * direction from the longest wire, groups the wires into elements by the line they lie on, checks
 * middles, plane and joints, then places the source and the phasing line. Until then elements are
 * known by their index in `elements`; `order` maps that index to the numbering from the rear, and
 * lengths become inches only when the design is filled. LabelFromText stands apart and turns
 * outside text into a label of fixed width.
 */
#include "formats/wire_yagi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "formats/decimal_number.h"
#include "model/design_limits.h"

namespace qyx {
namespace {

Point3 Sub(Point3 p, Point3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Point3 Add(Point3 p, Point3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
Point3 Scale(Point3 p, double s) { return {p.x * s, p.y * s, p.z * s}; }
double Dot(Point3 p, Point3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
double Norm(Point3 p) { return std::sqrt(Dot(p, p)); }
// p without its component along the unit vector u.
Point3 Across(Point3 p, Point3 u) { return Sub(p, Scale(u, Dot(p, u))); }

// One piece of an element: from lo to hi along the elements' direction,
// measured from the element's middle.
struct Piece {
  double lo = 0;
  double hi = 0;
  double radius = 0;
  // Index into WireStructure::wires, kept so that a refusal can name the wire after sorting has
  // moved the piece.
  std::size_t wire = 0;
};

// Built in stages: wires and offset while grouping, then middle, then boom, and pieces last,
// sorted by lo. wires[0] is the wire named when the element as a whole is refused.
struct Element {
  std::vector<std::size_t> wires;
  Point3 offset;      // the element's line, across the elements' direction
  double middle = 0;  // along the elements' direction
  double boom = 0;    // along the boom
  std::vector<Piece> pieces;
};

// A distance for a message, to three significant digits.
std::string Metres(double m) {
  const double size = std::fabs(m);
  // The decimals follow the size: 12.34 has floor(log10) 1 and gets 1 decimal, 0.01234 has -2 and
  // gets 4. Zero is handled apart because its logarithm is minus infinity.
  const int decimals =
      size > 0 ? std::clamp(2 - static_cast<int>(std::floor(std::log10(size))), 0, 15) : 0;
  return TrimmedDecimalText(m, decimals);
}

// "line 12: wire 7 (tag 7)".
std::string Named(const Wire& w) { return "line " + std::to_string(w.line) + ": " + w.name; }

float Inches(double metres) { return static_cast<float>(metres / kMetresPerInch); }

// Relative to the larger radius, not to the structure: radii near 5 mm may differ by 0.0001 mm,
// while the positions of a 10 m structure may differ by 0.2 mm.
bool SameRadius(double a, double b) { return std::fabs(a - b) <= kWireTolerance * std::max(a, b); }

}  // namespace

// `why` is written only on a refusal, so the returned optional, not the text, tells success.
std::optional<YagiDesign> WiresToYagi(const WireStructure& s, std::string& why) {
  const std::vector<Wire>& wires = s.wires;
  if (wires.empty()) {
    why = "no wires";
    return std::nullopt;
  }
  // The size of the structure: the diagonal of the box around it.
  Point3 lo = wires[0].a, hi = wires[0].a;
  for (const Wire& w : wires) {
    for (const Point3& p : {w.a, w.b}) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  const double size = Norm(Sub(hi, lo));
  // Finite coordinates can fail here too: a difference of 1e200 overflows when Norm squares it.
  if (!std::isfinite(size)) {
    why = "the wires reach farther than any number QYX computes with";
    return std::nullopt;
  }
  // Every comparison of positions below uses this one distance, 0.2 mm for a 10 m diagonal. The
  // floor keeps it above zero for a tiny structure.
  const double tol = std::max(kWireTolerance * size, 1e-12);

  std::size_t longest = 0;
  for (std::size_t i = 0; i < wires.size(); ++i) {
    const Wire& w = wires[i];
    // Written as a negation so that a NaN length is refused as well; the same holds for the radius
    // below.
    if (!(Norm(Sub(w.b, w.a)) > tol)) {
      why = Named(w) + " has no length";
      return std::nullopt;
    }
    if (!(w.radius > 0)) {
      why = Named(w) + " has no radius above 0";
      return std::nullopt;
    }
    if (Norm(Sub(w.b, w.a)) > Norm(Sub(wires[longest].b, wires[longest].a))) longest = i;
  }
  // The longest wire gives the direction because rounded end coordinates turn it the least. Its
  // length has passed the check above, so the division is by a number above zero.
  const Point3 d0 = Sub(wires[longest].b, wires[longest].a);
  const Point3 u = Scale(d0, 1.0 / Norm(d0));

  std::vector<Element> elements;
  std::vector<std::size_t> element_of(wires.size());
  for (std::size_t i = 0; i < wires.size(); ++i) {
    const Wire& w = wires[i];
    // Measures how far the wire drifts sideways over its whole length, not an angle, so a wire
    // given from its other end passes too.
    if (Norm(Across(Sub(w.b, w.a), u)) > tol) {
      why = Named(w) + " is not parallel to the elements";
      return std::nullopt;
    }
    // Without its part along u, the midpoint is the same for all wires on one line, which makes it
    // the key for grouping. The first wire found on a line sets the offset that later ones are
    // compared with.
    const Point3 offset = Across(Scale(Add(w.a, w.b), 0.5), u);
    std::size_t e = 0;
    while (e < elements.size() && Norm(Sub(elements[e].offset, offset)) > tol) ++e;
    if (e == elements.size()) {
      // Tested before adding, so many wires on few lines pass, and the search above never runs
      // over more than kMaxElements entries.
      if (elements.size() == static_cast<std::size_t>(kMaxElements)) {
        why = Named(w) + " makes more than " + std::to_string(kMaxElements) +
              " elements, the most QYX models";
        return std::nullopt;
      }
      elements.push_back({});
      elements.back().offset = offset;
    }
    elements[e].wires.push_back(i);
    element_of[i] = e;
  }

  for (Element& e : elements) {
    double first = INFINITY, last = -INFINITY;
    for (std::size_t i : e.wires) {
      first = std::min({first, Dot(wires[i].a, u), Dot(wires[i].b, u)});
      last = std::max({last, Dot(wires[i].a, u), Dot(wires[i].b, u)});
    }
    // Taken from the outermost ends alone; gaps between them are found later. The value counts
    // from the coordinate origin, so only its difference from another element's middle means
    // anything.
    e.middle = (first + last) / 2;
    if (std::fabs(e.middle - elements[0].middle) > tol) {
      why = Named(wires[e.wires[0]]) + " is not centred on the boom: its element's middle lies " +
            Metres(e.middle - elements[0].middle) + " m along the elements from the first one's";
      return std::nullopt;
    }
  }

  // The boom: the line through the elements' lines, across them.
  Point3 boom{};
  // The element farthest from the first gives the boom's direction most exactly. With offsets 0,
  // -1 and 2 m the boom points towards the last, and the second gets boom = -1. A single element
  // leaves the vector zero and its position 0.
  for (const Element& e : elements) {
    const Point3 d = Sub(e.offset, elements[0].offset);
    if (Norm(d) > Norm(boom)) boom = d;
  }
  if (Norm(boom) > 0) boom = Scale(boom, 1.0 / Norm(boom));
  for (Element& e : elements) {
    const Point3 d = Sub(e.offset, elements[0].offset);
    e.boom = Dot(d, boom);
    if (Norm(Sub(d, Scale(boom, e.boom))) > tol) {
      why = Named(wires[e.wires[0]]) + " is not in the plane of the other elements";
      return std::nullopt;
    }
  }

  // Each element's pieces, joined end to end and symmetric about the boom.
  for (Element& e : elements) {
    for (std::size_t i : e.wires) {
      const double p = Dot(wires[i].a, u) - e.middle;
      const double q = Dot(wires[i].b, u) - e.middle;
      e.pieces.push_back({std::min(p, q), std::max(p, q), wires[i].radius, i});
    }
    // Once sorted, comparing neighbours is enough to find gaps and overlaps, and the last piece
    // ends at the element's tip.
    std::sort(e.pieces.begin(), e.pieces.end(),
              [](const Piece& a, const Piece& b) { return a.lo < b.lo; });
    for (std::size_t k = 1; k < e.pieces.size(); ++k) {
      const Piece& before = e.pieces[k - 1];
      const Piece& here = e.pieces[k];
      if (here.lo > before.hi + tol) {
        why = Named(wires[here.wire]) + " leaves a gap of " + Metres(here.lo - before.hi) +
              " m to " + wires[before.wire].name + " in its element";
        return std::nullopt;
      }
      if (here.lo < before.hi - tol) {
        why = Named(wires[here.wire]) + " overlaps " + wires[before.wire].name;
        return std::nullopt;
      }
    }
    // A piece from 0.5 to 1.2 m needs one from -1.2 to -0.5 m of the same radius. A piece across
    // the boom, from -0.3 to 0.3 m, is its own twin, which is why the search includes the piece
    // itself.
    for (const Piece& p : e.pieces) {
      const bool mirrored = std::any_of(e.pieces.begin(), e.pieces.end(), [&](const Piece& m) {
        return std::fabs(m.lo + p.hi) <= tol && std::fabs(m.hi + p.lo) <= tol &&
               SameRadius(m.radius, p.radius);
      });
      if (!mirrored) {
        why = Named(wires[p.wire]) + " has no twin of its length and radius on the other side of "
              "the boom: its element is not symmetric";
        return std::nullopt;
      }
    }
  }

  // Which elements carry the source and the line's far end.
  auto element_at = [&](const WirePoint& point, const std::string& name, const char* what,
                        const char* rule) -> std::optional<std::size_t> {
    // point.wire must be a valid index into `wires`; it is used here without a test.
    const Wire& w = wires[point.wire];
    const Point3 p = Add(w.a, Scale(Sub(w.b, w.a), point.t));
    const std::size_t e = element_of[point.wire];
    const double off = Dot(p, u) - elements[e].middle;
    // The reach admits a source that sits in a segment beside the centre: on a 2 m wire of 10
    // segments, the middle of segment 5 is 0.1 m off, and a reach of half a segment, 0.1 m,
    // accepts it.
    if (std::fabs(off) > point.reach + tol) {
      why = name + ": " + what + " is " + Metres(std::fabs(off)) + " m from the centre of its " +
            "element (" + w.name + "); " + rule;
      return std::nullopt;
    }
    return e;
  };
  const std::optional<std::size_t> source =
      element_at(s.source, s.source_name, "the source", "QYX feeds an element at its centre");
  if (!source) return std::nullopt;
  std::optional<std::size_t> line;
  if (s.line_end) {
    line = element_at(*s.line_end, s.line_name, "the line's far end",
                      "QYX's phasing line joins two elements' centres");
    if (!line) return std::nullopt;
    // Compares elements, not wires, so a line between two wires of one element is refused too.
    if (*line == *source) {
      why = s.line_name + ": the line starts and ends on one element";
      return std::nullopt;
    }
  }

  // From the rear.
  std::vector<std::size_t> order(elements.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return elements[a].boom < elements[b].boom; });
  // Relies on the pieces being sorted and symmetric: the last one's end is half the element's
  // length.
  auto half_length = [&](std::size_t e) { return elements[e].pieces.back().hi; };
  bool reverse;
  if (line) {
    // The boom's sign came from whichever element was listed first, so the order may run from the
    // front. The line's element has to come before the source's.
    reverse = elements[*line].boom > elements[*source].boom;
  } else {
    // Only the two end elements are compared. Half lengths of 4.8 m first and 5.2 m last reverse
    // the order; a difference within tol leaves it as it is.
    reverse = half_length(order.back()) > half_length(order.front()) + tol;
  }
  if (reverse) std::reverse(order.begin(), order.end());
  // Counts from 1 and is right only after the reversal above.
  auto number_of = [&](std::size_t e) {
    return static_cast<int>(std::find(order.begin(), order.end(), e) - order.begin()) + 1;
  };

  YagiDesign d{};
  d.Numel = static_cast<int>(elements.size());
  if (line) {
    const int l = number_of(*line);
    const int src = number_of(*source);
    // The line's element already comes before the source's, so any other difference means that an
    // element lies between them, as with 2 and 4.
    if (src != l + 1) {
      why = s.line_name + ": the line joins two elements that are not neighbours; QYX's phasing "
            "line joins the driven pair";
      return std::nullopt;
    }
    if (l != 2) {
      why = s.line_name + ": the line's element has " + std::to_string(l - 1) +
            " elements behind it; QYX's phased pair are elements 2 and 3 from the rear, "
            "behind one reflector";
      return std::nullopt;
    }
    // The line's element is number 2 and the source's its next neighbour, so the source is on
    // element 3.
    d.Feed = {FeedKind::kPhased, 3};
    d.TransZo = s.TransZo;
  } else {
    d.Feed = {FeedKind::kSingle, number_of(*source)};
  }

  for (int i = 1; i <= d.Numel; ++i) {
    const Element& e = elements[order[i - 1]];
    // The tubes of the +side, from the boom outwards.
    struct Tube {
      double length;
      double radius;
      std::size_t wire;
    };
    std::vector<Tube> tubes;
    for (const Piece& p : e.pieces) {
      // Drops the pieces of the other side; symmetry makes them redundant. A piece across the boom
      // is cut at 0 on the next line, so -0.3 to 0.3 m gives a tube of 0.3 m.
      if (p.hi <= tol) continue;
      tubes.push_back({p.hi - std::max(p.lo, 0.0), p.radius, p.wire});
    }
    // Merging happens only when there are too many tubes; otherwise wires of equal radius stay
    // separate segments. Radii of 10, 10 and 6 mm would merge into two tubes, the first with both
    // lengths added.
    if (tubes.size() > static_cast<std::size_t>(kMaxSegments)) {
      // Wires of one radius in a row are one tube to QYX.
      std::vector<Tube> merged;
      for (const Tube& t : tubes) {
        if (!merged.empty() && SameRadius(merged.back().radius, t.radius)) {
          merged.back().length += t.length;
        } else {
          merged.push_back(t);
        }
      }
      tubes = merged;
    }
    if (tubes.size() > static_cast<std::size_t>(kMaxSegments)) {
      why = Named(wires[e.wires[0]]) + ": its element has " + std::to_string(tubes.size()) +
            " tubes on each side of the boom; QYX models at most " + std::to_string(kMaxSegments);
      return std::nullopt;
    }
    d.MaxSeg(i) = static_cast<int>(tubes.size());
    for (std::size_t j = 0; j < tubes.size(); ++j) {
      const int seg = static_cast<int>(j) + 1;
      d.SegDia(i, seg) = Inches(2 * tubes[j].radius);
      d.SegLen(i, seg) = Inches(tubes[j].length);
    }
    // Spacing i runs from element i to element i + 1, which is order[i] counted from 0; the last
    // element has none. The absolute value is needed because boom falls along a reversed order.
    if (i < d.Numel) {
      d.ElSpace(i) = Inches(std::fabs(elements[order[i]].boom - e.boom));
    }
  }
  return d;
}

// Checks the whole text before converting any of it: one invalid byte anywhere makes every byte
// from 0x80 up, even those of valid characters, appear as a code.
LabelText LabelFromText(std::string_view text, bool& cut) {
  // The characters of the text, each as it is kept.
  std::vector<std::string> shown;
  // Bytes in each character, noted by the check so that the conversion can step through without
  // decoding again.
  std::vector<std::size_t> lengths;
  // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
  bool utf8 = true;
  for (std::size_t i = 0; i < text.size() && utf8;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length. 0 marks a byte that cannot start a character, such
    // as a continuation byte.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // Also guards the reads below: a character cut short by the end of the text clears utf8, and
    // the inner loop does not run.
    utf8 = n > 0 && i + n <= text.size();
    std::uint32_t code = n == 1 ? c : n == 2 ? c & 0x1fu : n == 3 ? c & 0x0fu : c & 0x07u;
    for (std::size_t k = 1; utf8 && k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      utf8 = (t & 0xc0) == 0x80;
      code = (code << 6) | (t & 0x3fu);
    }
    // The smallest code that needs each length: the bytes C0 AF decode to 0x2F, below 0x80, and
    // are refused as overlong.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    utf8 = utf8 && code >= kLeast[n] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    lengths.push_back(n);
    i += std::max<std::size_t>(n, 1);
  }
  if (utf8) {
    std::size_t i = 0;
    for (std::size_t n : lengths) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // A zero-width no-break space (a byte-order mark an editor left
      // inside the text) shows as nothing: taken as a blank, as a
      // control character is, it cannot start a label.
      const bool invisible = text.substr(i, n) == "\xef\xbb\xbf";
      shown.push_back((n == 1 && (c < 0x20 || c == 0x7f)) || invisible
                          ? std::string(" ")
                          : std::string(text.substr(i, n)));
      i += n;
    }
  } else {
    // Not UTF-8 (an older file's Shift_JIS, say): every byte above ASCII
    // as its code.
    for (char ch : text) {
      // Through unsigned char, because a signed char above ASCII would be negative and give a
      // wrong index into kHex.
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 0x80) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // The four bytes form one entry, so the cut below cannot split a code: byte 0x83 is kept
        // as \x83 or dropped whole.
        shown.push_back(std::string("\\x") + kHex[c >> 4] + kHex[c & 0xf]);
      } else {
        shown.push_back(c < 0x20 || c == 0x7f ? std::string(" ") : std::string(1, ch));
      }
    }
  }
  while (!shown.empty() && shown.back() == " ") shown.pop_back();
  // Blanks are trimmed before the width is counted, so they neither use up the label nor set
  // `cut`.
  std::size_t first = 0;
  while (first < shown.size() && shown[first] == " ") ++first;
  std::string label_text;
  cut = false;
  for (std::size_t k = first; k < shown.size(); ++k) {
    // Counts bytes, not characters, and stops at the first entry that does not fit: with one byte
    // left, a character of three bytes ends the label and sets `cut`.
    if (label_text.size() + shown[k].size() > static_cast<std::size_t>(kLabelWidth)) {
      cut = true;
      break;
    }
    label_text += shown[k];
  }
  LabelText label;
  // The label is padded with blanks and has no terminator; text with nothing visible gives an
  // all-blank label.
  label.fill(' ');
  std::copy(label_text.begin(), label_text.end(), label.begin());
  return label;
}

}  // namespace qyx
