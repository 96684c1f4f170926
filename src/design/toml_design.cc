#include "design/toml_design.h"

#include <toml++/toml.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "design/length_units.h"
#include "model/design_limits.h"
#include "records/format.h"

namespace qyx {
namespace {

// The columns of the fixed-column file that a phased design must fit:
// width and decimals of each field.
struct Columns {
  int width;
  int decimals;
};
constexpr Columns kFreqColumns{7, 3};
constexpr Columns kZoColumns{5, 1};
constexpr Columns kDiaColumns{6, 3};
constexpr Columns kLenColumns{7, 3};
constexpr Columns kSpaceColumns{7, 3};

// The largest value the field prints without overflowing, and the most
// negative one (one column goes to the sign).
// `fraction` of the last decimal below the field's widest magnitude.
double Widest(Columns c, int sign_columns, double fraction) {
  return std::pow(10.0, c.width - 1 - sign_columns - c.decimals) -
         fraction * std::pow(10.0, -c.decimals);
}
double ColumnsMost(Columns c) { return Widest(c, 0, 0.5); }
double ColumnsLeast(Columns c) { return -Widest(c, 1, 0.5); }
bool Fits(float value, Columns c) { return value < ColumnsMost(c) && value > ColumnsLeast(c); }

// A measure above 0 that its field would still print as zero (.000), which
// the fixed-column reader then refuses.
bool ShowsAsZero(float value, Columns c) {
  return FormatReal(value, c.width, c.decimals).find_first_of("123456789") == std::string::npos;
}

// The smallest value the field shows above zero: half its last decimal.
double ShownAboveZero(Columns c) { return 0.5 * std::pow(10.0, -c.decimals); }

// The limits as the field shows them, e.g. 999.999 and -99.999.
double ShownMost(Columns c) { return Widest(c, 0, 1.0); }
double ShownLeast(Columns c) { return -Widest(c, 1, 1.0); }

// A number as a message shows it: up to six significant digits.
std::string Shown(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

// Thrown inside the reader at the first fault; caught by ReadTomlDesign.
struct Refused {
  DesignFault fault;
};

[[noreturn]] void Refuse(const toml::source_region& where, std::string message) {
  throw Refused{{static_cast<int>(where.begin.line), static_cast<int>(where.begin.column),
                 std::move(message)}};
}

[[noreturn]] void Refuse(const toml::node& node, std::string message) {
  Refuse(node.source(), std::move(message));
}

std::string Join(std::initializer_list<std::string_view> keys) {
  std::string text;
  std::size_t n = 0;
  for (const std::string_view key : keys) {
    if (n > 0) text += n + 1 == keys.size() ? " or " : ", ";
    text += key;
    ++n;
  }
  return text;
}

// Refuses any key of `table` not among `known`; `what` names the table in
// the message ("the band", "element 2").
void OnlyKeys(const toml::table& table, std::initializer_list<std::string_view> known,
              const std::string& what) {
  for (auto&& [key, value] : table) {
    bool found = false;
    for (const std::string_view k : known) found = found || key.str() == k;
    if (!found) {
      Refuse(key.source(), "unknown key '" + std::string(key.str()) + "' in " + what +
                               " (expected " + Join(known) + ")");
    }
  }
}

const toml::table& TableAt(const toml::node& node, const std::string& what) {
  const toml::table* table = node.as_table();
  if (table == nullptr) Refuse(node, what + " must be a table");
  return *table;
}

// The number at `node`, or a refusal saying it must be `expected`.
double NumberAt(const toml::node& node, const std::string& expected) {
  if (!node.is_number()) Refuse(node, expected);
  const double value = *node.value<double>();
  if (!std::isfinite(value)) Refuse(node, expected);
  return value;
}

// A value that must be above 0 once rounded to float.
float PositiveFloat(const toml::node& node, double scale, const std::string& expected) {
  const double value = NumberAt(node, expected);
  const float f = static_cast<float>(value / scale);
  if (!PositiveMeasure(f)) Refuse(node, expected);
  return f;
}

// Refuses `value` (stored in inches, MHz or ohms: `stored_unit`) when the
// fixed-column field of a phased design could not show it; where the file
// is in another unit, the limit is given in that one too.
void MustFit(const toml::node& node, float value, Columns c, const char* stored_unit,
             const LengthUnit* unit, const std::string& name) {
  if (Fits(value, c)) return;
  const bool above = value > 0;
  const double limit = above ? ShownMost(c) : ShownLeast(c);
  std::string message =
      name + " must be at " + (above ? "most " : "least ") + Shown(limit) + " " + stored_unit;
  if (unit != nullptr && unit->per_inch != 1.0) {
    message += " (" + Shown(limit * unit->per_inch) + " " + unit->plural + ")";
  }
  Refuse(node, message + " in a phased design, so that the fixed-column design file can hold it");
}

// A frequency, diameter or length of a phased design: it must not print as
// zero in its column.
void MustShowAboveZero(const toml::node& node, float value, Columns c, const char* stored_unit,
                       const LengthUnit* unit, const std::string& name) {
  if (!ShowsAsZero(value, c)) return;
  const double least = ShownAboveZero(c);
  std::string message = name + " must be at least " + Shown(least) + " " + stored_unit;
  if (unit != nullptr && unit->per_inch != 1.0) {
    message += " (" + Shown(least * unit->per_inch) + " " + unit->plural + ")";
  }
  Refuse(node, message + " in a phased design, so that the fixed-column design file does not "
                         "show it as 0");
}

class Reader {
 public:
  explicit Reader(const toml::table& root) : root_(root) {}

  YagiDesign Read() {
    OnlyKeys(root_, {"label", "units", "band", "feed", "element", "boom"}, "the design");
    ReadUnits();
    ReadBoom();
    ReadLabel();
    ReadFeedKind();
    ReadBand();
    ReadElements();
    ReadFeedDetail();
    return d_;
  }

 private:
  const toml::node& Required(const toml::table& table, std::string_view key,
                             const std::string& what, const std::string& hint) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      toml::source_region where = table.source();
      if (where.begin.line == 0) where.begin = {1, 1};
      Refuse(where, what + " has no " + std::string(key) + ": " + hint);
    }
    return *node;
  }

  void ReadUnits() {
    unit_ = &Inches();
    const toml::node* node = root_.get("units");
    if (node == nullptr) return;
    const std::string expected = "units must be one of \"in\", \"mm\", \"cm\", \"m\" or \"ft\"";
    const std::optional<std::string_view> name = node->value<std::string_view>();
    if (!name) Refuse(*node, expected);
    unit_ = LengthUnitNamed(*name);
    if (unit_ == nullptr) Refuse(*node, expected);
  }

  // How the elements are mounted on a metal boom, which the cut lengths
  // allow for; the electrical model is the free-space one either way.
  void ReadBoom() {
    const toml::node* node = root_.get("boom");
    if (node == nullptr) return;
    const toml::table& boom = TableAt(*node, "boom");
    OnlyKeys(boom, {"diameter", "mounting"}, "the boom");
    BoomMount mount;
    const toml::node& mounting = Required(boom, "mounting", "the boom",
                                          "give mounting = \"insulated\", \"bonded\" or \"none\"");
    const std::optional<std::string_view> name = mounting.value<std::string_view>();
    const std::optional<BoomMounting> kind = name ? BoomMountingNamed(*name) : std::nullopt;
    if (!kind) Refuse(mounting, "mounting must be \"insulated\", \"bonded\" or \"none\"");
    mount.mounting = *kind;
    if (const toml::node* dia = boom.get("diameter")) {
      mount.diameter = PositiveFloat(*dia, unit_->per_inch, Measure("diameter"));
    } else if (mount.mounting != BoomMounting::kNone) {
      Refuse(boom.source().begin.line == 0 ? mounting.source() : boom.source(),
             "the boom has no diameter: give it, in " + std::string(unit_->plural) +
                 ", for elements mounted through it");
    }
    boom_ = mount;
  }

  void ReadLabel() {
    d_.Label.fill(' ');
    const toml::node* node = root_.get("label");
    if (node == nullptr) return;
    const std::optional<std::string_view> label = node->value<std::string_view>();
    if (!label) Refuse(*node, "label must be a string in quotes");
    if (label->size() > d_.Label.size()) {
      Refuse(*node, "label must be at most " + std::to_string(kLabelWidth) +
                        " characters (bytes), this one has " + std::to_string(label->size()));
    }
    for (char c : *label) {
      if (c == '\n' || c == '\r') Refuse(*node, "label must be one line");
    }
    label->copy(d_.Label.data(), label->size());
  }

  void ReadFeedKind() {
    const toml::table& feed =
        TableAt(Required(root_, "feed", "the design",
                         "give [feed] with kind = \"phased\" and zo, or kind = \"single\" and "
                         "element"),
                "feed");
    feed_ = &feed;
    const toml::node& kind =
        Required(feed, "kind", "the feed", "give kind = \"phased\" or \"single\"");
    const std::optional<std::string_view> name = kind.value<std::string_view>();
    if (name == "phased") {
      d_.Feed = {FeedKind::kPhased, 3};
    } else if (name == "single") {
      d_.Feed = {FeedKind::kSingle, 0};
    } else {
      Refuse(kind,
             "kind must be \"phased\" (elements 2 and 3 joined by the phasing line) or "
             "\"single\" (one element driven)");
    }
    phased_ = d_.Feed.kind == FeedKind::kPhased;
  }

  void ReadFeedDetail() {
    const toml::table& feed = *feed_;
    if (phased_) {
      OnlyKeys(feed, {"kind", "zo"}, "a phased feed");
      const toml::node& zo =
          Required(feed, "zo", "the phased feed", "give zo, the phasing line's impedance in ohms");
      const std::string expected = "zo must be a number of ohms, 0 or above";
      const double value = NumberAt(zo, expected);
      if (value < 0) Refuse(zo, expected);
      d_.TransZo = static_cast<float>(value);
      MustFit(zo, d_.TransZo, kZoColumns, "ohms", nullptr, "zo");
      return;
    }
    OnlyKeys(feed, {"kind", "element"}, "a single feed (it has no phasing line)");
    const toml::node& element = Required(feed, "element", "the single feed",
                                         "give element, the number of the driven element");
    const std::string expected =
        "element must be the number of the driven element, 1 to " + std::to_string(d_.Numel);
    const std::optional<std::int64_t> n = element.value_exact<std::int64_t>();
    if (!n || *n < 1 || *n > d_.Numel) Refuse(element, expected);
    d_.Feed.DrivenEl = static_cast<int>(*n);
    d_.TransZo = 0.0f;
  }

  void ReadBand() {
    const toml::table& band = TableAt(
        Required(root_, "band", "the design", "give [band] with low and high, in MHz"), "band");
    OnlyKeys(band, {"low", "high"}, "the band");
    const toml::node& low = Required(band, "low", "the band", "give low, the lower edge in MHz");
    const toml::node& high = Required(band, "high", "the band", "give high, the upper edge in MHz");
    d_.FreqLow = PositiveFloat(low, 1.0, "low must be a number of MHz above 0");
    d_.FreqHigh = PositiveFloat(high, 1.0, "high must be a number of MHz above 0");
    if (phased_) {
      MustFit(low, d_.FreqLow, kFreqColumns, "MHz", nullptr, "low");
      MustFit(high, d_.FreqHigh, kFreqColumns, "MHz", nullptr, "high");
      MustShowAboveZero(low, d_.FreqLow, kFreqColumns, "MHz", nullptr, "low");
      MustShowAboveZero(high, d_.FreqHigh, kFreqColumns, "MHz", nullptr, "high");
    }
  }

  std::string Measure(const char* name) const {
    return std::string(name) + " must be a number of " + unit_->plural + " above 0";
  }

  void ReadElements() {
    const toml::node& node =
        Required(root_, "element", "the design", "give each element as [[element]] with its tubes");
    const toml::array* elements = node.as_array();
    if (elements == nullptr || !elements->is_array_of_tables()) {
      Refuse(node, "element must be a list of tables, one [[element]] per element");
    }
    const int count = static_cast<int>(elements->size());
    const int least = MinElementsOf(d_.Feed.kind);
    if (count < least || count > kMaxElements) {
      Refuse(node, std::string(phased_ ? "a phased" : "a single-fed") + " design has " +
                       RangeText(least, kMaxElements) + " elements, this one has " +
                       std::to_string(count));
    }
    d_.Numel = count;

    // Places along the boom, in the file's unit: from `position`, or summed
    // from the spacings.
    std::vector<double> place(count + 1, 0.0);
    std::vector<const toml::node*> place_node(count + 1, nullptr);
    int with_position = 0;
    int with_spacing = 0;
    for (int i = 1; i <= count; ++i) {
      const std::string what = "element " + std::to_string(i);
      const toml::table& e = *(*elements)[static_cast<std::size_t>(i - 1)].as_table();
      OnlyKeys(e, {"position", "spacing", "tubes"}, what);
      ReadTubes(e, i, what);
      const toml::node* position = e.get("position");
      const toml::node* spacing = e.get("spacing");
      if (position != nullptr && spacing != nullptr) {
        Refuse(*spacing, what + " has both position and spacing: give one");
      }
      if (position != nullptr) {
        ++with_position;
        place[i] =
            NumberAt(*position, "position must be a number of " + std::string(unit_->plural));
        place_node[i] = position;
      }
      if (spacing != nullptr) {
        if (i == count) {
          Refuse(*spacing, "the last element has no spacing: it has no next element");
        }
        ++with_spacing;
        const double s =
            NumberAt(*spacing, "spacing must be a number of " + std::string(unit_->plural));
        place[i + 1] = place[i] + s;
        place_node[i + 1] = spacing;
        d_.ElSpace(i) = static_cast<float>(s / unit_->per_inch);
        if (!std::isfinite(d_.ElSpace(i))) Refuse(*spacing, "spacing is too large");
      }
      if (position == nullptr && spacing == nullptr && count > 1) {
        if (i < count || with_position > 0) {
          Refuse(e.source(), what + " has no " + (with_position > 0 ? "position" : "spacing") +
                                 ": give every element a position, or every element but "
                                 "the last its spacing to the next");
        }
      }
      if (with_position > 0 && with_spacing > 0) {
        Refuse(position != nullptr ? *position : *spacing,
               "one design gives either the position of every element or the spacing of every "
               "element but the last, not both");
      }
    }
    if (with_position > 0) {
      for (int i = 1; i < count; ++i) {
        d_.ElSpace(i) = static_cast<float>((place[i + 1] - place[i]) / unit_->per_inch);
        if (!std::isfinite(d_.ElSpace(i))) Refuse(*place_node[i + 1], "position is too large");
      }
    }
    for (int i = 1; i < count; ++i) {
      if (phased_)
        MustFit(*place_node[i + 1], d_.ElSpace(i), kSpaceColumns, "inches", unit_,
                with_position > 0 ? "the step between two positions" : "spacing");
    }
    // Two elements at one place would meet each other at distance zero,
    // where the mutual impedance has no value. Compared in inches, as the
    // model places them.
    std::vector<double> inches(count + 1, 0.0);
    for (int i = 2; i <= count; ++i) inches[i] = inches[i - 1] + d_.ElSpace(i - 1);
    for (int i = 1; i <= count; ++i) {
      for (int j = i + 1; j <= count; ++j) {
        if (inches[i] == inches[j]) {
          Refuse(place_node[j] != nullptr ? place_node[j]->source() : elements->source(),
                 "element " + std::to_string(j) +
                     " stands at the same place on the boom as "
                     "element " +
                     std::to_string(i));
        }
      }
    }
  }

  void ReadTubes(const toml::table& e, int i, const std::string& what) {
    const toml::node& node =
        Required(e, "tubes", what, "give tubes = [ { diameter = ..., length = ... }, ... ]");
    const toml::array* tubes = node.as_array();
    if (tubes == nullptr) {
      Refuse(node,
             "tubes must be a list of { diameter = ..., length = ... }, from the boom outwards");
    }
    const int count = static_cast<int>(tubes->size());
    if (!MaxSegInLimits(count)) {
      Refuse(node, what + " has " + std::to_string(count) + " tubes; an element has " +
                       RangeText(kMinSegments, kMaxSegments));
    }
    d_.MaxSeg(i) = count;
    for (int j = 1; j <= count; ++j) {
      const toml::node& tube_node = *tubes->get(static_cast<std::size_t>(j - 1));
      const toml::table& tube = TableAt(tube_node, "tube " + std::to_string(j) + " of " + what);
      OnlyKeys(tube, {"diameter", "length"}, "tube " + std::to_string(j) + " of " + what);
      const std::string tube_what = "tube " + std::to_string(j) + " of " + what;
      const toml::node& dia = Required(tube, "diameter", tube_what, "give its diameter");
      const toml::node& len =
          Required(tube, "length", tube_what, "give its length (one side of the boom)");
      d_.SegDia(i, j) = PositiveFloat(dia, unit_->per_inch, Measure("diameter"));
      d_.SegLen(i, j) = PositiveFloat(len, unit_->per_inch, Measure("length"));
      if (phased_) {
        MustFit(dia, d_.SegDia(i, j), kDiaColumns, "inches", unit_, "diameter");
        MustFit(len, d_.SegLen(i, j), kLenColumns, "inches", unit_, "length");
        MustShowAboveZero(dia, d_.SegDia(i, j), kDiaColumns, "inches", unit_, "diameter");
        MustShowAboveZero(len, d_.SegLen(i, j), kLenColumns, "inches", unit_, "length");
      }
    }
  }

 public:
  const LengthUnit& unit() const { return *unit_; }
  const std::optional<BoomMount>& boom() const { return boom_; }

 private:
  const toml::table& root_;
  const toml::table* feed_ = nullptr;
  const LengthUnit* unit_ = &Inches();
  std::optional<BoomMount> boom_;
  bool phased_ = true;
  YagiDesign d_{};
};

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string QuotedText(std::string_view text) {
  std::ostringstream out;
  out << toml::value<std::string>(std::string(text));
  return out.str();
}

// Whether the two designs hold the same values in every field in use.
bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  if (a.Label != b.Label || a.Numel != b.Numel || !SameBits(a.FreqLow, b.FreqLow) ||
      !SameBits(a.FreqHigh, b.FreqHigh) || !SameBits(a.TransZo, b.TransZo) ||
      a.Feed.kind != b.Feed.kind || a.Feed.DrivenEl != b.Feed.DrivenEl) {
    return false;
  }
  for (int i = 1; i <= a.Numel; ++i) {
    if (a.MaxSeg(i) != b.MaxSeg(i)) return false;
    if (i < a.Numel && !SameBits(a.ElSpace(i), b.ElSpace(i))) return false;
    for (int j = 1; j <= a.MaxSeg(i); ++j) {
      if (!SameBits(a.SegDia(i, j), b.SegDia(i, j)) || !SameBits(a.SegLen(i, j), b.SegLen(i, j))) {
        return false;
      }
    }
  }
  return true;
}

std::string LabelOf(const YagiDesign& d) {
  std::string label(d.Label.begin(), d.Label.end());
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

}  // namespace

TomlRead ReadTomlDesign(std::string_view text, const std::string& path) {
  TomlRead read;
  try {
    const toml::table root = toml::parse(text, path);
    Reader reader(root);
    read.design = reader.Read();
    read.details.unit = &reader.unit();
    read.details.boom = reader.boom();
  } catch (const toml::parse_error& e) {
    read.fault = DesignFault{static_cast<int>(e.source().begin.line),
                             static_cast<int>(e.source().begin.column),
                             "not TOML: " + std::string(e.description())};
    read.not_toml = true;
  } catch (const Refused& r) {
    read.fault = r.fault;
  }
  return read;
}

std::string TomlDesignText(const YagiDesign& d, std::string& why, const DesignDetails& details) {
  const bool phased = d.Feed.kind == FeedKind::kPhased;
  const LengthUnit& unit = *details.unit;
  auto length = [&unit](float inches) { return LengthText(inches, unit); };
  std::string t;
  t += "# QYX design. Lengths in " + std::string(unit.plural) +
       ", each tube's length on one side of the boom,\n";
  t += "# tubes from the boom outwards; elements from the rear.\n";
  t += "label = " + QuotedText(LabelOf(d)) + "\n";
  t += "units = \"" + std::string(unit.key) + "\"\n\n";
  t += "[band]  # MHz\n";
  t += "low = " + ShortestFloatText(d.FreqLow) + "\n";
  t += "high = " + ShortestFloatText(d.FreqHigh) + "\n\n";
  t += "[feed]\n";
  if (phased) {
    t += "kind = \"phased\"  # elements 2 and 3, joined by the crossed phasing line\n";
    t += "zo = " + ShortestFloatText(d.TransZo) + "  # ohms\n";
  } else {
    t += "kind = \"single\"  # one element driven at its centre, no line\n";
    t += "element = " + std::to_string(d.Feed.DrivenEl) + "\n";
  }
  if (details.boom) {
    t += "\n[boom]  # how the elements are mounted on it\n";
    if (details.boom->diameter > 0) t += "diameter = " + length(details.boom->diameter) + "\n";
    t += "mounting = \"" + std::string(BoomMountingName(details.boom->mounting)) + "\"\n";
  }
  for (int i = 1; i <= d.Numel; ++i) {
    t += "\n[[element]]  # " + std::to_string(i) + "\n";
    if (i < d.Numel) t += "spacing = " + length(d.ElSpace(i)) + "\n";
    t += "tubes = [\n";
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      t += "  { diameter = " + length(d.SegDia(i, j)) + ", length = " + length(d.SegLen(i, j)) +
           " },\n";
    }
    t += "]\n";
  }

  const TomlRead back = ReadTomlDesign(t, "converted design");
  if (!back.ok()) {
    why = "it would not read back (" + back.fault->message + ")";
    return {};
  }
  if (!SameDesign(back.design, d) || back.details.unit != details.unit ||
      back.details.boom.has_value() != details.boom.has_value() ||
      (details.boom && (!SameBits(back.details.boom->diameter, details.boom->diameter) ||
                        back.details.boom->mounting != details.boom->mounting))) {
    why = "it would not read back as the same design (a label whose bytes are not UTF-8?)";
    return {};
  }
  return t;
}

bool FixedColumnCanHold(const YagiDesign& d, std::string& why) {
  if (d.Feed.kind != FeedKind::kPhased) {
    why =
        "a single-fed design cannot be stored in the fixed-column design file, which knows "
        "only the phased pair of elements 2 and 3";
    return false;
  }
  if (!NumelInLimits(d.Numel)) {
    why =
        "the fixed-column design file holds " + RangeText(kMinElements, kMaxElements) + " elements";
    return false;
  }
  auto check = [&](float value, Columns c, const std::string& name) {
    if (Fits(value, c)) return true;
    why = name + " " + Shown(value) + " does not fit the fixed-column design file (" +
          Shown(ShownLeast(c)) + " to " + Shown(ShownMost(c)) + ")";
    return false;
  };
  // A measure above 0 must also not print as 0 there.
  auto measure = [&](float value, Columns c, const std::string& name) {
    if (!check(value, c, name)) return false;
    if (!ShowsAsZero(value, c)) return true;
    why = name + " " + Shown(value) + " shows as 0 in the fixed-column design file (at least " +
          Shown(ShownAboveZero(c)) + ")";
    return false;
  };
  if (!measure(d.FreqLow, kFreqColumns, "FreqLow") ||
      !measure(d.FreqHigh, kFreqColumns, "FreqHigh") ||
      !check(d.TransZo, kZoColumns, "TransZo")) {
    return false;
  }
  for (int i = 1; i <= d.Numel; ++i) {
    const std::string el = "(" + std::to_string(i);
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      const std::string seg = el + "," + std::to_string(j) + ")";
      if (!measure(d.SegDia(i, j), kDiaColumns, "SegDia" + seg) ||
          !measure(d.SegLen(i, j), kLenColumns, "SegLen" + seg)) {
        return false;
      }
    }
    if (i < d.Numel && !check(d.ElSpace(i), kSpaceColumns, "ElSpace" + el + ")")) return false;
  }
  return true;
}

}  // namespace qyx
