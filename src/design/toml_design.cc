#include "design/toml_design.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "design/length_units.h"
#include "model/band_values.h"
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

// A value that must be above 0 once rounded to float; `given` gets the
// number as written.
float PositiveFloat(const toml::node& node, double scale, const std::string& expected,
                    double& given) {
  const double value = NumberAt(node, expected);
  given = value;
  const float f = static_cast<float>(value / scale);
  if (!PositiveMeasure(f)) Refuse(node, expected);
  return f;
}

float PositiveFloat(const toml::node& node, double scale, const std::string& expected) {
  double given = 0;
  return PositiveFloat(node, scale, expected, given);
}

// What a length must be, in the file's unit.
std::string MeasureRule(const char* name, const LengthUnit& unit) {
  return std::string(name) + " must be a number of " + unit.plural + " above 0";
}

// The value of a match's number, as the float it is stored as; NaN for one
// that is no number, which the match's check refuses with the others.
float MatchValue(const toml::node& node, double scale) {
  if (!node.is_number()) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(*node.value<double>() / scale);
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

// A frequency, diameter, length, spacing or line impedance of a phased
// design: it must not print as zero in its column. `how` words the least
// size where it is not simply "at least" (a spacing to the rear, a line
// impedance or none).
void MustShowAboveZero(const toml::node& node, float value, Columns c, const char* stored_unit,
                       const LengthUnit* unit, const std::string& name,
                       const std::string& how = "at least ") {
  if (!ShowsAsZero(value, c)) return;
  const double least = ShownAboveZero(c);
  std::string message = name + " must be " + how + Shown(least) + " " + stored_unit;
  if (unit != nullptr && unit->per_inch != 1.0) {
    message += " (" + Shown(least * unit->per_inch) + " " + unit->plural + ")";
  }
  Refuse(node, message + " in a phased design, so that the fixed-column design file does not "
                         "show it as 0");
}

}  // namespace

std::optional<MatchFault> MatchNetworkFault(const MatchNetwork& m, const LengthUnit& unit) {
  // `value` in inches, within (0, most]; the message in `unit`.
  auto length = [&](const char* field, float value, double most_inches) -> std::optional<MatchFault> {
    const std::string name(field);
    if (!PositiveMeasure(value)) {
      return MatchFault{name, name + " must be a number of " + unit.plural + " above 0"};
    }
    if (double{value} > most_inches) {
      return MatchFault{name, name + " must be at most " + Shown(most_inches * unit.per_inch) +
                                  " " + unit.plural + " in a real match"};
    }
    return std::nullopt;
  };
  if (!std::isfinite(m.z0) || !(m.z0 > 0)) {
    return MatchFault{"z0", "z0 must be a number of ohms above 0"};
  }
  if (m.z0 < kLeastMatchZ0 || m.z0 > kMostMatchZ0) {
    return MatchFault{"z0", "z0 must be from " + Shown(kLeastMatchZ0) + " to " +
                                Shown(kMostMatchZ0) + " ohms, a real line's impedance"};
  }
  if (m.kind == MatchKind::kBalun) {
    if (!std::isfinite(m.ratio) || !(m.ratio > 0)) {
      return MatchFault{"ratio", "ratio must be a number above 0"};
    }
    if (m.ratio < 1 / kMostBalunRatio || m.ratio > kMostBalunRatio) {
      return MatchFault{"ratio", "ratio must be from 1/" + Shown(kMostBalunRatio) + " to " +
                                     Shown(kMostBalunRatio) + ", a real balun's (4 for 4:1)"};
    }
    return std::nullopt;
  }
  // A figure of no unit within (least, most].
  auto figure = [&](const char* field, float value, double least, double most,
                    const std::string& what) -> std::optional<MatchFault> {
    if (!std::isfinite(value) || !(value > least) || double{value} > most) {
      return MatchFault{field, std::string(field) + " must be " + what};
    }
    return std::nullopt;
  };
  if (IsRodMatch(m.kind)) {
    if (auto f = length("rod_diameter", m.rod_diameter, kThickestHairpinWireMm / 25.4)) return f;
    if (auto f = length("rod_spacing", m.rod_spacing, std::numeric_limits<float>::max())) return f;
    if (!(m.rod_spacing > m.rod_diameter)) {
      return MatchFault{"rod_spacing", "rod_spacing must be more than the rod's diameter"};
    }
    if (double{m.rod_spacing} > kWidestHairpinSpacingWires * m.rod_diameter) {
      return MatchFault{"rod_spacing", "rod_spacing must be at most " +
                                           Shown(kWidestHairpinSpacingWires) +
                                           " times the rod's diameter"};
    }
    if (auto f = length("rod_length", m.rod_length, kLongestHairpinM / 0.0254)) return f;
    if (auto f = figure("capacitance", m.capacitance_pf, 0, kMostMatchPicofarads,
                        "from above 0 to " + Shown(kMostMatchPicofarads) + " pF")) {
      return f;
    }
    if (auto f = figure("step_up", m.step_up, 0, kMostStepUp,
                        "from above 0 to " + Shown(kMostStepUp))) {
      return f;
    }
    if (!std::isfinite(m.shunt_nh) || m.shunt_nh == 0 ||
        std::fabs(double{m.shunt_nh}) > kMostShuntNanohenries) {
      return MatchFault{"shunt_nh", "shunt_nh must be a number of nanohenries, not 0, at most " +
                                        Shown(kMostShuntNanohenries) + " either way"};
    }
    return std::nullopt;
  }
  if (m.kind == MatchKind::kQuarterWave) {
    if (auto f = figure("cable_z0", m.cable_z0, kLeastMatchZ0 - 1e-9, kMostMatchZ0,
                        "from " + Shown(kLeastMatchZ0) + " to " + Shown(kMostMatchZ0) +
                            " ohms, a real cable's impedance")) {
      return f;
    }
    if (auto f = figure("velocity", m.velocity, 0, 1, "a velocity factor above 0, at most 1")) {
      return f;
    }
    if (auto f = length("length", m.length, kLongestHairpinM / 0.0254 * 10)) return f;
    return std::nullopt;
  }
  if (auto f = length("wire", m.wire_diameter, kThickestHairpinWireMm / 25.4)) return f;
  if (auto f = length("spacing", m.spacing, std::numeric_limits<float>::max())) return f;
  if (!(m.spacing > m.wire_diameter)) {
    return MatchFault{"spacing", "spacing must be more than the wire's diameter"};
  }
  if (double{m.spacing} > kWidestHairpinSpacingWires * m.wire_diameter) {
    return MatchFault{"spacing", "spacing must be at most " + Shown(kWidestHairpinSpacingWires) +
                                     " times the wire's diameter (" +
                                     Shown(kWidestHairpinSpacingWires * m.wire_diameter *
                                           unit.per_inch) +
                                     " " + unit.plural + ") in a real hairpin"};
  }
  if (auto f = length("length", m.length, kLongestHairpinM / 0.0254)) return f;
  return std::nullopt;
}

std::optional<std::string> FeedlineFault(const Feedline& line, const LengthUnit& unit) {
  if (line.cable == nullptr) return "cable must be one of " + CoaxCableNames();
  const LengthUnit& shown = line.unit ? *line.unit : unit;
  if (!PositiveMeasure(line.length)) {
    return "length must be a number of " + std::string(shown.plural) + " above 0";
  }
  if (double{line.length} * 0.0254 > kLongestFeedlineM) {
    return "length must be at most " + Shown(kLongestFeedlineM / 0.0254 * shown.per_inch) + " " +
           shown.plural + " in a real feedline";
  }
  return std::nullopt;
}

std::optional<MatchFault> RodMatchFault(const YagiDesign& d, const MatchNetwork& m,
                                        const LengthUnit& unit) {
  if (!IsRodMatch(m.kind)) return std::nullopt;
  const std::string name = m.kind == MatchKind::kGamma ? "a gamma match" : "a T match";
  if (d.Feed.kind != FeedKind::kSingle) {
    return MatchFault{"kind", name + " feeds a single-fed design's driven element; a phased "
                                     "pair's fed element joins its phasing line at a gap"};
  }
  const int driven = d.Feed.DrivenEl;
  double side = 0;
  for (int j = 1; j <= d.MaxSeg(driven); ++j) side += d.SegLen(driven, j);
  if (!(m.rod_length < side)) {
    return MatchFault{"rod_length", "rod_length must be less than the driven element's one side, " +
                                        Shown(side * unit.per_inch) + " " + unit.plural +
                                        ", so that the strap is on it"};
  }
  const double clear = (double{d.SegDia(driven, 1)} + m.rod_diameter) / 2;
  if (!(m.rod_spacing > clear)) {
    return MatchFault{"rod_spacing",
                      "rod_spacing must be more than the rod's and the driven element's radii "
                      "together, " + Shown(clear * unit.per_inch) + " " + unit.plural};
  }
  return std::nullopt;
}

const LengthUnit* UnitAtEnd(std::string_view text) {
  const LengthUnit* unit = nullptr;
  for (const LengthUnit& u : LengthUnits()) {
    if (text.size() > u.key.size() && text.ends_with(u.key) &&
        (unit == nullptr || u.key.size() > unit->key.size())) {
      unit = &u;
    }
  }
  return unit;
}

namespace {

class Reader {
 public:
  explicit Reader(const toml::table& root) : root_(root) {}

  YagiDesign Read() {
    OnlyKeys(root_,
             {"label", "units", "band", "feed", "element", "boom", "match", "feedline", "analysis",
              "ground", "stack"},
             "the design");
    ReadUnits();
    ReadBoom();
    ReadMatch();
    ReadFeedline();
    ReadAnalysis();
    ReadGround();
    ReadStack();
    ReadLabel();
    ReadFeedKind();
    ReadBand();
    ReadElements();
    at_element_ = 0;
    at_tube_ = 0;
    ReadFeedDetail();
    CheckRodMatchFits();
    return d_;
  }

  const TomlGiven& given() const { return given_; }
  int at_element() const { return at_element_; }
  int at_tube() const { return at_tube_; }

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

  // A gamma's or T's rod on the design it is for: a single-fed one (a
  // phased pair's fed element joins its phasing line at a gap), its strap
  // on the driven element, its centre clear of the element's.
  void CheckRodMatchFits() {
    if (!match_) return;
    if (const std::optional<MatchFault> fault = RodMatchFault(d_, *match_, *unit_)) {
      Refuse(*root_.get("match")->as_table()->get(fault->field), fault->message);
    }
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
    OnlyKeys(boom, {"diameter", "mounting", "length", "rear_overhang", "front_overhang"},
             "the boom");
    BoomMount mount;
    const toml::node& mounting = Required(boom, "mounting", "the boom",
                                          "give mounting = \"insulated\", \"bonded\" or \"none\"");
    const std::optional<std::string_view> name = mounting.value<std::string_view>();
    const std::optional<BoomMounting> kind = name ? BoomMountingNamed(*name) : std::nullopt;
    if (!kind) Refuse(mounting, "mounting must be \"insulated\", \"bonded\" or \"none\"");
    mount.mounting = *kind;
    // A diameter given is above 0 as stored; one left out is 0.
    if (const toml::node* dia = boom.get("diameter")) {
      mount.diameter = PositiveFloat(*dia, unit_->per_inch, Measure("diameter"));
    }
    // Where its ends are, as the numbers stand; CheckBoom holds them to what
    // a boom can be.
    auto stored = [&](const char* key) -> std::optional<float> {
      const toml::node* n = boom.get(key);
      if (n == nullptr) return std::nullopt;
      const std::string expected = std::string(key) + " must be a number of " + unit_->plural +
                                   (std::string_view(key) == "length" ? " above 0" : ", 0 or above");
      return static_cast<float>(NumberAt(*n, expected) / unit_->per_inch);
    };
    BoomEnds ends;
    ends.length = stored("length");
    ends.rear_overhang = stored("rear_overhang");
    ends.front_overhang = stored("front_overhang");
    if (const DetailFault fault = CheckBoom(mount, *unit_); !fault.ok()) {
      Refuse(boom.source().begin.line == 0 ? mounting.source() : boom.source(), fault.message);
    }
    if (const DetailFault fault = CheckBoomEnds(ends, *unit_); !fault.ok()) {
      Refuse(*boom.get(fault.key), fault.message);
    }
    boom_ends_ = ends;
    boom_ = mount;
  }

  // The coaxial line to the shack: a cable of the table and its length,
  // a number in the design's unit or a text with its own ("30m", "100ft").
  void ReadFeedline() {
    const toml::node* node = root_.get("feedline");
    if (node == nullptr) return;
    const toml::table& table = TableAt(*node, "feedline");
    OnlyKeys(table, {"cable", "length"}, "the feedline");
    const std::string cables = "cable must be one of " + CoaxCableNames();
    const toml::node& cable_node = Required(table, "cable", "the feedline", "give cable, one of " +
                                                                                 CoaxCableNames());
    const std::optional<std::string_view> name = cable_node.value<std::string_view>();
    Feedline line;
    line.cable = name ? CoaxCableNamed(*name) : nullptr;
    if (line.cable == nullptr) Refuse(cable_node, cables);
    const toml::node& length = Required(table, "length", "the feedline",
                                        "give length, from the feed to the shack");
    const std::string rule = "length must be a number of " + std::string(unit_->plural) +
                             " above 0, or a length with its unit such as \"30m\" or \"100ft\"";
    if (const std::optional<std::string_view> text = length.value<std::string_view>()) {
      line.unit = UnitAtEnd(*text);
      const std::optional<double> inches =
          line.unit ? ParseLength(*text, *line.unit) : std::nullopt;
      if (!inches) Refuse(length, rule);
      line.length = static_cast<float>(*inches);
    } else {
      line.length = static_cast<float>(NumberAt(length, rule) / unit_->per_inch);
    }
    if (const std::optional<std::string> fault = FeedlineFault(line, *unit_)) {
      Refuse(length, *fault);
    }
    feedline_ = line;
  }

  // Which model the design is analysed in: [analysis] model = "specified"
  // or "calibrated".
  void ReadAnalysis() {
    const toml::node* node = root_.get("analysis");
    if (node == nullptr) return;
    const toml::table& table = TableAt(*node, "analysis");
    OnlyKeys(table, {"model"}, "the analysis");
    const toml::node& model_node = Required(table, "model", "the analysis",
                                            "give model = \"specified\" or \"calibrated\"");
    const std::optional<std::string_view> name = model_node.value<std::string_view>();
    const std::optional<AnalysisModel> model = name ? AnalysisModelNamed(*name) : std::nullopt;
    if (!model) Refuse(model_node, "model must be \"specified\" or \"calibrated\"");
    model_ = model;
  }

  // Where the beam stands: [ground] kind = "free" (the default), "perfect",
  // a named real ground, or permittivity and conductivity given, with the
  // boom's height above it.
  void ReadGround() {
    const toml::node* node = root_.get("ground");
    if (node == nullptr) return;
    const toml::table& table = TableAt(*node, "ground");
    OnlyKeys(table, {"kind", "height", "permittivity", "conductivity"}, "the ground");
    std::string kinds = "\"free\", \"perfect\"";
    for (const NamedGround& g : NamedGrounds()) kinds += ", \"" + std::string(g.name) + "\"";
    const toml::node* kind_node = table.get("kind");
    const toml::node* eps = table.get("permittivity");
    const toml::node* sigma = table.get("conductivity");
    Ground g;
    if (kind_node != nullptr) {
      const std::optional<std::string_view> name = kind_node->value<std::string_view>();
      const std::string expected = "kind must be one of " + kinds;
      if (!name) Refuse(*kind_node, expected);
      if (*name == "free") {
        g.kind = GroundKind::kFree;
      } else if (*name == "perfect") {
        g.kind = GroundKind::kPerfect;
      } else if (const NamedGround* named = NamedGroundCalled(*name)) {
        g.kind = GroundKind::kReal;
        g.name = named->name;
        g.permittivity = named->permittivity;
        g.conductivity = named->conductivity;
      } else {
        Refuse(*kind_node, expected);
      }
      if (eps != nullptr || sigma != nullptr) {
        Refuse(eps != nullptr ? *eps : *sigma,
               "a ground of kind \"" + std::string(*name) +
                   "\" takes no permittivity or conductivity: leave out kind to give them");
      }
    } else if (eps != nullptr || sigma != nullptr) {
      if (eps == nullptr || sigma == nullptr) {
        Refuse(eps != nullptr ? *eps : *sigma,
               "a real ground needs both permittivity and conductivity");
      }
      g.kind = GroundKind::kReal;
      const double e = NumberAt(*eps, "permittivity must be a number from 1 to 100");
      if (!(e >= 1.0 && e <= 100.0)) Refuse(*eps, "permittivity must be a number from 1 to 100");
      const double c = NumberAt(*sigma, "conductivity must be a number of S/m from 0 to 100");
      if (!(c >= 0.0 && c <= 100.0)) {
        Refuse(*sigma, "conductivity must be a number of S/m from 0 to 100");
      }
      g.permittivity = static_cast<float>(e);
      g.conductivity = static_cast<float>(c);
    } else {
      Refuse(table.source().begin.line == 0 ? node->source() : table.source(),
             "the ground has no kind: give kind = " + kinds +
                 ", or permittivity and conductivity");
    }
    const toml::node* height = table.get("height");
    if (g.kind != GroundKind::kFree) {
      if (height == nullptr) {
        Refuse(table.source(), "the ground has no height: give the boom's height above it");
      }
      g.height = PositiveFloat(*height, unit_->per_inch, Measure("height"));
      if (g.height > kHighestGroundInches) {
        Refuse(*height, "height must be at most " +
                            LengthText(kHighestGroundInches, *unit_) + " " + unit_->plural);
      }
    } else if (height != nullptr) {
      Refuse(*height, "a beam in free space has no height: leave it out, or name a ground");
    }
    ground_ = g;
  }

  // Identical beams fed in phase: [stack] count, spacing (boom to boom) and
  // direction, "vertical" (the default) or "horizontal".
  void ReadStack() {
    const toml::node* node = root_.get("stack");
    if (node == nullptr) return;
    const toml::table& table = TableAt(*node, "stack");
    OnlyKeys(table, {"count", "spacing", "direction"}, "the stack");
    const std::string count_rule =
        "count must be a whole number of beams from 1 to " + std::to_string(kMostStackedBeams);
    const toml::node& count =
        Required(table, "count", "the stack", "give count, the number of beams");
    const std::optional<std::int64_t> n = count.value_exact<std::int64_t>();
    if (!n || *n < 1 || *n > kMostStackedBeams) Refuse(count, count_rule);
    Stack st;
    st.count = static_cast<int>(*n);
    if (const toml::node* direction = table.get("direction")) {
      const std::optional<std::string_view> name = direction->value<std::string_view>();
      const std::optional<StackDirection> dir = name ? StackDirectionNamed(*name) : std::nullopt;
      if (!dir) Refuse(*direction, "direction must be \"vertical\" or \"horizontal\"");
      st.direction = *dir;
    }
    const toml::node* spacing = table.get("spacing");
    if (st.count > 1) {
      if (spacing == nullptr) {
        Refuse(table.source(), "the stack has no spacing: give the distance from boom to boom");
      }
      st.spacing = PositiveFloat(*spacing, unit_->per_inch, Measure("spacing"));
    } else if (spacing != nullptr) {
      st.spacing = PositiveFloat(*spacing, unit_->per_inch, Measure("spacing"));
    }
    stack_ = st;
  }

  // What brings the feed to the line; the figures at the feed stay as the
  // model gives them, those of the line are taken after it.
  void ReadMatch() {
    const toml::node* node = root_.get("match");
    if (node == nullptr) return;
    const toml::table& table = TableAt(*node, "match");
    const toml::node& kind_node =
        Required(table, "kind", "the match", "give kind = " + std::string(kMatchKindsText));
    const std::optional<std::string_view> name = kind_node.value<std::string_view>();
    const std::optional<MatchKind> kind = name ? MatchKindNamed(*name) : std::nullopt;
    if (!kind) Refuse(kind_node, "kind must be " + std::string(kMatchKindsText));
    MatchNetwork match;
    match.kind = *kind;
    const toml::node& z0 = Required(table, "z0", "the match", "give z0, the line's impedance in ohms");
    match.z0 = MatchValue(z0, 1.0);
    if (match.kind == MatchKind::kHairpin) {
      OnlyKeys(table, {"kind", "z0", "wire", "spacing", "length"}, "the match");
      match.wire_diameter = MatchValue(
          Required(table, "wire", "the match", "give wire, the hairpin's wire diameter"),
          unit_->per_inch);
      match.spacing = MatchValue(
          Required(table, "spacing", "the match", "give spacing, the hairpin's wires centre to centre"),
          unit_->per_inch);
      match.length = MatchValue(
          Required(table, "length", "the match", "give length, from the feed to the short"),
          unit_->per_inch);
    } else if (IsRodMatch(match.kind)) {
      OnlyKeys(table,
               {"kind", "z0", "rod_diameter", "rod_spacing", "rod_length", "capacitance", "step_up",
                "shunt_nh"},
               "the match");
      match.rod_diameter = MatchValue(
          Required(table, "rod_diameter", "the match", "give rod_diameter, the rod's diameter"),
          unit_->per_inch);
      match.rod_spacing = MatchValue(
          Required(table, "rod_spacing", "the match",
                   "give rod_spacing, the rod's centre from the element's"),
          unit_->per_inch);
      match.rod_length = MatchValue(
          Required(table, "rod_length", "the match",
                   "give rod_length, from the element's centre to the strap"),
          unit_->per_inch);
      match.capacitance_pf = MatchValue(
          Required(table, "capacitance", "the match", "give capacitance, pF"), 1.0);
      match.step_up = MatchValue(
          Required(table, "step_up", "the match",
                   "give step_up, the equivalent circuit's (as qyx-batch --match writes it)"),
          1.0);
      match.shunt_nh = MatchValue(
          Required(table, "shunt_nh", "the match",
                   "give shunt_nh, the equivalent circuit's (as qyx-batch --match writes it)"),
          1.0);
    } else if (match.kind == MatchKind::kQuarterWave) {
      OnlyKeys(table, {"kind", "z0", "cable", "cable_z0", "velocity", "length"}, "the match");
      if (const toml::node* cable = table.get("cable")) {
        const std::optional<std::string_view> text = cable->value<std::string_view>();
        if (!text) Refuse(*cable, "cable must be a string, the cable's name");
        match.cable = std::string(*text);
      }
      match.cable_z0 = MatchValue(
          Required(table, "cable_z0", "the match", "give cable_z0, the cable's impedance in ohms"),
          1.0);
      match.velocity = MatchValue(
          Required(table, "velocity", "the match", "give velocity, the cable's velocity factor"),
          1.0);
      match.length = MatchValue(
          Required(table, "length", "the match", "give length, the cable's"), unit_->per_inch);
    } else {
      OnlyKeys(table, {"kind", "z0", "ratio"}, "the match");
      match.ratio =
          MatchValue(Required(table, "ratio", "the match", "give ratio, e.g. 4 for 4:1"), 1.0);
    }
    // The values, once every one is there: by the check every match must
    // pass, however it was made.
    if (const std::optional<MatchFault> fault = MatchNetworkFault(match, *unit_)) {
      Refuse(*table.get(fault->field), fault->message);
    }
    match_ = match;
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
    // The gap between the fed element's halves at its centre, for the cut
    // sheet; the electrical model takes the element whole.
    if (const toml::node* gap = feed.get("gap")) {
      const float inches = static_cast<float>(
          NumberAt(*gap, MeasureRule("gap", *unit_)) / unit_->per_inch);
      if (const DetailFault fault = CheckFeedGap(inches, *unit_); !fault.ok()) {
        Refuse(*gap, fault.message);
      }
      feed_gap_ = inches;
    }
    if (phased_) {
      OnlyKeys(feed, {"kind", "zo", "gap"}, "a phased feed");
      const toml::node& zo =
          Required(feed, "zo", "the phased feed", "give zo, the phasing line's impedance in ohms");
      const std::string expected = "zo must be a number of ohms, 0 or above";
      const double value = NumberAt(zo, expected);
      if (value < 0) Refuse(zo, expected);
      given_.zo = value;
      d_.TransZo = static_cast<float>(value);
      MustFit(zo, d_.TransZo, kZoColumns, "ohms", nullptr, "zo");
      if (d_.TransZo != 0.0f) {
        MustShowAboveZero(zo, d_.TransZo, kZoColumns, "ohms", nullptr, "zo", "0 or at least ");
      }
      return;
    }
    OnlyKeys(feed, {"kind", "element", "gap"}, "a single feed (it has no phasing line)");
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
    d_.FreqLow = PositiveFloat(low, 1.0, "low must be a number of MHz above 0", given_.low);
    d_.FreqHigh = PositiveFloat(high, 1.0, "high must be a number of MHz above 0", given_.high);
    if (phased_) {
      MustFit(low, d_.FreqLow, kFreqColumns, "MHz", nullptr, "low");
      MustFit(high, d_.FreqHigh, kFreqColumns, "MHz", nullptr, "high");
      MustShowAboveZero(low, d_.FreqLow, kFreqColumns, "MHz", nullptr, "low");
      MustShowAboveZero(high, d_.FreqHigh, kFreqColumns, "MHz", nullptr, "high");
    }
  }

  std::string Measure(const char* name) const { return MeasureRule(name, *unit_); }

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
    given_.place.assign(count, 0.0);
    given_.diameter.assign(count, {});
    given_.length.assign(count, {});

    // Places along the boom, in the file's unit: from `position`, or summed
    // from the spacings.
    std::vector<double> place(count + 1, 0.0);
    std::vector<const toml::node*> place_node(count + 1, nullptr);
    int with_position = 0;
    int with_spacing = 0;
    for (int i = 1; i <= count; ++i) {
      const std::string what = "element " + std::to_string(i);
      at_element_ = i;
      at_tube_ = 0;
      const toml::table& e = *(*elements)[static_cast<std::size_t>(i - 1)].as_table();
      OnlyKeys(e, {"position", "spacing", "tubes"}, what);
      ReadTubes(e, i, what);
      at_tube_ = 0;
      const toml::node* position = e.get("position");
      const toml::node* spacing = e.get("spacing");
      if (position != nullptr && spacing != nullptr) {
        Refuse(*spacing, what + " has both position and spacing: give one");
      }
      if (position != nullptr) {
        ++with_position;
        place[i] =
            NumberAt(*position, "position must be a number of " + std::string(unit_->plural));
        given_.place[i - 1] = place[i];
        place_node[i] = position;
      }
      if (spacing != nullptr) {
        if (i == count) {
          Refuse(*spacing, "the last element has no spacing: it has no next element");
        }
        ++with_spacing;
        const double s =
            NumberAt(*spacing, "spacing must be a number of " + std::string(unit_->plural));
        given_.place[i - 1] = s;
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
    given_.positions = with_position > 0;
    at_element_ = 0;
    if (with_position > 0) {
      for (int i = 1; i < count; ++i) {
        at_element_ = i + 1;
        d_.ElSpace(i) = static_cast<float>((place[i + 1] - place[i]) / unit_->per_inch);
        if (!std::isfinite(d_.ElSpace(i))) Refuse(*place_node[i + 1], "position is too large");
      }
    }
    for (int i = 1; i < count; ++i) {
      // The spacing stands on element i, a position on element i + 1.
      at_element_ = with_position > 0 ? i + 1 : i;
      if (!phased_) continue;
      const std::string name = with_position > 0 ? "the step between two positions" : "spacing";
      MustFit(*place_node[i + 1], d_.ElSpace(i), kSpaceColumns, "inches", unit_, name);
      if (d_.ElSpace(i) != 0.0f) {
        MustShowAboveZero(*place_node[i + 1], d_.ElSpace(i), kSpaceColumns, "inches", unit_, name,
                          d_.ElSpace(i) > 0 ? "at least " : "at most -");
      }
    }
    // Two elements at one place would meet each other at distance zero,
    // where the mutual impedance has no value: compared in inches from the
    // spacings as stored, and as the model places them (in single
    // precision, at every sweep frequency), where a long boom can bring two
    // elements together that the spacings keep apart.
    std::vector<double> inches(count + 1, 0.0);
    for (int k = 2; k <= count; ++k) inches[k] = inches[k - 1] + d_.ElSpace(k - 1);
    int i = 0, j = 0;
    for (int a = 1; a <= count && i == 0; ++a) {
      for (int b = a + 1; b <= count && i == 0; ++b) {
        if (inches[a] == inches[b]) i = a, j = b;
      }
    }
    if (i != 0 || ElementsAtOnePlace(d_, i, j)) {
      at_element_ = j;
      Refuse(place_node[j] != nullptr ? place_node[j]->source() : elements->source(),
             AtOnePlaceText(i, j));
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
    given_.diameter[i - 1].assign(count, 0.0);
    given_.length[i - 1].assign(count, 0.0);
    for (int j = 1; j <= count; ++j) {
      at_tube_ = j;
      const toml::node& tube_node = *tubes->get(static_cast<std::size_t>(j - 1));
      const toml::table& tube = TableAt(tube_node, "tube " + std::to_string(j) + " of " + what);
      OnlyKeys(tube, {"diameter", "length"}, "tube " + std::to_string(j) + " of " + what);
      const std::string tube_what = "tube " + std::to_string(j) + " of " + what;
      const toml::node& dia = Required(tube, "diameter", tube_what, "give its diameter");
      const toml::node& len =
          Required(tube, "length", tube_what, "give its length (one side of the boom)");
      d_.SegDia(i, j) =
          PositiveFloat(dia, unit_->per_inch, Measure("diameter"), given_.diameter[i - 1][j - 1]);
      d_.SegLen(i, j) =
          PositiveFloat(len, unit_->per_inch, Measure("length"), given_.length[i - 1][j - 1]);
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
  const std::optional<float>& feed_gap() const { return feed_gap_; }
  const BoomEnds& boom_ends() const { return boom_ends_; }
  const std::optional<MatchNetwork>& match() const { return match_; }
  const std::optional<Feedline>& feedline() const { return feedline_; }
  const std::optional<AnalysisModel>& model() const { return model_; }
  const Ground& ground() const { return ground_; }
  const Stack& stack() const { return stack_; }

 private:
  const toml::table& root_;
  const toml::table* feed_ = nullptr;
  const LengthUnit* unit_ = &Inches();
  std::optional<BoomMount> boom_;
  std::optional<float> feed_gap_;
  BoomEnds boom_ends_;
  std::optional<MatchNetwork> match_;
  std::optional<Feedline> feedline_;
  std::optional<AnalysisModel> model_;
  Ground ground_;
  Stack stack_;
  bool phased_ = true;
  YagiDesign d_{};
  TomlGiven given_;
  // The element and tube being read, for a refusal to name.
  int at_element_ = 0;
  int at_tube_ = 0;
};

bool SameBits(float a, float b) {
  return __builtin_bit_cast(std::uint32_t, a) == __builtin_bit_cast(std::uint32_t, b);
}

bool SameFeedline(const std::optional<Feedline>& a, const std::optional<Feedline>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->cable == b->cable && SameBits(a->length, b->length) && a->unit == b->unit);
}

bool SameOptionalBits(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || SameBits(*a, *b));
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

// Debian's toml++ 3.3.0 asks whether a character beyond ASCII is
// whitespace wherever it meets one outside a string or a comment (in a
// number or a bare word as well, which it reads to the next space, comma,
// bracket, brace or comment sign), and right after a backslash in a
// multi-line basic string; for U+00A1 to U+049A, U+2D8E to U+3187 and
// U+FAD6 to U+FEFE that test reaches __builtin_unreachable, undefined
// behaviour. TOML allows characters beyond ASCII only inside strings and
// comments, so the reader refuses them elsewhere itself, before the parser
// sees the text, following the text as the parser does: keys, values and
// the words it reads on (a quote within a word starts no string).
//
// toml++ also reads a dotted key or a table's name, and nested arrays and
// inline tables, by recursion, a stack frame (or more) a level: a key of
// tens of thousands of parts (an 80 KB file of "a.a.a... = 1") overflows
// its stack. A design needs two parts and three levels; more than
// kMostKeyParts and kMostNesting are refused here too.
// `not_toml` is set when the text is not TOML at all.
constexpr int kMostKeyParts = 64;
constexpr int kMostNesting = 64;

std::optional<DesignFault> LibraryCannotTake(std::string_view text, bool& not_toml) {
  enum class In {
    kKey,         // a key, a table's header, or nothing yet on the line
    kValueStart,  // after "=", "[" or ",": a value comes
    kWord,        // a number, date or bare word: read on to the next terminator
    kAfterValue,
    kComment,
    kBasic,
    kLiteral,
    kMultiBasic,
    kMultiLiteral,
  };
  In in = In::kKey;
  In after_string = In::kKey;   // where a string returns to
  In after_comment = In::kKey;  // where a comment's line end returns to
  std::string open;             // the arrays ('[') and inline tables ('{') open
  bool escaped = false;         // a basic string's backslash came last
  bool line_ending = false;     // after a multi-line string's line-ending backslash
  int line = 1;
  int column = 0;
  int continuations = 0;  // still to come in the character begun
  int key_dots = 0;       // the dots of the key (or table name) in hand
  int key_line = 0, key_column = 0;  // where it began; 0: none begun
  // The byte order mark the parser skips.
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  auto run = [&](char quote) {
    std::size_t n = 0;
    while (i + n < text.size() && text[i + n] == quote) ++n;
    return n;
  };
  auto open_string = [&](char quote, In back) {
    const std::size_t n = run(quote);
    after_string = back;
    if (n == 2) {  // an empty string
      in = back;
      ++i;
      ++column;
      return;
    }
    const bool multi = n >= 3;
    in = quote == '"' ? (multi ? In::kMultiBasic : In::kBasic)
                      : (multi ? In::kMultiLiteral : In::kLiteral);
    if (multi) {
      i += 2;
      column += 2;
    }
  };
  // A run of quotes in a multi-line string: up to two quotes of the text
  // may stand before the closing three.
  auto close_multi_line = [&](char quote) {
    const std::size_t n = run(quote);
    if (n >= 3) in = after_string;
    i += n - 1;
    column += static_cast<int>(n - 1);
  };
  auto top = [&] { return open.empty() ? '\0' : open.back(); };
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A character's continuation bytes are part of it; a stray one counts
    // as a character of its own.
    if ((c & 0xC0) == 0x80 && continuations > 0) {
      --continuations;
    } else {
      ++column;
      continuations = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    }
    const bool beyond_ascii = c >= 0x80;
    const bool in_string = in == In::kBasic || in == In::kLiteral || in == In::kMultiBasic ||
                           in == In::kMultiLiteral;
    if (beyond_ascii && !in_string && in != In::kComment) {
      not_toml = true;
      return DesignFault{line, column,
                         "not TOML: a character beyond ASCII outside a string or a comment"};
    }
    if (in == In::kMultiBasic && (escaped || line_ending) && beyond_ascii) {
      not_toml = !line_ending;
      return DesignFault{line, column,
                         line_ending ? "a character beyond ASCII right after a line-ending "
                                       "backslash cannot be read; put it before the backslash"
                                     : "not TOML: a backslash before a character beyond ASCII"};
    }
    if (c == '\n') {
      ++line;
      column = 0;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    // A key ends at its "=" (a table's name at its line end); its parts are
    // counted by the dots outside its quoted parts.
    if (in == In::kKey && c == '\n') key_line = 0;
    if (in != In::kKey && !in_string) key_line = 0, key_dots = 0;
    if (in == In::kKey && !blank && c != '\n' && key_line == 0) {
      key_line = line;
      key_column = column;
      key_dots = 0;
    }
    if (in == In::kKey && c == '.' && ++key_dots >= kMostKeyParts) {
      not_toml = true;
      return DesignFault{key_line, key_column,
                         "a key or table name of more than " + std::to_string(kMostKeyParts) +
                             " dotted parts: no design needs that"};
    }
    // A line end outside strings: a new key at the top level, the next
    // element or the end within an array.
    const In next_line = open.empty() ? In::kKey : In::kAfterValue;
    if (in == In::kWord) {
      if (blank) {
        in = In::kAfterValue;
        continue;
      }
      if (c == '\n') {
        in = next_line;
        continue;
      }
      if (c != ']' && c != '}' && c != ',' && c != '#') continue;  // more of the word
      in = In::kAfterValue;  // the terminator, read as after any value
    }
    switch (in) {
      case In::kKey:
        if (c == '"' || c == '\'') {
          open_string(static_cast<char>(c), In::kKey);
        } else if (c == '=') {
          in = In::kValueStart;
        } else if (c == '#') {
          in = In::kComment;
          after_comment = In::kKey;
        } else if (c == '}' && top() == '{') {
          open.pop_back();
          in = In::kAfterValue;
        }
        break;
      case In::kValueStart:
        if (blank) break;
        if (c == '\n') {
          if (open.empty()) in = In::kKey;
        } else if (c == '"' || c == '\'') {
          open_string(static_cast<char>(c), In::kAfterValue);
        } else if (c == '[' || c == '{') {
          open += static_cast<char>(c);
          if (c == '{') in = In::kKey;
          if (open.size() > kMostNesting) {
            not_toml = true;
            return DesignFault{line, column,
                               "arrays and inline tables nested more than " +
                                   std::to_string(kMostNesting) + " deep: no design needs that"};
          }
        } else if (c == ']' && top() == '[') {
          open.pop_back();
          in = In::kAfterValue;
        } else if (c == '#') {
          in = In::kComment;
          after_comment = In::kValueStart;
        } else {
          in = In::kWord;
        }
        break;
      case In::kAfterValue:
        if (blank) break;
        if (c == '\n') {
          in = next_line;
        } else if (c == ',' && top() == '[') {
          in = In::kValueStart;
        } else if (c == ',' && top() == '{') {
          in = In::kKey;
        } else if ((c == ']' && top() == '[') || (c == '}' && top() == '{')) {
          open.pop_back();
        } else if (c == '#') {
          in = In::kComment;
          after_comment = In::kAfterValue;
        } else {
          in = In::kWord;  // not TOML; read on as the parser would
        }
        break;
      case In::kComment:
        if (c == '\n') in = open.empty() ? In::kKey : after_comment;
        break;
      case In::kBasic:
        // A line end ends a one-line string, as a fault the parser names.
        if (c == '\n' || (c == '"' && !escaped)) {
          in = c == '\n' ? next_line : after_string;
          escaped = false;
        } else {
          escaped = !escaped && c == '\\';
        }
        break;
      case In::kLiteral:
        if (c == '\'') in = after_string;
        else if (c == '\n') in = next_line;
        break;
      case In::kMultiBasic:
        if (line_ending && (blank || c == '\n')) break;
        line_ending = false;
        if (escaped) {
          escaped = false;
          line_ending = blank || c == '\n';
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          close_multi_line('"');
        }
        break;
      case In::kMultiLiteral:
        if (c == '\'') close_multi_line('\'');
        break;
      case In::kWord:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

DetailFault CheckBoom(const BoomMount& boom, const LengthUnit& unit) {
  if (boom.diameter != 0 && !PositiveMeasure(boom.diameter)) {
    return {"diameter", MeasureRule("diameter", unit)};
  }
  if (boom.diameter == 0 && boom.mounting != BoomMounting::kNone) {
    return {"diameter", "the boom has no diameter: give it, in " + std::string(unit.plural) +
                            ", for elements mounted through it"};
  }
  return {};
}

DetailFault CheckBoomEnds(const BoomEnds& boom, const LengthUnit& unit) {
  if (boom.length && !PositiveMeasure(*boom.length)) return {"length", MeasureRule("length", unit)};
  for (const auto& [key, overhang] : {std::pair{"rear_overhang", boom.rear_overhang},
                                      std::pair{"front_overhang", boom.front_overhang}}) {
    if (overhang && !(std::isfinite(*overhang) && *overhang >= 0)) {
      return {key, std::string(key) + " must be a number of " + unit.plural + ", 0 or above"};
    }
  }
  if (boom.length && boom.rear_overhang && boom.front_overhang) {
    return {"front_overhang",
            "give the boom's length or its two overhangs, not all three: the length is the "
            "overhangs and the elements' span"};
  }
  return {};
}

DetailFault CheckFeedGap(float gap, const LengthUnit& unit) {
  if (!PositiveMeasure(gap)) return {"gap", MeasureRule("gap", unit)};
  return {};
}

TomlRead ReadTomlDesign(std::string_view text, const std::string& path) {
  TomlRead read;
  if (std::optional<DesignFault> fault = LibraryCannotTake(text, read.not_toml)) {
    read.fault = std::move(fault);
    return read;
  }
  try {
    const toml::table root = toml::parse(text, path);
    Reader reader(root);
    try {
      read.design = reader.Read();
      read.given = reader.given();
    } catch (const Refused&) {
      read.fault_element = reader.at_element();
      read.fault_tube = reader.at_tube();
      throw;
    }
    read.details.unit = &reader.unit();
    read.details.boom = reader.boom();
    read.details.feed_gap = reader.feed_gap();
    read.details.boom_ends = reader.boom_ends();
    read.details.match = reader.match();
    read.details.feedline = reader.feedline();
    read.details.model = reader.model();
    read.details.ground = reader.ground();
    read.details.stack = reader.stack();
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
  if (details.feed_gap) {
    t += "gap = " + length(*details.feed_gap) + "  # between the fed element's halves\n";
  }
  if (details.boom) {
    const BoomMount& boom = *details.boom;
    const BoomEnds& ends = details.boom_ends;
    t += "\n[boom]  # how the elements are mounted on it\n";
    if (boom.diameter > 0) t += "diameter = " + length(boom.diameter) + "\n";
    t += "mounting = \"" + std::string(BoomMountingName(boom.mounting)) + "\"\n";
    if (ends.length) t += "length = " + length(*ends.length) + "  # rear end to front end\n";
    if (ends.rear_overhang) {
      t += "rear_overhang = " + length(*ends.rear_overhang) + "  # behind element 1\n";
    }
    if (ends.front_overhang) {
      t += "front_overhang = " + length(*ends.front_overhang) + "  # beyond the last element\n";
    }
  }
  if (details.match) {
    const MatchNetwork& m = *details.match;
    t += "\n[match]\n";
    const char* what = "  # the line sees ratio times the feed impedance\n";
    if (m.kind == MatchKind::kHairpin) what = "  # a shorted parallel-wire stub across the feed\n";
    if (m.kind == MatchKind::kGamma) {
      what = "  # a rod beside the driven element, a strap and a series capacitor\n";
    }
    if (m.kind == MatchKind::kTMatch) {
      what = "  # a rod each side of the driven element's centre, straps, a capacitor in each arm\n";
    }
    if (m.kind == MatchKind::kQuarterWave) {
      what = "  # a quarter wave of coaxial cable between the feed and the line\n";
    }
    t += "kind = \"" + std::string(MatchKindName(m.kind)) + "\"" + what;
    t += "z0 = " + ShortestFloatText(m.z0) + "  # ohms, the line\n";
    if (IsRodMatch(m.kind)) {
      t += "rod_diameter = " + length(m.rod_diameter) + "\n";
      t += "rod_spacing = " + length(m.rod_spacing) + "  # the rod's centre from the element's\n";
      t += "rod_length = " + length(m.rod_length) + "  # from the element's centre to the strap\n";
      t += "capacitance = " + ShortestFloatText(m.capacitance_pf) +
           (m.kind == MatchKind::kTMatch ? "  # pF, in each arm\n" : "  # pF, in series with the line\n");
      t += "# nec2c's equivalent circuit at the band centre, for QYX's model: the feed\n"
           "# stepped up step_up times, in parallel with shunt_nh nanohenries\n";
      t += "step_up = " + ShortestFloatText(m.step_up) + "\n";
      t += "shunt_nh = " + ShortestFloatText(m.shunt_nh) + "\n";
    } else if (m.kind == MatchKind::kQuarterWave) {
      if (!m.cable.empty()) t += "cable = " + QuotedText(m.cable) + "\n";
      t += "cable_z0 = " + ShortestFloatText(m.cable_z0) + "  # ohms\n";
      t += "velocity = " + ShortestFloatText(m.velocity) + "  # the cable's velocity factor\n";
      t += "length = " + length(m.length) + "  # the cable's, a quarter wave in it\n";
    } else if (m.kind == MatchKind::kHairpin) {
      t += "wire = " + length(m.wire_diameter) + "\n";
      t += "spacing = " + length(m.spacing) + "  # centre to centre\n";
      t += "length = " + length(m.length) + "  # from the feed to the short\n";
    } else {
      t += "ratio = " + ShortestFloatText(m.ratio) + "\n";
    }
  }
  if (details.feedline) {
    const Feedline& line = *details.feedline;
    t += "\n[feedline]  # the coaxial line from the feed to the shack\n";
    t += "cable = \"" + std::string(line.cable->name) + "\"\n";
    t += "length = " +
         (line.unit ? "\"" + LengthText(line.length, *line.unit) + std::string(line.unit->key) + "\""
                    : length(line.length)) +
         "\n";
  }
  if (details.model) {
    t += "\n[analysis]\n";
    t += "model = \"" + std::string(AnalysisModelName(*details.model)) + "\"";
    t += *details.model == AnalysisModel::kCalibrated ? "  # calibrated to NEC-2\n"
                                                      : "  # the specified model\n";
  }
  if (!details.ground.IsFree()) {
    const Ground& g = details.ground;
    t += "\n[ground]  # the beam over ground\n";
    if (g.kind == GroundKind::kPerfect) {
      t += "kind = \"perfect\"\n";
    } else if (!g.name.empty()) {
      t += "kind = \"" + g.name + "\"\n";
    } else {
      t += "permittivity = " + ShortestFloatText(g.permittivity) + "\n";
      t += "conductivity = " + ShortestFloatText(g.conductivity) + "  # S/m\n";
    }
    t += "height = " + length(g.height) + "  # the boom above the ground\n";
  }
  if (details.stack.count > 1) {
    const Stack& st = details.stack;
    t += "\n[stack]  # identical beams, fed in phase\n";
    t += "count = " + std::to_string(st.count) + "\n";
    t += "spacing = " + length(st.spacing) + "  # boom to boom\n";
    t += "direction = \"" + std::string(StackDirectionName(st.direction)) + "\"\n";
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
      back.details.match.has_value() != details.match.has_value() ||
      back.details.boom.has_value() != details.boom.has_value() ||
      back.details.model != details.model || !SameFeedline(back.details.feedline, details.feedline) ||
      back.details.ground.kind != details.ground.kind ||
      !SameBits(back.details.ground.height, details.ground.height) ||
      back.details.stack.count != details.stack.count ||
      !SameOptionalBits(back.details.feed_gap, details.feed_gap) ||
      (details.boom &&
       (!SameBits(back.details.boom->diameter, details.boom->diameter) ||
        back.details.boom->mounting != details.boom->mounting ||
        !SameOptionalBits(back.details.boom_ends.length, details.boom_ends.length) ||
        !SameOptionalBits(back.details.boom_ends.rear_overhang, details.boom_ends.rear_overhang) ||
        !SameOptionalBits(back.details.boom_ends.front_overhang,
                          details.boom_ends.front_overhang)))) {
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
  // The fixed-column file holds the label's bytes raw, and qyx shows them
  // as they are: a control character (other than a TAB) would reach the
  // terminal of whoever loads the design as a command.
  for (const char c : d.Label) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      why = std::string("the label holds the control character ") + code +
            ", which the fixed-column design file would pass raw to the terminal";
      return false;
    }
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
  // A line impedance of 0 is no line; a spacing of 0 is refused elsewhere.
  auto nonzero = [&](float value, Columns c, const std::string& name) {
    return value == 0.0f ? check(value, c, name) : measure(value, c, name);
  };
  if (!measure(d.FreqLow, kFreqColumns, "FreqLow") ||
      !measure(d.FreqHigh, kFreqColumns, "FreqHigh") ||
      !nonzero(d.TransZo, kZoColumns, "TransZo")) {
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
    if (i < d.Numel && !nonzero(d.ElSpace(i), kSpaceColumns, "ElSpace" + el + ")")) return false;
  }
  return true;
}

}  // namespace qyx
