/*
 * Reads a .maa antenna file into a YagiDesign and writes a single-fed design back in the same
 * layout. The reader cuts the text into lines, then walks them in the file's fixed order: name,
 * frequency, wires, source, loads, segmentation, ground, and last the optional table and comment.
 * Since wires may refer to that later table, they are held back and cut into pieces of constant
 * radius only once it is known; WiresToYagi then makes the design from the pieces. The writer
 * keeps the band in a comment note that the reader looks for, as the layout itself has one
 * frequency.
 */
#include "formats/maa_file.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "formats/decimal_number.h"
#include "formats/file_text.h"
#include "formats/wire_yagi.h"
#include "model/band_values.h"

namespace qyx {
namespace {

// Seven numbers, the two end points and the radius, then the segmentation.
constexpr std::size_t kWireFields = 8;
// Bounds the counts a file states and also the pieces its wires are cut into.
constexpr int kMostWires = 10000;
// The writer puts "LOW to HIGH MHz" after this and the reader searches for those same words, so
// the two must change together.
constexpr std::string_view kBandNote = "QYX band: ";

// The text is a view into the file's text, without the blanks around it; the column is where it
// starts after those blanks.
struct Field {
  std::string_view text;
  int column = 0;  // 1-based
};

// The fields stay empty until the line is split, which happens when it is read as data.
struct Line {
  int number = 0;
  std::string_view text;
  std::vector<Field> fields;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Gives at least one field, even for an empty text, so fields[0] of a split line can be used
// without a test. Empty fields are kept: "1,,2" has three. For " 1, 2" the fields start at columns
// 2 and 5.
std::vector<Field> Split(std::string_view text) {
  std::vector<Field> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::size_t a = start, b = comma;
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    fields.push_back({text.substr(a, b - a), static_cast<int>(a) + 1});
    if (comma == text.size()) break;
    start = comma + 1;
  }
  return fields;
}

// A combined wire of the $$$ table.
struct Combined {
  // Only the lowest bit counts: even places the sections outward from the wire's centre, odd from
  // its first end.
  int type = 0;
  std::vector<std::pair<double, double>> sections;  // length, radius
  int line = 0;
};

// A negative radius is no measure but the key of a combined wire: -3 means entry 3 of the table.
// Wires of radius 0 are dropped before one of these is made.
struct MaaWire {
  Point3 a, b;
  double radius = 0;
  int line = 0;
  int number = 0;  // in the file, from 1
};

// Good for one Read, which moves the result out. The lines are views into the caller's text and
// the options a reference, so both must outlive the reader. Errors go into read_.error, and the
// methods report them by false or null, on which the caller must stop.
class MaaReader : FormatReader {
 public:
  MaaReader(std::string_view text, const FormatOptions& options) : options_(options) {
    std::size_t at = 0;
    int number = 0;
    // A line end at the very end of the text adds no empty line: "a\nb\n" gives two lines,
    // numbered 1 and 2.
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      std::string_view line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back({++number, line, {}});
      at = end + 1;
    }
  }

  FormatRead Read();

 private:
  // The next line of data (headings and blank lines passed over), split.
  const Line* Next(const char* what);
  bool Number(const Line& line, std::size_t i, double& value);
  bool Whole(const Line& line, std::size_t i, int& value);
  bool Pieces(const MaaWire& w, const std::map<int, Combined>& table, WireStructure& s);

  const FormatOptions& options_;
  std::vector<Line> lines_;
  // An index from 0: the first three lines are read by their position, so the search for data
  // starts at the fourth.
  std::size_t next_ = 3;
  // The pieces each wire of the file became: index into the structure's
  // wires, and the share of the wire where each starts and ends.
  struct PieceRange {
    std::size_t wire;
    double t0, t1;
  };
  // Keyed by the wire's number in the file, which is how the source names it. Wires that are
  // switched off have no entry.
  std::map<int, std::vector<PieceRange>> pieces_of_;
};

// Moves next_ past the line it returns. The pointer stays valid because lines_ does not grow after
// the constructor. Only blank lines and those starting with "*" are passed over, so a "$$$" or
// "###" met too early is taken as data and fails as a number.
const Line* MaaReader::Next(const char* what) {
  while (next_ < lines_.size()) {
    Line& line = lines_[next_++];
    std::string_view t = line.text;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    if (t.empty() || t.front() == '*') continue;
    line.fields = Split(line.text);
    return &line;
  }
  Fail(static_cast<int>(lines_.size()), std::string("the file ends before ") + what);
  return nullptr;
}

// Field i counts from 0. The value is set only on success, which lets callers keep a default in
// it.
bool MaaReader::Number(const Line& line, std::size_t i, double& value) {
  if (i >= line.fields.size()) {
    return Fail(line.number, "a number is missing after column " +
                                 std::to_string(line.text.size()));
  }
  const Field& f = line.fields[i];
  const std::optional<double> v = ParseDecimal(f.text);
  if (!v) {
    // Written directly because Fail names a line but no column.
    read_.error = "line " + std::to_string(line.number) + ", column " + std::to_string(f.column) +
                  ": " +
                  (f.text.empty() ? std::string("a number is missing")
                                  : "not a plain number; QYX reads numbers, not expressions");
    return false;
  }
  value = *v;
  return true;
}

// Goes by the value and not the spelling, so "3.0" and "1e3" pass. The limit of 1e9 also keeps the
// cast below within int. The range is named only when the number is whole but too large: 2.5 gets
// the short message, 2e9 the long one.
bool MaaReader::Whole(const Line& line, std::size_t i, int& value) {
  double v = 0;
  if (!Number(line, i, v)) return false;
  if (v != std::floor(v) || std::fabs(v) > kMostWholeNumber) {
    read_.error = "line " + std::to_string(line.number) + ", column " +
                  std::to_string(line.fields[i].column) + ": must be a whole number" +
                  (v == std::floor(v) ? " " + WholeNumberRangeText() : std::string());
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// Appends to the structure the pieces that one wire of the file stands for, and notes the share of
// the wire each covers, so that the source can be placed later. A positive radius gives one piece;
// a negative one is looked up in the table and gives a piece for each section, or two where a
// section lies on both sides of the centre.
bool MaaReader::Pieces(const MaaWire& w, const std::map<int, Combined>& table, WireStructure& s) {
  const std::string name = "wire " + std::to_string(w.number);
  std::vector<PieceRange>& ranges = pieces_of_[w.number];
  // t0 and t1 are shares of the way from a to b, 0 at a and 1 at b. The index is noted after the
  // push, when the new wire is the last one.
  auto add = [&](double t0, double t1, double radius) {
    const Point3 d{w.b.x - w.a.x, w.b.y - w.a.y, w.b.z - w.a.z};
    s.wires.push_back({{w.a.x + d.x * t0, w.a.y + d.y * t0, w.a.z + d.z * t0},
                       {w.a.x + d.x * t1, w.a.y + d.y * t1, w.a.z + d.z * t1},
                       radius,
                       name,
                       w.line});
    ranges.push_back({s.wires.size() - 1, t0, t1});
  };
  if (w.radius > 0) {
    if (s.wires.size() >= static_cast<std::size_t>(kMostWires)) {
      return Fail(w.line, "wire " + std::to_string(w.number) + ": the wires come to more than " +
                              std::to_string(kMostWires) + ", more than any Yagi has");
    }
    add(0, 1, w.radius);
    return true;
  }
  // Keys are whole numbers; the table's are at most 1e9 (see its reading).
  const int key = -w.radius <= kMostWholeNumber ? static_cast<int>(-w.radius) : 0;
  const auto found = table.find(key);
  // Comparing with the key again refuses what the cast would hide: 2.5 became 2, and a number
  // beyond the limit became 0.
  if (-w.radius != key || found == table.end()) {
    return Fail(w.line, "wire " + std::to_string(w.number) + ": no combined wire " +
                            TrimmedDecimalText(-w.radius, 3) + " in the $$$ table");
  }
  const Combined& c = found->second;
  // Every section becomes a wire: a file whose combined wires would make
  // more wires than a file may give (a section table used by thousands of
  // wires) is refused before they are made.
  if (s.wires.size() + c.sections.size() > static_cast<std::size_t>(kMostWires)) {
    return Fail(w.line, "wire " + std::to_string(w.number) + ": with the sections of combined wire " +
                            std::to_string(key) + ", the wires come to more than " +
                            std::to_string(kMostWires) + ", more than any Yagi has");
  }
  const double length = std::sqrt((w.b.x - w.a.x) * (w.b.x - w.a.x) +
                                  (w.b.y - w.a.y) * (w.b.y - w.a.y) +
                                  (w.b.z - w.a.z) * (w.b.z - w.a.z));
  // At least 1, since the table's reading refuses an entry without a pair of length and radius.
  const std::size_t n = c.sections.size();
  if ((c.type & 1) == 0) {
    // From the centre: section 1 whole across it, the later ones on both
    // sides, the last one to the ends.
    std::vector<double> ends;  // distance of each section's outer end from the centre
    // The first section straddles the centre, so half of its length lies on each side. On a 12 m
    // wire with sections of 4 m, 2 m and a last one, the outer ends are 2, 4 and 6 m from the
    // centre. The last section's own length is not used; it runs to the wire's end.
    double out = c.sections[0].first / 2;
    ends.push_back(out);
    for (std::size_t k = 1; k + 1 < n; ++k) ends.push_back(out += c.sections[k].first);
    if (n > 1) ends.push_back(length / 2);
    // Strictly less, so that some length remains for the last section on each side.
    if (!(out < length / 2) && n > 1) {
      return Fail(c.line, "combined wire " + std::to_string(key) + ": its sections are longer than "
                          "wire " + std::to_string(w.number));
    }
    // A single section covers the whole wire, whatever length the table gives it.
    if (n == 1) ends.back() = length / 2;
    // Pieces are added in order from a to b: the outer sections inward, the centre, then outward
    // again. The 12 m example gives five, which meet at 1/6, 1/3, 2/3 and 5/6 of the wire.
    for (std::size_t k = n; k-- > 1;) {
      add(0.5 - ends[k] / length, 0.5 - ends[k - 1] / length, c.sections[k].second);
    }
    add(0.5 - ends[0] / length, 0.5 + ends[0] / length, c.sections[0].second);
    for (std::size_t k = 1; k < n; ++k) {
      add(0.5 + ends[k - 1] / length, 0.5 + ends[k] / length, c.sections[k].second);
    }
  } else {
    double at = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // The last section again takes what is left: sections of 1 m, 2 m and a last one on a 5 m
      // wire end at the shares 0.2, 0.6 and 1.
      const double next = k + 1 == n ? length : at + c.sections[k].first;
      // Written as negations so that a NaN is refused too; a section of length 0 is refused here
      // as well.
      if (!(next <= length) || !(next > at)) {
        return Fail(c.line, "combined wire " + std::to_string(key) +
                                ": its sections do not fit wire " + std::to_string(w.number));
      }
      add(at / length, next / length, c.sections[k].second);
      at = next;
    }
  }
  return true;
}

// Follows the file from top to bottom and returns at the first fault, with the error set and the
// design incomplete. Each count read fixes how many lines belong to its block, so a block must be
// consumed in full, even when its content is ignored, for the next one to be found.
FormatRead MaaReader::Read() {
  if (lines_.size() < 3) {
    read_.error = "line " + std::to_string(std::max<std::size_t>(lines_.size(), 1)) +
                  ": the file ends before the frequency";
    return std::move(read_);
  }
  bool cut = false;
  read_.design.Label = LabelFromText(lines_[0].text, cut);
  if (cut) Warn(1, "the name is cut to " + std::to_string(kLabelWidth) + " bytes");
  // Split by hand, since this line does not come through Next.
  lines_[2].fields = Split(lines_[2].text);
  double mhz = 0;
  if (!Number(lines_[2], 0, mhz)) return std::move(read_);
  if (!(mhz > 0)) {
    Fail(3, "the frequency must be above 0 MHz");
    return std::move(read_);
  }
  // The band around it must be stored too.
  for (const double edge : {mhz * (1 - kDefaultBandShare / 2), mhz * (1 + kDefaultBandShare / 2)}) {
    if (const std::string limit = FrequencyLimitText(edge, "the frequency"); !limit.empty()) {
      Fail(3, limit);
      return std::move(read_);
    }
  }

  const Line* count = Next("the wire count");
  int wires = 0;
  if (!count || !Whole(*count, 0, wires)) return std::move(read_);
  if (wires < 1 || wires > kMostWires) {
    Fail(count->number, "the wire count must be 1 to " + std::to_string(kMostWires));
    return std::move(read_);
  }
  // A count that stands alone means a single antenna; once a second field is there, the third is
  // required too.
  if (count->fields.size() > 1) {
    int h = 0, v = 0;
    if (!Whole(*count, 1, h) || !Whole(*count, 2, v)) return std::move(read_);
    if (h > 1 || v > 1) {
      Fail(count->number, "a stack of " + std::to_string(h) + " by " + std::to_string(v) +
                              " antennas; QYX models one Yagi");
      return std::move(read_);
    }
  }
  std::vector<MaaWire> file_wires;
  for (int i = 1; i <= wires; ++i) {
    const Line* line = Next("the last wire");
    if (!line) return std::move(read_);
    std::array<double, kWireFields - 1> v{};
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!Number(*line, k, v[k])) return std::move(read_);
    }
    // The segmentation and whatever follows it are not used, but each must still be a plain
    // number.
    for (std::size_t k = kWireFields - 1; k < line->fields.size(); ++k) {
      double ignored = 0;
      if (!Number(*line, k, ignored)) return std::move(read_);
    }
    // Tested after the numbers, so a bad number is reported with its column first. A line with
    // seven good numbers ends here.
    if (line->fields.size() < kWireFields) {
      Fail(line->number, "a wire needs X1, Y1, Z1, X2, Y2, Z2, R and its segmentation");
      return std::move(read_);
    }
    // The wire is left out but keeps its number, so later wires still have the numbers the source
    // line uses.
    if (v[6] == 0) {
      Warn(line->number, "wire " + std::to_string(i) + " is switched off (radius 0) and left out");
      continue;
    }
    file_wires.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6], line->number, i});
  }

  const Line* sources = Next("the source count");
  int source_count = 0;
  if (!sources || !Whole(*sources, 0, source_count)) return std::move(read_);
  if (source_count != 1) {
    Fail(sources->number, source_count == 0
                              ? std::string("no source")
                              : std::to_string(source_count) +
                                    " sources; QYX drives one element (the layout has no "
                                    "phasing line)");
    return std::move(read_);
  }
  const Line* source = Next("the source");
  if (!source) return std::move(read_);
  const Field pulse = source->fields[0];
  int source_wire = 0;
  char where = 0;
  {
    std::string_view p = pulse.text;
    // Skips the "w". For "w3c" the digits end at k = 2, which gives wire 3, place 'c' and an empty
    // offset, taken as 0.
    std::size_t k = 1;
    if (p.empty() || (p[0] != 'w' && p[0] != 'W')) {
      read_.error = "line " + std::to_string(source->number) + ", column " +
                    std::to_string(pulse.column) +
                    ": a source given by its pulse number; QYX needs the wire and its centre "
                    "(wNc)";
      return std::move(read_);
    }
    while (k < p.size() && p[k] >= '0' && p[k] <= '9') ++k;
    const std::optional<int> n = ParseInteger(p.substr(1, k - 1));
    where = k < p.size() ? static_cast<char>(p[k] | 0x20) : 0;
    const std::string_view offset = k < p.size() ? p.substr(k + 1) : std::string_view();
    const std::optional<double> off = offset.empty() ? 0.0 : ParseDecimal(offset);
    // Digits alone fail to parse only when they exceed an int, so this case gets a message about
    // the range. A "w" without digits leaves k at 1 and falls to the next test.
    if (!n && k > 1) {
      read_.error = "line " + std::to_string(source->number) + ", column " +
                    std::to_string(pulse.column) + ": the source's wire must be 1 to " +
                    std::to_string(kMostWires) + ", the most wires a file has";
      return std::move(read_);
    }
    if (!n || (where != 'c' && where != 'b' && where != 'e') || !off) {
      read_.error = "line " + std::to_string(source->number) + ", column " +
                    std::to_string(pulse.column) + ": not a source place (wNc, wNb or wNe)";
      return std::move(read_);
    }
    // Only the offset is refused here. A source at an end without offset goes on, and is placed at
    // share 0 or 1 below.
    if (*off != 0) {
      Fail(source->number, "the source lies off the wire's " +
                               std::string(where == 'c' ? "centre" : "end") +
                               "; QYX feeds an element at its centre");
      return std::move(read_);
    }
    source_wire = *n;
  }
  // The source's other values are checked as numbers and dropped.
  for (std::size_t k = 1; k < source->fields.size(); ++k) {
    double ignored = 0;
    if (!Number(*source, k, ignored)) return std::move(read_);
  }

  const Line* loads = Next("the load count");
  int load_count = 0;
  if (!loads || !Whole(*loads, 0, load_count)) return std::move(read_);
  // Loads count as switched on when the line does not say.
  int enabled = 1;
  if (loads->fields.size() > 1 && !Whole(*loads, 1, enabled)) return std::move(read_);
  if (load_count < 0 || load_count > kMostWires) {
    Fail(loads->number, "the load count must be 0 or more");
    return std::move(read_);
  }
  if (load_count > 0 && enabled != 0) {
    Fail(loads->number, std::to_string(load_count) + (load_count == 1 ? " load" : " loads") +
                            "; QYX models elements without loads");
    return std::move(read_);
  }
  if (load_count > 0) Warn(loads->number, "the loads are switched off and left out");
  // The lines of switched-off loads must still be passed, or the first of them would be read as
  // the segmentation.
  for (int i = 0; i < load_count; ++i) {
    if (!Next("the last load")) return std::move(read_);
  }

  const Line* segmentation = Next("the segmentation line");
  if (!segmentation) return std::move(read_);
  for (std::size_t k = 0; k < segmentation->fields.size(); ++k) {
    double ignored = 0;
    if (!Number(*segmentation, k, ignored)) return std::move(read_);
  }
  const Line* environment = Next("the ground line");
  int ground = 0;
  if (!environment || !Whole(*environment, 0, ground)) return std::move(read_);
  int material = 0;
  // The material is the third field and may be missing, which counts as 0.
  if (environment->fields.size() > 2 && !Whole(*environment, 2, material)) return std::move(read_);
  if (ground != 0) {
    // Every value but 0 and 1 is named a real ground.
    const std::string what = ground == 1 ? "a perfect ground" : "a real ground";
    if (!options_.ignore_ground) {
      Fail(environment->number, what + "; QYX models free space only (--ignore-ground reads it as "
                                       "free space)");
      return std::move(read_);
    }
    Warn(environment->number, what + " is ignored; the design is in free space");
  }
  if (material != 0) {
    Warn(environment->number, "the wires' material is left out; QYX models lossless metal");
  }

  // The optional $$$ table and ### comment.
  std::map<int, Combined> table;
  std::optional<Band> noted;
  // The comment ends the search, because everything after "###" is free text; a table is therefore
  // found only before it.
  for (std::size_t k = next_; k < lines_.size(); ++k) {
    std::string_view t = lines_[k].text;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    if (t.starts_with("###")) {
      // Starts on the "###" line itself, past the marker, and goes to the end of the file. If
      // several lines hold a usable band, the last one counts.
      for (std::size_t c = k; c < lines_.size(); ++c) {
        std::string_view note = lines_[c].text;
        if (c == k) note.remove_prefix(note.find("###") + 3);
        while (!note.empty() && IsBlank(note.front())) note.remove_prefix(1);
        if (!note.starts_with(kBandNote)) continue;
        note.remove_prefix(kBandNote.size());
        const std::size_t to = note.find(" to ");
        const std::size_t mhz_at = note.find(" MHz");
        // In "144 to 146 MHz" the marks are found at 3 and 10, so the edges are the 3 characters
        // from 0 and the 3 from 7. A note that does not parse is passed over without a warning, as
        // it may be anyone's text.
        if (to == std::string_view::npos || mhz_at == std::string_view::npos || mhz_at < to) continue;
        const std::optional<double> low = ParseDecimal(note.substr(0, to));
        const std::optional<double> high = ParseDecimal(note.substr(to + 4, mhz_at - to - 4));
        if (low && high && *low > 0 && *high > 0) {
          noted = Band{static_cast<float>(*low), static_cast<float>(*high)};
        }
      }
      break;
    }
    if (!t.starts_with("$$$")) continue;
    // Hands the position to Next, so that the table is read from the line after its marker.
    next_ = k + 1;
    const Line* n = Next("the count of combined wires");
    int combined = 0;
    if (!n || !Whole(*n, 0, combined)) return std::move(read_);
    if (combined < 0 || combined > kMostWires) {
      Fail(n->number, "the count of combined wires must be 0 or more");
      return std::move(read_);
    }
    for (int c = 0; c < combined; ++c) {
      const Line* entry = Next("the last combined wire");
      if (!entry) return std::move(read_);
      double rr = 0;
      Combined w;
      w.line = entry->number;
      if (!Number(*entry, 0, rr) || !Whole(*entry, 1, w.type)) return std::move(read_);
      // Key and type, then pairs: the number of fields is even and at least 4.
      if (entry->fields.size() < 4 || entry->fields.size() % 2 != 0) {
        Fail(entry->number, "a combined wire needs RR, Type and pairs of length and radius");
        return std::move(read_);
      }
      for (std::size_t f = 2; f + 1 < entry->fields.size(); f += 2) {
        double length = 0, radius = 0;
        if (!Number(*entry, f, length) || !Number(*entry, f + 1, radius)) return std::move(read_);
        if (!(radius > 0) || !(length >= 0)) {
          Fail(entry->number, "a combined wire's sections need lengths of 0 or more and radii "
                              "above 0");
          return std::move(read_);
        }
        w.sections.push_back({length, radius});
      }
      if (rr != std::floor(rr) || std::fabs(rr) > kMostWholeNumber) {
        Fail(entry->number, "the key of a combined wire must be a whole number" +
                                (rr == std::floor(rr) ? " " + WholeNumberRangeText() : std::string()));
        return std::move(read_);
      }
      // The sign is dropped, so entries -3 and 3 share a key. When a key comes twice, the later
      // entry replaces the earlier.
      table[static_cast<int>(std::fabs(rr))] = w;
    }
    // Steps back to the last line read, since the loop's own increment moves on from there.
    k = next_ - 1;
  }

  WireStructure s;
  for (const MaaWire& w : file_wires) {
    if (!Pieces(w, table, s)) return std::move(read_);
  }
  // Has to follow the cutting of the wires, which fills this map.
  const auto found = pieces_of_.find(source_wire);
  if (found == pieces_of_.end()) {
    Fail(source->number, "the source is on wire " + std::to_string(source_wire) +
                             ", which the file does not have (or has switched off)");
    return std::move(read_);
  }
  const double t = where == 'c' ? 0.5 : where == 'b' ? 0.0 : 1.0;
  // Takes the first piece that holds the source and turns the share of the whole wire into a share
  // of that piece. With pieces ending at 0.2, 0.6 and 1, the centre lies in the second, at (0.5 -
  // 0.2) / 0.4 = 0.75.
  for (const PieceRange& r : found->second) {
    if (t >= r.t0 && t <= r.t1) {
      s.source = {r.wire, (t - r.t0) / (r.t1 - r.t0), 0};
      break;
    }
  }
  s.source_name = "line " + std::to_string(source->number);
  std::string why;
  const std::optional<YagiDesign> design = WiresToYagi(s, why);
  if (!design) {
    read_.error = why;
    return std::move(read_);
  }
  // Saved because the assignment below replaces the whole design, its label included.
  const LabelText label = read_.design.Label;
  read_.design = *design;
  read_.design.Label = label;
  // Must come after the design is in place, as it stores the band there and checks the result. A
  // band in the options wins over the file's note, and the note over the band around the
  // frequency.
  FinishDesign(options_, noted ? *noted : BandAround(mhz));
  return std::move(read_);
}

// Metres that read back, divided into inches, as `inches` (times `times`).
std::string MetresText(double metres, float inches, double times = 1.0) {
  // Accuracy is judged on the stored inches, not on the metres, so the text can be shorter than
  // the double needs. A tube of 0.5 in has a radius of 0.00635 m, and with times = 2 that text
  // gives 0.5 again.
  return ShortestFixedText(metres, [&](double back) {
    return static_cast<float>(back * times / kMetresPerInch) == inches;
  });
}

// The shortest text that reads back as the same double.
std::string ExactText(double value) {
  return ShortestFixedText(value, [&](double back) { return back == value; });
}

// A float that holds 144.1 is not exactly that as a double; comparing as floats lets the text stop
// at "144.1".
std::string DecimalOf(float value) {
  return ShortestFixedText(value, [&](double back) { return static_cast<float>(back) == value; });
}

}  // namespace

// Goes by the second line alone, which must be a single "*"; a text without a line end is refused.
bool LooksMaaFile(std::string_view bytes) {
  const std::string own = ReaderText(bytes);
  const std::string_view text = own;
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos) return false;
  std::string_view second = text.substr(first + 1);
  second = second.substr(0, second.find('\n'));
  // "*", with any blanks an editor left around it.
  while (!second.empty() && IsBlank(second.back())) second.remove_suffix(1);
  while (!second.empty() && IsBlank(second.front())) second.remove_prefix(1);
  return second == "*";
}

// The converted text is kept in a local because the reader's lines point into it until Read
// returns.
FormatRead ReadMaaFile(std::string_view bytes, const FormatOptions& options) {
  const std::string text = ReaderText(bytes);
  return MaaReader(text, options).Read();
}

// Writes the blocks in the order in which Read takes them. A phased design gives an empty text and
// sets why, which is left alone otherwise.
std::string MaaText(const YagiDesign& d, std::string& why) {
  if (d.Feed.kind != FeedKind::kSingle) {
    why = "a phased design: the .maa layout has no phasing line (a single-fed design converts)";
    return {};
  }
  constexpr const char* kSep = ",\t";
  constexpr const char* kEnd = "\r\n";
  std::string label(d.Label.begin(), d.Label.end());
  // For a label of blanks alone the search gives npos, and npos + 1 is 0, so the whole label goes.
  label.erase(label.find_last_not_of(' ') + 1);
  std::string text = label + kEnd + "*" + kEnd;
  text += DecimalOf(DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid) + kEnd;
  text += std::string("*** Wires ***") + kEnd;
  int wires = 0;
  // The innermost tube is one wire across the boom and each further tube one on either side: 3
  // tubes make 5 wires. The total has to match the wires written below, since a reader counts
  // lines by it.
  for (int i = 1; i <= d.Numel; ++i) wires += 2 * d.MaxSeg(i) - 1;
  text += std::to_string(wires) + kEnd;

  double x_inches = 0;
  int written = 0;
  int source_wire = 0;
  for (int i = 1; i <= d.Numel; ++i) {
    // The position is summed in inches and converted once per element, and all wires of an element
    // share this text, so their x agrees to the last digit.
    const std::string x = ExactText(x_inches * kMetresPerInch);
    // The outer end of each tube from the boom, inches.
    std::vector<double> ends{0.0};
    // Tubes of 20 and 10 inches give 0, 20 and 30, so ends[j] is the outer end of tube j.
    for (int j = 1; j <= d.MaxSeg(i); ++j) ends.push_back(ends.back() + d.SegLen(i, j));
    auto wire = [&](double y1, double y2, int j) {
      text += x + kSep + ExactText(y1 * kMetresPerInch) + kSep + "0" + kSep;
      text += x + kSep + ExactText(y2 * kMetresPerInch) + kSep + "0" + kSep;
      // The file holds a radius, the design a diameter: the metres are halved, and the 2.0 undoes
      // that in the comparison.
      text += MetresText(double{d.SegDia(i, j)} * kMetresPerInch / 2, d.SegDia(i, j), 2.0) + kSep +
              "-1" + kEnd;
      ++written;
    };
    // From the negative tip to the positive one, so that each wire starts where the last ended:
    // -30 to -20, -20 to 20, 20 to 30 in the example above.
    for (int j = d.MaxSeg(i); j >= 2; --j) wire(-ends[j], -ends[j - 1], j);
    wire(-ends[1], ends[1], 1);
    // Must stand right after the centre tube, when the count of wires written is that tube's
    // number, counted from 1. If 3 wires came before and the driven element has 2 tubes, the
    // centre is wire 5.
    if (i == d.Feed.DrivenEl) source_wire = written;
    for (int j = 2; j <= d.MaxSeg(i); ++j) wire(ends[j - 1], ends[j], j);
    // The last element has no spacing after it.
    if (i < d.Numel) x_inches += d.ElSpace(i);
  }
  text += std::string("*** Source ***") + kEnd + "1" + kSep + "1" + kEnd;
  text += "w" + std::to_string(source_wire) + "c" + kSep + "0.0" + kSep + "1.0" + kEnd;
  text += std::string("*** Load ***") + kEnd + "0" + kSep + "1" + kEnd;
  text += std::string("*** Segmentation ***") + kEnd + "800" + kSep + "80" + kSep + "2.0" + kSep +
          "2" + kEnd;
  // The first and third fields are 0, so reading the file back finds neither a ground nor a
  // material to warn about.
  text += std::string("*** G/H/M/R/AzEl/X ***") + kEnd + "0" + kSep + "10.0" + kSep + "0" + kSep +
          "50.0" + kSep + "120" + kSep + "60" + kSep + "0.0" + kEnd;
  // Both edges are written as the shortest text of the float, so the band comes back exactly and
  // not as a share around the centre frequency.
  text += std::string("###") + kEnd + std::string(kBandNote) + DecimalOf(d.FreqLow) + " to " +
          DecimalOf(d.FreqHigh) + " MHz" + kEnd;
  return text;
}

}  // namespace qyx
