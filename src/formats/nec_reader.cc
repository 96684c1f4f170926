/*
 * Reads a NEC-2 deck into a Yagi design, or into its bare wires. One pass over the cards builds
 * the wire list, then sets aside the source, the phasing line, the frequencies and the ground.
 * Once the list is final, segment numbers are turned into points on wires and the whole goes to
 * WiresToYagi, whose design then gets its ground height, label and band. The list's order matters:
 * wire numbers, segment counts and GM's choice of wires follow it. A refusal is kept as the read's
 * error, which ends the pass and goes back to the caller.
 */
#include "formats/nec_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "formats/decimal_number.h"
#include "formats/file_text.h"
#include "formats/wire_yagi.h"

namespace qyx {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A TL card's length and the straight distance it stands for agree to this
// share.
constexpr double kLineLengthShare = 1e-4;

// One card: its name, its line and its numbers (missing ones are 0).
struct Card {
  // Two characters in upper case, or one when the line holds no more; it is not empty after
  // NextCard, so name[0] can be read.
  std::string name;
  int line = 0;
  std::string comment;  // the text after the name, for CM and CE
  // In the order of the file, whole and real numbers alike, so one index from 0 runs over both: on
  // a GW card the tag is 0, the first X is 2 and the radius is 8.
  std::vector<double> numbers;

  double F(std::size_t i) const { return i < numbers.size() ? numbers[i] : 0.0; }
};

// A wire as the geometry cards build it.
struct NecWire {
  Point3 a, b;
  // 0 from a GW card means that a GC card must follow with the radius.
  double radius = 0;
  // Wide: GM and GX raise tags by up to 1e9 a copy or a plane, and a deck
  // may hold wires of up to 1e9 segments each.
  long long tag = 0;
  long long segments = 1;
  int line = 0;       // the card that made it
  std::string made;   // "" for a GW card, else the card that copied it
};

// Holds the state of one read. Read and ReadGeometry both start a pass at the top of the text and
// add to wires_, and Read moves read_ out, so an object serves for a single call of one of them.
class DeckReader : FormatReader {
 public:
  DeckReader(std::string_view text, const FormatOptions& options)
      : text_(text), options_(options) {}

  FormatRead Read();
  NecGeometry ReadGeometry();

 private:
  // Reads the cards up to EN, or to the end of the geometry when
  // `geometry_only`; false when a card is refused.
  bool ReadCards(bool geometry_only);
  // `at` is the offset of the next unread line and `line` the number of the last one taken, from
  // 1; the caller keeps both between calls. False means the end of the text or a refused number,
  // which read_.error tells apart.
  bool NextCard(std::size_t& at, Card& card, int& line);
  bool Int(const Card& c, std::size_t i, int& value);
  bool Geometry(const Card& c);
  bool Program(const Card& c);
  bool Move(const Card& c, long long increment, int copies, Point3 turn, Point3 shift,
            int first_tag);
  void Reflect(const Card& c, long long increment, int planes);
  std::optional<WirePoint> Segment(const Card& c, int tag, int segment);
  std::string WireName(std::size_t i) const;

  // A view and a reference, not copies: the caller must keep the text and the options alive while
  // the reader works.
  std::string_view text_;
  const FormatOptions& options_;
  std::vector<NecWire> wires_;
  // Set by GE, or by the first program card when GE is left out; a geometry card after that is
  // refused.
  bool geometry_done_ = false;
  // True from a GW card of radius 0 until its GC card; the wire that waits is then the last one in
  // wires_.
  bool awaiting_gc_ = false;
  std::string label_;
  bool have_label_ = false;
  int label_line_ = 1;
  // EX and TL may come in either order, so both cards are kept whole and compared in Read, after
  // the pass.
  std::optional<Card> source_;
  std::optional<Card> line_;
  std::optional<Card> frequencies_;
  int ground_line_ = 0;  // the GE or GN card that put a ground under the beam
};

// A field of the file as a message quotes it: printable ASCII as it is,
// any other byte as \xHH, at most 24 bytes of it.
std::string FieldText(std::string_view field) {
  // Counts bytes of the file, not characters shown: 24 bytes that all need a code give 96
  // characters before the dots.
  constexpr std::size_t kMostShown = 24;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < field.size() && i < kMostShown; ++i) {
    // Unsigned, since a plain char may be negative above 0x7f and would then index outside kHex.
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      // For 0xE9 the upper four bits are 14 (E) and the lower four are 9, which gives \xE9.
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 0xf];
    }
  }
  if (field.size() > kMostShown) shown += "...";
  return shown;
}

// The carriage return is here so that lines ending in CR LF lose it. Separators in a row make one
// gap: "1,,2" is two numbers, not three with an empty one between.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

bool DeckReader::NextCard(std::size_t& at, Card& card, int& line) {
  while (at < text_.size()) {
    // The last line may lack its newline; find then gives npos, which min brings down to the end
    // of the text.
    const std::size_t end = std::min(text_.find('\n', at), text_.size());
    std::string_view raw = text_.substr(at, end - at);
    at = end + 1;
    ++line;
    while (!raw.empty() && IsSeparator(raw.back())) raw.remove_suffix(1);
    // The blanks cut from the front are counted, so that an error can give the column in the line
    // as the file has it.
    std::size_t first = 0;
    while (first < raw.size() && (raw[first] == ' ' || raw[first] == '\t')) ++first;
    raw.remove_prefix(first);
    if (raw.empty()) continue;
    card = Card{};
    card.line = line;
    // The name is the first two characters whether or not a blank follows, so "GW1 5" is a GW card
    // with the numbers 1 and 5.
    card.name = std::string(raw.substr(0, std::min<std::size_t>(2, raw.size())));
    for (char& c : card.name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    std::string_view rest = raw.substr(card.name.size());
    // Taken before the fields are parsed, since the text of a comment need not be numbers.
    if (card.name == "CM" || card.name == "CE") {
      while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
      card.comment = std::string(rest);
      return true;
    }
    std::size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && IsSeparator(rest[i])) ++i;
      if (i >= rest.size()) break;
      const std::size_t start = i;
      while (i < rest.size() && !IsSeparator(rest[i])) ++i;
      const std::string_view field = rest.substr(start, i - start);
      const std::optional<double> value = ParseDecimal(field);
      // The column counts from 1 in the whole line. In "  GW 1 x" two blanks are cut, the name
      // takes two characters and x starts at 3 in the rest, so it stands in column 2 + 2 + 3 + 1 =
      // 8.
      if (!value) {
        return Fail(line, card.name + " card: \"" + FieldText(field) + "\" (column " +
                              std::to_string(first + card.name.size() + start + 1) +
                              ") is not a number");
      }
      card.numbers.push_back(*value);
    }
    return true;
  }
  return false;
}


// Reads number i of the card as an int; a missing one gives 0. Messages count the numbers from 1.
// `value` is left alone when the number is refused.
bool DeckReader::Int(const Card& c, std::size_t i, int& value) {
  const double v = c.F(i);
  if (v != std::floor(v)) {
    return Fail(c.line, c.name + " card: its number " + std::to_string(i + 1) +
                            " must be a whole number");
  }
  // Must come before the cast: converting a double outside int's range is undefined.
  if (std::fabs(v) > kMostWholeNumber) {
    return Fail(c.line, c.name + " card: its number " + std::to_string(i + 1) +
                            " must be a whole number " + WholeNumberRangeText());
  }
  value = static_cast<int>(v);
  return true;
}

// Numbers the wires from 1 in list order, copies included: index 2 with tag 7, copied by GM, is
// "wire 3 (tag 7, made by the GM card)".
std::string DeckReader::WireName(std::size_t i) const {
  const NecWire& w = wires_[i];
  std::string name = "wire " + std::to_string(i + 1) + " (tag " + std::to_string(w.tag);
  if (!w.made.empty()) name += ", made by the " + w.made + " card";
  return name + ")";
}

// NEC-2's rotation: about X, then Y, then Z (degrees), then the shift.
Point3 Transform(Point3 p, Point3 turn, Point3 shift) {
  const double rx = turn.x * kPi / 180, ry = turn.y * kPi / 180, rz = turn.z * kPi / 180;
  const double sx = std::sin(rx), cx = std::cos(rx);
  const double sy = std::sin(ry), cy = std::cos(ry);
  const double sz = std::sin(rz), cz = std::cos(rz);
  // The three turns multiplied into one matrix, X applied first. A turn of 90 about Z alone gives
  // xx = 0 and yx = 1 to rounding, so (1, 0, 0) goes to (0, 1, 0).
  const double xx = cy * cz, xy = sx * sy * cz - cx * sz, xz = cx * sy * cz + sx * sz;
  const double yx = cy * sz, yy = sx * sy * sz + cx * cz, yz = cx * sy * sz - sx * cz;
  const double zx = -sy, zy = sx * cy, zz = cx * cy;
  return {xx * p.x + xy * p.y + xz * p.z + shift.x, yx * p.x + yy * p.y + yz * p.z + shift.y,
          zx * p.x + zy * p.y + zz * p.z + shift.z};
}

// As NEC-2 moves them: the whole structure when the first tag is 0, else
// the first wire with that tag and every wire after it in the list,
// whatever their own tags.
bool DeckReader::Move(const Card& c, long long increment, int copies, Point3 turn, Point3 shift,
                      int first_tag) {
  std::size_t first = 0;
  if (first_tag != 0) {
    while (first < wires_.size() && wires_[first].tag != first_tag) ++first;
    if (first == wires_.size()) {
      return Fail(c.line, "GM card: no wire has tag " + std::to_string(first_tag) +
                              ", the first tag it moves (0 moves the whole structure)");
    }
  }
  std::vector<std::size_t> chosen;
  for (std::size_t i = first; i < wires_.size(); ++i) chosen.push_back(i);
  // Without copies the wires move in place and keep the line and the card that made them, so
  // messages still point at their own cards.
  if (copies == 0) {
    for (std::size_t i : chosen) {
      NecWire& w = wires_[i];
      w.a = Transform(w.a, turn, shift);
      w.b = Transform(w.b, turn, shift);
      // Tag 0 stands for a wire without a tag, so it stays 0 whatever the increment.
      if (w.tag != 0) w.tag += increment;
    }
    return true;
  }
  // Values, not pointers, since push_back may move the storage of wires_. They carry over from one
  // round to the next, so the moves add up: a shift of 1 m with 3 copies puts wires at 1, 2 and 3
  // m from the first, and an increment of 10 takes tag 1 to 11, 21 and 31.
  std::vector<NecWire> previous;
  for (std::size_t i : chosen) previous.push_back(wires_[i]);
  for (int k = 1; k <= copies; ++k) {
    for (NecWire& w : previous) {
      w.a = Transform(w.a, turn, shift);
      w.b = Transform(w.b, turn, shift);
      if (w.tag != 0) w.tag += increment;
      w.line = c.line;
      w.made = "GM";
      wires_.push_back(w);
    }
  }
  return true;
}

void DeckReader::Reflect(const Card& c, long long increment, int planes) {
  // The digits of planes: 100 reflects x, 10 y, 1 z; each reflection
  // doubles the structure, the new half's tags raised by the increment,
  // which doubles from one plane to the next.
  const std::array<int, 3> digits = {planes / 100 % 10, planes / 10 % 10, planes % 10};
  // Z goes first, then Y, then X, and the new tags depend on that order. One wire of tag 1 with
  // planes 110 and increment 1 gains tag 2 from Y; the increment is then 2, and X adds tags 3 and
  // 4.
  for (int axis = 2; axis >= 0; --axis) {
    if (digits[static_cast<std::size_t>(axis)] == 0) continue;
    // Fixed before the loop, which lengthens the list: the new wires must not be reflected again
    // in the same plane.
    const std::size_t n = wires_.size();
    for (std::size_t i = 0; i < n; ++i) {
      NecWire w = wires_[i];
      for (Point3* p : {&w.a, &w.b}) {
        if (axis == 0) p->x = -p->x;
        if (axis == 1) p->y = -p->y;
        if (axis == 2) p->z = -p->z;
      }
      if (w.tag != 0) w.tag += increment;
      w.line = c.line;
      w.made = "GX";
      wires_.push_back(w);
    }
    // Reached just for planes that were reflected, so a skipped plane leaves the increment as it
    // was.
    increment *= 2;
  }
}

// The point of segment `segment` of tag `tag` (tag 0: the segment's number
// in the whole structure), with half a segment's reach.
std::optional<WirePoint> DeckReader::Segment(const Card& c, int tag, int segment) {
  // Segments passed so far on matching wires. Wires that share a tag are therefore numbered
  // through as one run, in list order.
  long long before = 0;
  for (std::size_t i = 0; i < wires_.size(); ++i) {
    const NecWire& w = wires_[i];
    if (tag != 0 && w.tag != tag) continue;
    // A segment number of 0 or below fits no wire and ends in the error after the loop.
    if (segment > before && segment <= before + w.segments) {
      const double length = std::sqrt((w.b.x - w.a.x) * (w.b.x - w.a.x) +
                                      (w.b.y - w.a.y) * (w.b.y - w.a.y) +
                                      (w.b.z - w.a.z) * (w.b.z - w.a.z));
      WirePoint p;
      p.wire = i;
      // The middle of the segment as a share of the way from a to b: segment 3 of a 5-segment wire
      // gives (3 - 0.5) / 5 = 0.5, the wire's centre.
      p.t = (static_cast<double>(segment - before) - 0.5) / static_cast<double>(w.segments);
      p.reach = length / static_cast<double>(w.segments) / 2;
      return p;
    }
    before += w.segments;
  }
  Fail(c.line, c.name + " card: there is no segment " + std::to_string(segment) +
                   (tag != 0 ? " on tag " + std::to_string(tag) : std::string(" in the structure")));
  return std::nullopt;
}

// Works on wires_ at once, so a card that moves, copies or scales acts on the wires above it in
// the deck and not on those below.
bool DeckReader::Geometry(const Card& c) {
  const std::string& n = c.name;
  // Tested ahead of the card's own meaning, so it also refuses a program card, which ReadCards
  // hands in for this purpose. The message points at the GW card, where the radius is missing, and
  // not at the card just read.
  if (awaiting_gc_ && n != "GC") {
    return Fail(wires_.back().line, "GW card: wire " + std::to_string(wires_.size()) +
                                        " has radius 0 and no GC card gives it one");
  }
  if (n == "GW") {
    NecWire w;
    int tag = 0, segments = 0;
    if (!Int(c, 0, tag) || !Int(c, 1, segments)) return false;
    w.tag = tag;
    w.segments = segments;
    w.a = {c.F(2), c.F(3), c.F(4)};
    w.b = {c.F(5), c.F(6), c.F(7)};
    w.radius = c.F(8);
    w.line = c.line;
    // Segment divides by this count, so it must not be 0.
    if (w.segments < 1) return Fail(c.line, "GW card: a wire needs at least one segment");
    wires_.push_back(w);
    // A radius left off the card reads as 0 too, and so also waits for a GC card.
    awaiting_gc_ = w.radius == 0;
    return true;
  }
  if (n == "GC") {
    if (!awaiting_gc_) return Fail(c.line, "GC card: no GW card of radius 0 before it");
    awaiting_gc_ = false;
    const double r1 = c.F(3), r2 = c.F(4);
    if (r1 != r2) {
      return Fail(c.line, "GC card: a radius graded along the wire; QYX models tubes of one "
                          "radius each");
    }
    wires_.back().radius = r1;
    return true;
  }
  if (n == "GM") {
    int increment = 0, copies = 0, first_tag = 0;
    // The first tag is the ninth number, after three turns and three shifts; left out, it is 0 and
    // the whole structure moves.
    if (!Int(c, 0, increment) || !Int(c, 1, copies) || !Int(c, 8, first_tag)) return false;
    if (copies < 0) return Fail(c.line, "GM card: the copies must be 0 or more");
    // Worked in double because the product could overflow an int. The added 1 keeps the limit in
    // force with no wires yet. With 9 wires, 10000 copies give exactly 100000 and still pass.
    if (static_cast<double>(copies) * static_cast<double>(wires_.size() + 1) > 100000) {
      return Fail(c.line, "GM card: more copies than any Yagi has wires");
    }
    return Move(c, increment, copies, {c.F(2), c.F(3), c.F(4)}, {c.F(5), c.F(6), c.F(7)},
                first_tag);
  }
  if (n == "GX") {
    int increment = 0, planes = 0;
    if (!Int(c, 0, increment) || !Int(c, 1, planes)) return false;
    if (planes < 0 || planes > 111) return Fail(c.line, "GX card: the planes are 0 or 1 each");
    // Three planes make eight times the wires, so this holds the list to 80000 after the card.
    if (wires_.size() > 10000) return Fail(c.line, "GX card: more wires than any Yagi has");
    Reflect(c, increment, planes);
    return true;
  }
  if (n == "GS") {
    const double scale = c.F(2);
    if (!(scale > 0)) return Fail(c.line, "GS card: the scale must be above 0");
    // Both ends and the radius take the same factor, which keeps the proportions: a scale of
    // 0.0254 turns a coordinate of 100 into 2.54.
    for (NecWire& w : wires_) {
      for (Point3* p : {&w.a, &w.b}) *p = {p->x * scale, p->y * scale, p->z * scale};
      w.radius *= scale;
    }
    return true;
  }
  if (n == "GE") {
    int ground = 0;
    if (!Int(c, 0, ground)) return false;
    geometry_done_ = true;
    if (ground != 0) {
      if (options_.ignore_ground) {
        Warn(c.line, "GE card: the ground plane is ignored; the design is in free space");
        return true;
      }
      // NEC-2's ground is perfect until a GN card says otherwise.
      ground_line_ = c.line;
      // This stands until a GN card replaces it; GN -1 puts back a default Ground.
      read_.ground.kind = GroundKind::kPerfect;
    }
    return true;
  }
  if (n == "GA" || n == "GH" || n == "GR" || n == "GF" || n == "SP" || n == "SM" || n == "SC" ||
      n == "SC") {
    const char* what = n == "GA"   ? "an arc"
                       : n == "GH" ? "a helix"
                       : n == "GR" ? "a structure repeated around an axis"
                       : n == "GF" ? "a structure from a Green's function file"
                                   : "a surface patch";
    return Fail(c.line, n + " card: " + what + "; QYX models straight parallel elements only");
  }
  return Fail(c.line, n + " card: not a NEC-2 geometry card");
}

// Checks a card after the geometry. EX, TL and the first FR card are stored for Read to work out,
// while a ground goes straight into read_.
bool DeckReader::Program(const Card& c) {
  const std::string& n = c.name;
  if (n == "EX") {
    if (source_) {
      return Fail(c.line, "EX card: two sources (lines " + std::to_string(source_->line) + " and " +
                              std::to_string(c.line) +
                              "); QYX drives one element, or two joined by a line");
    }
    int type = 0;
    if (!Int(c, 0, type)) return false;
    if (type != 0 && type != 5) {
      return Fail(c.line, "EX card of type " + std::to_string(type) +
                              ": QYX is driven by a voltage source (type 0 or 5)");
    }
    source_ = c;
    return true;
  }
  if (n == "TL") {
    if (line_) return Fail(c.line, "TL card: two lines; QYX has one phasing line");
    line_ = c;
    return true;
  }
  if (n == "NT") return Fail(c.line, "NT card: a network; QYX models a phasing line only");
  if (n == "LD") {
    int type = 0;
    if (!Int(c, 0, type)) return false;
    if (type == -1) return true;  // clears the loads
    if (type == 5) {
      Warn(c.line, "LD card: the wire conductivity is left out; QYX models lossless metal");
      return true;
    }
    return Fail(c.line, "LD card: a load (type " + std::to_string(type) +
                            "); QYX models elements without loads");
  }
  if (n == "FR") {
    if (frequencies_) {
      Warn(c.line, "FR card: a later FR card is passed over; the band is the first one's");
      return true;
    }
    frequencies_ = c;
    return true;
  }
  if (n == "GN" || n == "GD") {
    int kind = 0;
    if (!Int(c, 0, kind)) return false;
    // Comes before the ignore_ground test, since this card takes the ground away and calls for no
    // warning.
    if (n == "GN" && kind == -1) {
      read_.ground = Ground{};
      return true;
    }
    // Comes before the refusals below, so that a deck with a cliff or a radial screen can still be
    // read when its ground is ignored.
    if (options_.ignore_ground) {
      Warn(c.line, n + " card: the ground is ignored; the design is in free space");
      return true;
    }
    if (n == "GD") {
      return Fail(c.line, "GD card: a second ground medium (a cliff); QYX models one ground "
                          "(--ignore-ground reads the deck as free space)");
    }
    int radials = 0;
    if (!Int(c, 1, radials)) return false;
    if (radials != 0) {
      return Fail(c.line, "GN card: a radial-wire ground screen; QYX models a plain ground "
                          "(--ignore-ground reads the deck as free space)");
    }
    ground_line_ = c.line;
    if (kind == 1) {
      // Starts from a fresh Ground so that no constants stay from an earlier GN card. The height
      // is not on the card; Read takes it from the wires.
      read_.ground = Ground{};
      read_.ground.kind = GroundKind::kPerfect;
      return true;
    }
    if (kind != 0 && kind != 2) {
      return Fail(c.line, "GN card of type " + std::to_string(kind) +
                              ": QYX models a perfect (1) or a real ground (0 or 2)");
    }
    // The fifth and sixth numbers: "GN 2 0 0 0 13 0.005" gives a permittivity of 13 and a
    // conductivity of 0.005 S/m.
    const double permittivity = c.F(4), conductivity = c.F(5);
    if (!(permittivity >= 1.0 && permittivity <= 100.0)) {
      return Fail(c.line, "GN card: the ground's relative permittivity must be from 1 to 100");
    }
    if (!(conductivity >= 0.0 && conductivity <= 100.0)) {
      return Fail(c.line, "GN card: the ground's conductivity must be from 0 to 100 S/m");
    }
    read_.ground = Ground{};
    read_.ground.kind = GroundKind::kReal;
    read_.ground.permittivity = static_cast<float>(permittivity);
    read_.ground.conductivity = static_cast<float>(conductivity);
    if (kind == 0) {
      Warn(c.line, "GN card: NEC-2's reflection-coefficient ground (type 0) is read as the "
                   "ground of those constants, which QYX models by its reflection coefficient");
    }
    return true;
  }
  // Passed over without a warning, though NextCard has by then refused any field on them that is
  // not a number.
  static constexpr std::array<const char*, 13> kOutputOnly = {
      "RP", "XQ", "NE", "NH", "PQ", "PT", "KH", "NX", "EK", "WG", "CP", "PL", "ZO"};
  if (std::find(kOutputOnly.begin(), kOutputOnly.end(), n) != kOutputOnly.end()) return true;
  return Fail(c.line, n + " card: not a NEC-2 card QYX reads");
}

bool DeckReader::ReadCards(bool geometry_only) {
  std::size_t at = 0;
  int line = 0;
  Card c;
  // The geometry test stands before NextCard, so a geometry-only read takes no card after GE and a
  // bad number further down cannot spoil it.
  while (read_.error.empty() && !(geometry_only && geometry_done_) && NextCard(at, c, line)) {
    if (c.name == "CM" || c.name == "CE") {
      std::string_view text = c.comment;
      // Rules and empty comments do not serve as a label; the first other comment does, less its
      // "QYX design:" prefix. "CM QYX design: Six element" gives "Six element".
      const bool banner = text.starts_with("---") || text.empty();
      constexpr std::string_view kQyx = "QYX design:";
      if (!have_label_ && !banner) {
        if (text.starts_with(kQyx)) text.remove_prefix(kQyx.size());
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        label_ = std::string(text);
        have_label_ = true;
        label_line_ = c.line;
      }
      continue;
    }
    if (c.name == "EN") break;
    // Geometry cards are known by their first letter, G or S. GN and GD share the G but belong to
    // the program part, hence the exception.
    const bool geometry = c.name[0] == 'G' || c.name[0] == 'S';
    const bool ground_card = c.name == "GN" || c.name == "GD";
    if (geometry && !ground_card && !geometry_done_) {
      Geometry(c);
    } else if (geometry && !ground_card) {
      Fail(c.line, c.name + " card: after the end of the geometry (GE)");
    } else {
      // Builds nothing: while a radius is owed Geometry refuses any card but GC, and a GC card
      // cannot reach this branch.
      if (awaiting_gc_) Geometry(c);
      // A deck without GE ends its geometry here, at its first program card.
      geometry_done_ = true;
      if (read_.error.empty() && !geometry_only) Program(c);
    }
  }
  // Catches a deck that stops right after the GW card, with no later card to raise the error.
  if (read_.error.empty() && awaiting_gc_) {
    Fail(wires_.back().line, "GW card: wire " + std::to_string(wires_.size()) +
                                 " has radius 0 and no GC card gives it one");
  }
  return read_.error.empty();
}

// Gives the wires as the geometry cards leave them, asking for no source and not whether they form
// a Yagi. On an error the wire list stays empty.
NecGeometry DeckReader::ReadGeometry() {
  NecGeometry g;
  if (!ReadCards(true)) {
    g.error = read_.error;
    return g;
  }
  for (const NecWire& w : wires_) g.wires.push_back({w.a, w.b, w.radius, w.tag, w.segments});
  return g;
}

FormatRead DeckReader::Read() {
  if (!ReadCards(false)) return std::move(read_);
  if (wires_.empty()) {
    read_.error = "no GW card: the deck has no wires";
    return std::move(read_);
  }
  if (!source_) {
    read_.error = "no EX card: the deck has no source";
    return std::move(read_);
  }

  WireStructure s;
  // Keeps the order of wires_, so that the wire index in a WirePoint from Segment holds in both
  // lists.
  for (std::size_t i = 0; i < wires_.size(); ++i) {
    s.wires.push_back({wires_[i].a, wires_[i].b, wires_[i].radius, WireName(i), wires_[i].line});
  }
  int tag = 0, seg = 0;
  if (!Int(*source_, 1, tag) || !Int(*source_, 2, seg)) return std::move(read_);
  const std::optional<WirePoint> source = Segment(*source_, tag, seg);
  if (!source) return std::move(read_);
  s.source = *source;
  s.source_name = "line " + std::to_string(source_->line) + ": EX card";
  if (line_) {
    const Card& t = *line_;
    s.line_name = "line " + std::to_string(t.line) + ": TL card";
    int t1 = 0, s1 = 0, t2 = 0, s2 = 0;
    if (!Int(t, 0, t1) || !Int(t, 1, s1) || !Int(t, 2, t2) || !Int(t, 3, s2)) return std::move(read_);
    const std::optional<WirePoint> end1 = Segment(t, t1, s1);
    if (!end1) return std::move(read_);
    const std::optional<WirePoint> end2 = Segment(t, t2, s2);
    if (!end2) return std::move(read_);
    // Comparing t exactly is enough, since both points come from the same arithmetic in Segment.
    // With two 5-segment wires, segment 3 of the second by its own tag and segment 8 by tag 0 both
    // give (3 - 0.5) / 5 = 0.5.
    auto same = [](const WirePoint& p, const WirePoint& q) { return p.wire == q.wire && p.t == q.t; };
    if (!same(*end1, *source) && !same(*end2, *source)) {
      Fail(t.line, "TL card: the line does not start at the source's segment; QYX's phasing line "
                   "joins the source to the element behind it");
      return std::move(read_);
    }
    // The card may name the source's end first or second; the other end is the one to hand on.
    const WirePoint far = same(*end1, *source) ? *end2 : *end1;
    const double zo = t.F(4);
    // An impedance of 0 is refused here as well. The sign just marks the crossing and is dropped
    // below: -100 becomes a TransZo of 100.
    if (!(zo < 0)) {
      Fail(t.line, "TL card: an uncrossed line; QYX's phasing line is crossed, which NEC writes as "
                   "a negative impedance");
      return std::move(read_);
    }
    if (t.F(6) != 0 || t.F(7) != 0 || t.F(8) != 0 || t.F(9) != 0) {
      Fail(t.line, "TL card: shunt admittances at the line's ends; QYX's line has none");
      return std::move(read_);
    }
    auto point = [&](const WirePoint& p) {
      const NecWire& w = wires_[p.wire];
      return Point3{w.a.x + (w.b.x - w.a.x) * p.t, w.a.y + (w.b.y - w.a.y) * p.t,
                    w.a.z + (w.b.z - w.a.z) * p.t};
    };
    const Point3 p = point(far), q = point(*source);
    const double distance =
        std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    const double length = t.F(5);
    // A length of 0 or none stands for the straight distance and needs no check. Otherwise, over
    // 0.5 m the length may differ by 0.05 mm.
    if (length != 0 && std::fabs(length - distance) > kLineLengthShare * distance) {
      Fail(t.line, std::string("TL card: a line ") + (length > distance ? "longer" : "shorter") +
                       " than the straight distance between its ends (" +
                       TrimmedDecimalText(distance, 4) +
                       " m); QYX's phasing line runs straight, velocity factor 1");
      return std::move(read_);
    }
    s.line_end = far;
    s.TransZo = static_cast<float>(-zo);
  }

  std::string why;
  const std::optional<YagiDesign> design = WiresToYagi(s, why);
  if (!design) {
    read_.error = why;
    return std::move(read_);
  }
  read_.design = *design;
  if (!read_.ground.IsFree()) {
    // Over a ground the elements lie level at one height above it, and
    // along it.
    double low = s.wires.front().a.z, high = low;
    for (const Wire& w : s.wires) {
      for (const Point3& p : {w.a, w.b}) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
      }
    }
    // The tolerance grows with the height above 1 m, and below that stays what it is at 1 m, so a
    // beam near z = 0 is not held to a vanishing one.
    if (high - low > kWireTolerance * std::max(1.0, std::fabs(high))) {
      Fail(ground_line_, "a beam over a ground must lie level, its elements and boom at one "
                         "height; QYX models horizontal beams over ground");
      return std::move(read_);
    }
    // The design's height is in inches: wires at z = 12.7 m give 500.
    const float height = static_cast<float>(low / kMetresPerInch);
    if (!(height > 0.0f)) {
      Fail(ground_line_, "the beam must stand above the ground (z above 0)");
      return std::move(read_);
    }
    read_.ground.height = height;
  }
  bool cut = false;
  read_.design.Label = LabelFromText(label_, cut);
  if (cut) Warn(label_line_, "the label is cut to " + std::to_string(kLabelWidth) + " bytes");

  Band band{};
  // A band in the options takes the place of the FR card, whose values are then not checked.
  if (!options_.band && !frequencies_) {
    read_.error = "no FR card: the deck gives no frequency (a band given with the design "
                  "takes its place)";
    return std::move(read_);
  }
  if (!options_.band) {
    const Card& f = *frequencies_;
    int kind = 0, count = 0;
    if (!Int(f, 0, kind) || !Int(f, 1, count)) return std::move(read_);
    const double first = f.F(4), step = f.F(5);
    double last = first;
    // Kind 1 multiplies by the step, other kinds add it, count - 1 times: 14 MHz with a step of
    // 0.05 and a count of 8 ends at 14.35, while 14 MHz with a factor of 1.01 and a count of 3
    // ends at about 14.281.
    if (count > 1) last = kind == 1 ? first * std::pow(step, count - 1) : first + (count - 1) * step;
    if (!(first > 0) || !(last > 0)) {
      Fail(f.line, "FR card: the frequencies must be above 0 MHz");
      return std::move(read_);
    }
    // Both ends are held to the limits. The larger is picked by value, since a negative step or a
    // factor below 1 makes the first frequency the higher one.
    if (const std::string limit = FrequencyLimitText(std::max(first, last)); !limit.empty()) {
      Fail(f.line, "FR card: " + limit);
      return std::move(read_);
    }
    if (const std::string limit = FrequencyLimitText(std::min(first, last)); !limit.empty()) {
      Fail(f.line, "FR card: " + limit);
      return std::move(read_);
    }
    // A count of 0 or less, or a step that leads nowhere, also leaves a single frequency, which
    // needs a width to make a band.
    if (count <= 1 || last == first) {
      band = BandAround(first);
      Warn(f.line, "FR card: one frequency; the band is 1 % below to 1 % above it");
    } else {
      band = {static_cast<float>(first), static_cast<float>(last)};
    }
  }
  // `band` is still all zeros when the options hold one; options_ goes along with it.
  FinishDesign(options_, band);
  return std::move(read_);
}

}  // namespace

// Judges by the first card alone, after blanks and empty lines: it must be a comment or a wire.
bool LooksNecDeck(std::string_view bytes) {
  const std::string own = ReaderText(bytes);
  const std::string_view text = own;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
    ++i;
  }
  const std::string_view head = text.substr(i, 3);
  if (head.size() < 2) return false;
  // Card names in either case, as NEC-2's readers take them.
  std::string name(head.substr(0, 2));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name != "CM" && name != "CE" && name != "GW") return false;
  // The name must end there, which is stricter than NextCard: text that starts with a word such as
  // "Center" would otherwise pass as a CE card.
  return head.size() == 2 || IsSeparator(head[2]) || head[2] == '\n';
}

FormatRead ReadNecDeck(std::string_view bytes, const FormatOptions& options) {
  // A local that outlives the reader, which keeps just a view of it.
  const std::string text = ReaderText(bytes);
  return DeckReader(text, options).Read();
}

NecGeometry ReadNecGeometry(std::string_view bytes) {
  const std::string text = ReaderText(bytes);
  // Defaults are enough, since no ground, band or warning goes into a NecGeometry.
  const FormatOptions options;
  return DeckReader(text, options).ReadGeometry();
}

}  // namespace qyx
