// The engine of QYX Studio, the browser designer: the design readers and
// writers, the analysis and the text outputs of qyx-batch, called from
// JavaScript (web/engine/engine.js) through plain C functions.
//
// A design comes in as the text of a TOML design (engine.js writes one from
// the page's design) and is read by the same reader as a file; results go
// back as JSON text, each float written as the shortest decimal of its exact
// value so that the page holds the very float the analysis gave. Every text
// a user downloads is made by the code qyx-batch runs for it.
#include "web/engine_binding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/design_analysis.h"
#include "analysis/design_warnings.h"
#include "analysis/ground_analysis.h"
#include "chars/number_chars.h"
#include "construction/cut_sheet.h"
#include "construction/hairpin_sizing.h"
#include "construction/match_text.h"
#include "design/design_details.h"
#include "design/design_reader.h"
#include "design/length_units.h"
#include "design/toml_design.h"
#include "elements/lane_paths.h"
#include "export/band_table.h"
#include "export/csv_report.h"
#include "export/touchstone.h"
#include "formats/format_read.h"
#include "formats/maa_file.h"
#include "model/analysis_model.h"
#include "io/json_text.h"
#include "model/model.h"
#include "nec/nec_check.h"
#include "nec/nec_deck.h"
#include "nec/nec_output.h"

namespace qyx {
namespace {

// ---- JSON text (io/json_text.h) ----

// A float as the double holding exactly its value.
std::string JsonFloat(float value) { return JsonNumber(double{value}); }

std::uint32_t Bits(float value) { return __builtin_bit_cast(std::uint32_t, value); }

// ---- lengths in the design's units ----

// The double read from the shortest decimal of `value` with `digits`
// significant digits.
double Rounded(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  double back = 0;
  FromChars(buffer, buffer + std::strlen(buffer), back);
  return back;
}

// The shortest decimal `c` near `target` for which `reads_back(c)` holds:
// `target` itself at worst, or a neighbour of it.
template <typename Test>
double ShortestThat(double target, Test reads_back) {
  for (int digits = 1; digits <= 17; ++digits) {
    const double c = Rounded(target, digits);
    if (reads_back(c)) return c;
  }
  double up = target;
  double down = target;
  for (int step = 0; step < 256; ++step) {
    up = std::nextafter(up, INFINITY);
    down = std::nextafter(down, -INFINITY);
    if (reads_back(up)) return up;
    if (reads_back(down)) return down;
  }
  return target;
}

std::string LabelOf(const YagiDesign& d) {
  std::string label(d.Label.begin(), d.Label.end());
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

// A design's [match] table: its keys, the lengths in `unit`.
std::string MatchJson(const MatchNetwork& m, const LengthUnit& unit) {
  std::string j = "{\"kind\":" + JsonString(MatchKindName(m.kind)) + ",\"z0\":" + ShortestFloatText(m.z0);
  if (m.kind == MatchKind::kHairpin) {
    j += ",\"wire\":" + LengthText(m.wire_diameter, unit) + ",\"spacing\":" +
         LengthText(m.spacing, unit) + ",\"length\":" + LengthText(m.length, unit);
  } else if (IsRodMatch(m.kind)) {
    j += ",\"rod_diameter\":" + LengthText(m.rod_diameter, unit) + ",\"rod_spacing\":" +
         LengthText(m.rod_spacing, unit) + ",\"rod_length\":" + LengthText(m.rod_length, unit) +
         ",\"capacitance\":" + ShortestFloatText(m.capacitance_pf) + ",\"step_up\":" +
         ShortestFloatText(m.step_up) + ",\"shunt_nh\":" + ShortestFloatText(m.shunt_nh);
  } else if (m.kind == MatchKind::kQuarterWave) {
    j += ",\"cable\":" + JsonString(m.cable) + ",\"cable_z0\":" + ShortestFloatText(m.cable_z0) +
         ",\"velocity\":" + ShortestFloatText(m.velocity) + ",\"length\":" +
         LengthText(m.length, unit);
  } else {
    j += ",\"ratio\":" + ShortestFloatText(m.ratio);
  }
  return j + "}";
}

// The page's design: the TOML design's keys, the numbers in `details`'
// unit. `given` holds the numbers as a file wrote them, when it is that
// file's design; otherwise each number is the shortest that reads back as
// the stored float, and `positions` says whether elements give positions
// (starting at `origin`) or spacings.
std::string DesignJson(const YagiDesign& d, const DesignDetails& details, const TomlGiven* given,
                       bool positions, double origin) {
  const LengthUnit& unit = *details.unit;
  auto number = [](double value) { return JsonNumber(value); };
  auto length = [&](float inches) { return LengthText(inches, unit); };
  std::string j = "{\"label\":" + JsonString(LabelOf(d)) + ",\"units\":" + JsonString(unit.key);
  const std::string low = given ? number(given->low) : ShortestFloatText(d.FreqLow);
  const std::string high = given ? number(given->high) : ShortestFloatText(d.FreqHigh);
  j += ",\"band\":{\"low\":" + low + ",\"high\":" + high + "}";
  // The fed element's gap, where the design gives one.
  const std::string gap = details.feed_gap ? ",\"gap\":" + length(*details.feed_gap) : "";
  if (d.Feed.kind == FeedKind::kPhased) {
    const std::string zo = given ? number(given->zo) : ShortestFloatText(d.TransZo);
    j += ",\"feed\":{\"kind\":\"phased\",\"zo\":" + zo + gap + "}";
  } else {
    j += ",\"feed\":{\"kind\":\"single\",\"element\":" + std::to_string(d.Feed.DrivenEl) + gap +
         "}";
  }
  if (details.boom) {
    j += ",\"boom\":{\"mounting\":" + JsonString(BoomMountingName(details.boom->mounting));
    if (details.boom->diameter > 0) j += ",\"diameter\":" + length(details.boom->diameter);
    // Its ends, where the design gives them.
    const BoomEnds& ends = details.boom_ends;
    for (const auto& [key, value] : {std::pair{"length", ends.length},
                                     std::pair{"rear_overhang", ends.rear_overhang},
                                     std::pair{"front_overhang", ends.front_overhang}}) {
      if (value) j += ",\"" + std::string(key) + "\":" + length(*value);
    }
    j += "}";
  }
  if (details.match) j += ",\"match\":" + MatchJson(*details.match, unit);
  if (details.feedline) {
    // The length as the TOML design gives it: a text with its own unit, or
    // a number in the design's.
    const Feedline& line = *details.feedline;
    const std::string length =
        line.unit ? JsonString(LengthText(line.length, *line.unit) + std::string(line.unit->key))
                  : LengthText(line.length, unit);
    j += ",\"feedline\":{\"cable\":" + JsonString(line.cable->name) + ",\"length\":" + length + "}";
  }
  if (details.model) {
    j += ",\"analysis\":{\"model\":" + JsonString(std::string(AnalysisModelName(*details.model))) + "}";
  }
  // Where the beam stands, by the keys of the TOML design's [ground] and
  // [stack]; neither in free space with one beam.
  if (!details.ground.IsFree()) {
    const Ground& g = details.ground;
    j += ",\"ground\":{";
    if (g.kind == GroundKind::kPerfect || !g.name.empty()) {
      j += "\"kind\":" + JsonString(g.kind == GroundKind::kPerfect ? "perfect" : g.name);
    } else {
      j += "\"permittivity\":" + ShortestFloatText(g.permittivity) +
           ",\"conductivity\":" + ShortestFloatText(g.conductivity);
    }
    j += ",\"height\":" + length(g.height) + "}";
  }
  if (!details.stack.IsSingle()) {
    const Stack& st = details.stack;
    j += ",\"stack\":{\"count\":" + std::to_string(st.count) + ",\"spacing\":" + length(st.spacing) +
         ",\"direction\":" + JsonString(StackDirectionName(st.direction)) + "}";
  }
  j += ",\"elements\":[";
  const bool by_position = given ? given->positions : positions;
  double place = origin;
  for (int i = 1; i <= d.Numel; ++i) {
    if (i > 1) j += ",";
    j += "{";
    if (by_position) {
      if (given) {
        place = given->place[i - 1];
      } else if (i > 1) {
        // The next position: the shortest from which the reader takes
        // the same spacing, float((next - this) / per_inch).
        const double from = place;
        const float step = d.ElSpace(i - 1);
        place = ShortestThat(from + double{step} * unit.per_inch, [&](double c) {
          return Bits(static_cast<float>((c - from) / unit.per_inch)) == Bits(step);
        });
      }
      j += "\"position\":" + number(place) + ",";
    } else if (i < d.Numel) {
      j += "\"spacing\":" + (given ? number(given->place[i - 1]) : length(d.ElSpace(i))) + ",";
    }
    j += "\"tubes\":[";
    for (int t = 1; t <= d.MaxSeg(i); ++t) {
      if (t > 1) j += ",";
      const std::string dia = given ? number(given->diameter[i - 1][t - 1]) : length(d.SegDia(i, t));
      const std::string len = given ? number(given->length[i - 1][t - 1]) : length(d.SegLen(i, t));
      j += "{\"diameter\":" + dia + ",\"length\":" + len + "}";
    }
    j += "]}";
  }
  return j + "]}";
}

// ---- faults and warnings ----

// The field a message names by its first word, as the page's design calls
// it ("diameter must be ...", "low must be ...").
std::string FieldOf(std::string_view message) {
  static constexpr const char* kFields[] = {"position", "spacing", "diameter", "length", "low",
                                            "high", "zo", "label", "units", "kind", "element",
                                            "tubes", "band", "feed"};
  for (const char* field : kFields) {
    const std::size_t n = std::strlen(field);
    if (message.size() > n && message.substr(0, n) == field &&
        (message[n] == ' ' || message[n] == ':')) {
      return field;
    }
  }
  if (message.starts_with("the step between two positions")) return "position";
  if (message.starts_with("tube ")) return "tubes";
  return {};
}

// "element 4" at the start of a message: 4.
int LeadingElement(std::string_view message) {
  constexpr std::string_view kWord = "element ";
  if (!message.starts_with(kWord)) return 0;
  int n = 0;
  for (std::size_t i = kWord.size(); i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i) {
    n = n * 10 + (message[i] - '0');
  }
  return n;
}

std::string IssueJson(const std::string& message, int element, int tube, const std::string& field,
                      int line = 0, int column = 0) {
  std::string j = "{\"message\":" + JsonString(message);
  if (element > 0) j += ",\"element\":" + std::to_string(element);
  if (tube > 0) j += ",\"tube\":" + std::to_string(tube);
  if (!field.empty()) j += ",\"field\":" + JsonString(field);
  if (line > 0) j += ",\"line\":" + std::to_string(line);
  if (column > 0) j += ",\"column\":" + std::to_string(column);
  return j + "}";
}

std::string WarningsJson(const YagiDesign& design) {
  std::string j = "[";
  bool first = true;
  for (const std::string& w : DesignWarnings(design)) {
    if (!first) j += ",";
    first = false;
    std::string field;
    if (w.starts_with("band:")) field = "low";
    else if (w.find("equivalent length") != std::string::npos) field = "length";
    else if (w.find("spacing") != std::string::npos) field = "spacing";
    j += IssueJson(w, LeadingElement(w), 0, field);
  }
  return j + "]";
}

// A refusal of the TOML reader, with the element, tube and field it names.
std::string TomlFaultJson(const TomlRead& read, const std::string& text_of_error) {
  const DesignFault& f = *read.fault;
  int element = read.fault_element;
  if (element == 0) element = LeadingElement(f.message);
  std::string field = FieldOf(f.message);
  if (read.not_toml) field.clear();
  return IssueJson(text_of_error, element, read.fault_tube, field, f.line, f.column);
}

// A refusal of the fixed-column reader: "name: line 7: SegDia( 2,3) must be
// above 0", its record's field named as the page names it.
std::string FixedColumnFaultJson(const std::string& error) {
  int line = 0;
  int element = 0;
  int tube = 0;
  std::string field;
  const std::size_t at = error.find(": line ");
  if (at != std::string::npos) {
    std::size_t i = at + 7;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9') line = line * 10 + (error[i++] - '0');
    const std::string_view rest = std::string_view(error).substr(std::min(error.size(), i + 2));
    auto numbers = [&](std::string_view s) {
      std::vector<int> found;
      int n = -1;
      for (const char c : s) {
        if (c >= '0' && c <= '9') {
          n = (n < 0 ? 0 : n * 10) + (c - '0');
        } else if (n >= 0) {
          found.push_back(n);
          n = -1;
        }
        if (c == ')') break;
      }
      return found;
    };
    struct Record {
      std::string_view name;
      const char* field;
    };
    static constexpr Record kRecords[] = {
        {"Numel", "element"}, {"FreqLow", "low"},  {"FreqHigh", "high"}, {"Transmission Zo", "zo"},
        {"TransZo", "zo"},    {"MaxSeg", "tubes"}, {"SegDia", "diameter"}, {"SegLen", "length"},
        {"ElSpace", "spacing"}, {"DrivenEl", "element"}, {"Label", "label"},
    };
    for (const Record& r : kRecords) {
      if (!rest.starts_with(r.name)) continue;
      field = r.field;
      const std::vector<int> n = numbers(rest.substr(r.name.size()));
      if (r.name == "SegDia" || r.name == "SegLen") {
        if (n.size() >= 2) element = n[0], tube = n[1];
      } else if ((r.name == "MaxSeg" || r.name == "ElSpace") && !n.empty()) {
        element = n[0];
      }
      break;
    }
  }
  return IssueJson(error, element, tube, field, line);
}

// ---- the design given as TOML text ----

struct GivenDesign {
  TomlRead read;
  std::string error_json;  // not empty: refused
};

GivenDesign ReadGiven(const char* text, int size, const std::string& name) {
  GivenDesign g;
  g.read = ReadTomlDesign(std::string_view(text, static_cast<std::size_t>(size)), name);
  if (!g.read.ok()) {
    g.error_json = "{\"error\":" + TomlFaultJson(g.read, g.read.fault->message) + "}";
    return g;
  }
  return g;
}

std::string ErrorJson(const std::string& message, const std::string& field = {});

// The design given, swept from `band_low` to `band_high` MHz in place of
// its own band as qyx-batch's --band LOW,HIGH sweeps it, where both are
// numbers (NaN: its own band). A band that cannot be swept is refused at
// the field "sweep".
GivenDesign ReadGiven(const char* text, int size, const std::string& name, double band_low,
                      double band_high) {
  GivenDesign g = ReadGiven(text, size, name);
  if (!g.error_json.empty() || std::isnan(band_low) || std::isnan(band_high)) return g;
  const std::optional<Band> band = BandOf(band_low, band_high);
  if (!band) {
    g.error_json = ErrorJson("the sweep must run from LOW to HIGH with 0 < LOW < HIGH (MHz)", "sweep");
    return g;
  }
  if (const std::string why = ApplyBandTo(g.read.design, *band); !why.empty()) {
    g.error_json = ErrorJson(why, "sweep");
  }
  return g;
}

std::string& Result() {
  static std::string result;
  return result;
}

const char* Return(std::string text) {
  Result() = std::move(text);
  return Result().c_str();
}

std::string TextJson(const std::string& text) { return "{\"text\":" + JsonString(text) + "}"; }

std::string ErrorJson(const std::string& message, const std::string& field) {
  return "{\"error\":" + IssueJson(message, 0, 0, field) + "}";
}

// The pattern levels of the last analysis: per sweep point the E plane's
// 180 angle steps, then the H plane's.
float g_levels[kSweepPoints][2][kAngleSteps];
// The levels of the last lone point (qyx_point): the E plane's, then the H
// plane's.
float g_point_levels[2][kAngleSteps];

// A float as its bits, which the page turns back into the same number (a
// decimal would take the C library's slow search for the shortest one).
std::string BitsJson(float value) { return std::to_string(Bits(value)); }
std::string BitsJson(const std::optional<float>& value) { return value ? BitsJson(*value) : "null"; }

// A point's figures as the bits of each float, in the order
// engine.js's pointOf reads them; null where the figure is not defined.
// Through a line to the shack six more follow: its matched, added and
// total loss, the shack's R and X, and its SWR.
std::string PointJson(const PointFigures& p) {
  std::string line;
  if (p.line) {
    const LineFigures& l = *p.line;
    std::optional<float> r, x;
    if (l.Zshack) {
      r = l.Zshack->re;
      x = l.Zshack->im;
    }
    line = "," + BitsJson(l.matched_loss_db) + "," + BitsJson(l.added_loss_db) + "," +
           BitsJson(l.total_loss_db) + "," + BitsJson(r) + "," + BitsJson(x) + "," +
           BitsJson(l.shack_swr);
  }
  const std::optional<float> r = p.Zfeed ? std::optional<float>(p.Zfeed->re) : std::nullopt;
  const std::optional<float> x = p.Zfeed ? std::optional<float>(p.Zfeed->im) : std::nullopt;
  const std::optional<float> line_r = p.Zline ? std::optional<float>(p.Zline->re) : std::nullopt;
  const std::optional<float> line_x = p.Zline ? std::optional<float>(p.Zline->im) : std::nullopt;
  return std::string("[") + (p.failed ? "1" : "0") + "," + BitsJson(p.Freq) + "," + BitsJson(p.GainDb) +
         "," + BitsJson(p.GainDbd) + "," + BitsJson(p.FbDb) + "," + BitsJson(p.FrDb) + "," + BitsJson(r) +
         "," + BitsJson(x) + "," + BitsJson(p.Swr) + "," + BitsJson(p.BeamwidthE) + "," +
         BitsJson(p.BeamwidthH) + "," + BitsJson(line_r) + "," + BitsJson(line_x) + line + "]";
}

// A point's figures over its ground or of its stack, as the bits of each
// float in the order engine.js's overGroundOf reads them, each beam's feed
// impedance last; null where the point has none.
std::string OverGroundJson(const std::optional<GroundPointFigures>& g) {
  if (!g) return "null";
  std::string j = "[" + BitsJson(g->peak_gain_dbi) + "," + BitsJson(g->takeoff_deg) + "," +
                  BitsJson(g->elevation_bw_deg) + "," + BitsJson(g->fb_db) + "," + BitsJson(g->fr_db) +
                  "," + BitsJson(g->swr) + "," + BitsJson(g->stack_gain_db) + ",[";
  for (std::size_t b = 0; b < g->feed.size(); ++b) {
    j += (b ? "," : "") + BitsJson(g->feed[b].re) + "," + BitsJson(g->feed[b].im);
  }
  return j + "]]";
}

DesignAnalysis AnalyseGiven(const GivenDesign& g, const std::string& name, float z0, bool levels) {
  AnalysisOptions options;
  options.Z0 = z0;
  options.keep_levels = levels;
  options.report = false;  // the page shows the figures, not the console's lines
  return AnalyseDesign(g.read.design, name, options, g.read.details);
}

// The files the readers and writers work on live in a folder of their own
// in the module's memory, so that no design's name meets one of the
// system's folders (/tmp, /dev). Natively, where nothing calls this, the
// working folder is left alone.
bool InOwnFolder() {
#ifdef __EMSCRIPTEN__
  static const bool moved = mkdir("/designs", 0700) == 0 && chdir("/designs") == 0;
  return moved;
#else
  return true;
#endif
}

// A NEC point's two pattern cuts as the page's polar plots take them: the
// angles off the front that both cuts hold, and nec2c's gain there in
// each, dBi; null cuts where the deck asked for no such directions.
std::string NecCutsJson(const NecPoint& p) {
  std::string angles;
  std::string e;
  std::string h;
  for (const NecLevel& in_e : p.CutE) {
    for (const NecLevel& in_h : p.CutH) {
      if (in_h.angle != in_e.angle) continue;
      const char* comma = angles.empty() ? "" : ",";
      angles += comma + JsonFloat(in_e.angle);
      e += comma + JsonFloat(in_e.gain_db);
      h += comma + JsonFloat(in_h.gain_db);
      break;
    }
  }
  if (angles.empty()) return "\"angles\":[],\"ePlane\":null,\"hPlane\":null";
  return "\"angles\":[" + angles + "],\"ePlane\":[" + e + "],\"hPlane\":[" + h + "]";
}

bool PositiveFinite(float z0) { return std::isfinite(z0) && z0 > 0; }

}  // namespace
}  // namespace qyx

using namespace qyx;

extern "C" {

const char* qyx_read(const char* bytes, int size, double file_size, const char* name) {
  const std::string path = name;
  if (!InOwnFolder()) return Return(ErrorJson(path + ": could not be read"));
  // A file larger than the bytes the page handed over is larger than any
  // design: refused as the reader refuses a regular file of that size.
  if (file_size > size && file_size > static_cast<double>(kMaxDesignBytes)) {
    return Return(ErrorJson(path + ": " + std::to_string(static_cast<long long>(file_size)) +
                            " bytes is larger than any design file (" + DesignSizeLimitText() + ")"));
  }
  // The file as qyx-batch would read it, by the same reader and under the
  // same name, so that every message is the one it gives.
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, size);
    if (!out) return Return(ErrorJson(path + ": could not be read"));
  }
  const DesignRead read = ReadAnyDesign(path);
  std::remove(path.c_str());
  const std::string_view text(bytes, static_cast<std::size_t>(size));
  if (!read.ok()) {
    if (read.format == DesignFormat::kToml) {
      const TomlRead toml = ReadTomlDesign(text, path);
      if (!toml.ok()) return Return("{\"error\":" + TomlFaultJson(toml, read.error) + "}");
    }
    return Return("{\"error\":" + FixedColumnFaultJson(read.error) + "}");
  }
  std::string design;
  if (read.format == DesignFormat::kToml) {
    const TomlRead toml = ReadTomlDesign(text, path);
    design = DesignJson(read.design, read.details, &toml.given, false, 0);
  } else {
    design = DesignJson(read.design, read.details, nullptr, false, 0);
  }
  return Return("{\"design\":" + design + ",\"format\":" +
                (read.format == DesignFormat::kToml ? "\"toml\"" : "\"fixed-column\"") +
                ",\"warnings\":" + WarningsJson(read.design) + "}");
}

const char* qyx_cables() {
  std::string j = "[";
  for (const CoaxCable& c : CoaxCables()) {
    if (j.size() > 1) j += ",";
    j += "{\"name\":" + JsonString(c.name) + ",\"z0\":" + JsonNumber(c.z0) +
         ",\"velocityFactor\":" + JsonNumber(c.velocity_factor) +
         ",\"datasheet\":" + JsonString(c.source) + "}";
  }
  return Return(j + "]");
}

const char* qyx_check(const char* toml, int size) {
  const GivenDesign g = ReadGiven(toml, size, "design");
  if (!g.error_json.empty()) return Return(g.error_json);
  return Return("{\"warnings\":" + WarningsJson(g.read.design) + "}");
}

const char* qyx_analyse(const char* toml, int size, float z0, int keep_levels, double band_low,
                        double band_high, const char* name) {
  const GivenDesign g = ReadGiven(toml, size, name, band_low, band_high);
  if (!g.error_json.empty()) return Return(g.error_json);
  if (!PositiveFinite(z0)) return Return(ErrorJson("z0 must be a number of ohms above 0", "z0"));
  const DesignAnalysis a = AnalyseGiven(g, name, z0, keep_levels != 0);
  if (!a.ok()) return Return(ErrorJson(a.error));
  std::string j = "{\"points\":[";
  for (int n = 0; n < kSweepPoints; ++n) {
    const PointFigures& p = a.points[n];
    if (n > 0) j += ",";
    j += PointJson(p);
    for (int k = 0; k < kAngleSteps; ++k) {
      g_levels[n][0][k] = p.LevelE.empty() ? NAN : p.LevelE[k];
      g_levels[n][1][k] = p.LevelH.empty() ? NAN : p.LevelH[k];
    }
  }
  j += "],\"table\":" + JsonString(BandTable(a, z0));
  j += ",\"warnings\":" + WarningsJson(a.design);
  j += ",\"boomFt\":" + BitsJson(a.BoomFt) + ",\"bandCentreMHz\":" + BitsJson(a.band.FreqMid);
  j += ",\"perInch\":" + JsonNumber(g.read.details.unit->per_inch);
  j += ",\"model\":" + JsonString(std::string(AnalysisModelName(a.model)));
  j += ",\"feedline\":" +
       (a.feedline ? JsonString(FeedlineText(*a.feedline, *a.details.unit)) : std::string("null"));
  j += ",\"where\":" + JsonString(SurroundingsText(a.ground, a.stack, *a.details.unit));
  if (a.InSurroundings()) {
    // What the model's limits over ground call for: the analysis's warnings
    // beyond the design's own.
    const std::vector<std::string> own = DesignWarnings(a.design);
    std::string notes;
    for (const std::string& w : a.warnings) {
      if (std::find(own.begin(), own.end(), w) != own.end()) continue;
      notes += (notes.empty() ? "" : ",") + JsonString(w);
    }
    j += ",\"groundNotes\":[" + notes + "]";
    j += ",\"overGround\":[";
    for (int n = 0; n < kSweepPoints; ++n) j += (n ? "," : "") + OverGroundJson(a.over_ground[n]);
    j += "]";
  }
  return Return(j + "}");
}

const char* qyx_elevation(const char* toml, int size, float mhz, double step_deg, const char* name) {
  const GivenDesign g = ReadGiven(toml, size, name);
  if (!g.error_json.empty()) return Return(g.error_json);
  if (!std::isfinite(mhz) || !(mhz > 0)) return Return(ErrorJson("a frequency must be a number of MHz above 0"));
  if (!(step_deg >= 0.1 && step_deg <= 10)) return Return(ErrorJson("the step must be 0.1 to 10 degrees"));
  const std::vector<double> gains =
      ElevationPattern(g.read.design, mhz, g.read.details.ground, g.read.details.stack, step_deg);
  std::string j = "{\"dbi\":[";
  for (std::size_t k = 0; k < gains.size(); ++k) {
    j += (k ? "," : "") + (std::isfinite(gains[k]) ? JsonNumber(gains[k]) : std::string("null"));
  }
  return Return(j + "]}");
}

const float* qyx_levels() { return &g_levels[0][0][0]; }

const char* qyx_point(const char* toml, int size, float z0, float mhz, double band_low,
                      double band_high, const char* name) {
  // The point of a design swept over another band: reduced as that sweep
  // reduces its elements, around the band swept.
  const GivenDesign g = ReadGiven(toml, size, name, band_low, band_high);
  if (!g.error_json.empty()) return Return(g.error_json);
  if (!PositiveFinite(z0)) return Return(ErrorJson("z0 must be a number of ohms above 0", "z0"));
  if (!std::isfinite(mhz) || !(mhz > 0)) return Return(ErrorJson("a frequency must be a number of MHz above 0"));
  AnalysisOptions options;
  options.Z0 = z0;
  options.keep_levels = true;
  const PointFigures p = AnalysePoint(g.read.design, mhz, options, g.read.details);
  for (int k = 0; k < kAngleSteps; ++k) {
    g_point_levels[0][k] = p.LevelE.empty() ? NAN : p.LevelE[k];
    g_point_levels[1][k] = p.LevelH.empty() ? NAN : p.LevelH[k];
  }
  return Return("{\"point\":" + PointJson(p) + "}");
}

const float* qyx_point_levels() { return &g_point_levels[0][0]; }

const char* qyx_text(int what, const char* toml, int size, float z0, double band_low,
                     double band_high, const char* name) {
  // The design's own files keep its own band; the sweep's outputs and the
  // NEC-2 deck sweep the band asked for.
  const bool own_band = what == kTextToml || what == kTextFixedColumn || what == kTextMaa ||
                        what == kTextCutSheet || what == kTextCutSheetCsv;
  const GivenDesign g = own_band ? ReadGiven(toml, size, name)
                                 : ReadGiven(toml, size, name, band_low, band_high);
  if (!g.error_json.empty()) return Return(g.error_json);
  const YagiDesign& d = g.read.design;
  std::string why;
  switch (what) {
    case kTextToml: {
      const std::string text = TomlDesignText(d, why, g.read.details);
      return Return(why.empty() ? TextJson(text) : ErrorJson(why));
    }
    case kTextFixedColumn: {
      if (!FixedColumnCanHold(d, why)) return Return(ErrorJson(why));
      if (!InOwnFolder()) return Return(ErrorJson("the fixed-column file could not be written"));
      const std::string path = std::string(name) + ".yag";
      if (!WriteFixedColumnDesign(d, path, why)) return Return(ErrorJson(why));
      std::ifstream in(path, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::remove(path.c_str());
      return Return(TextJson(text));
    }
    case kTextMaa: {
      const std::string text = MaaText(d, why);
      return Return(why.empty() ? TextJson(text) : ErrorJson(why));
    }
    case kTextNecDeck: {
      const std::optional<MatchNetwork>& match = g.read.details.match;
      return Return(TextJson(NecDeck(d, NecModel::kStepped, NecPattern::kGrid, 1,
                                     match ? &*match : nullptr)));
    }
    case kTextCutSheet:
    case kTextCutSheetCsv: {
      const CutSheet sheet = MakeCutSheet(d, g.read.details);
      // A boom too thick for the published correction is its diameter's
      // fault; one too short for the elements its length's, a gap too wide
      // the feed gap's.
      if (!sheet.ok()) {
        const std::string field = sheet.error.starts_with("the boom's length") ? "boom.length"
                                  : sheet.error.starts_with("the feed gap")    ? "feed.gap"
                                                                               : "boom.diameter";
        return Return(ErrorJson(sheet.error, field));
      }
      return Return(TextJson(what == kTextCutSheet ? CutSheetText(sheet, d, g.read.details, name)
                                                   : CutSheetCsv(sheet, d, g.read.details)));
    }
    default:
      break;
  }
  if (!PositiveFinite(z0)) return Return(ErrorJson("z0 must be a number of ohms above 0", "z0"));
  const DesignAnalysis a = AnalyseGiven(g, name, z0, false);
  if (!a.ok()) return Return(ErrorJson(a.error));
  switch (what) {
    case kTextTouchstone: {
      const std::string text = TouchstoneOnePort(a, z0);
      if (text.empty()) {
        return Return(ErrorJson("no sweep point has a feed impedance, so there is no Touchstone file"));
      }
      return Return(TextJson(text));
    }
    case kTextCsv: {
      const bool line = a.feedline.has_value();
      return Return(TextJson(CsvHeaderRow(false, false, line) + CsvRows(a, false, false, line)));
    }
    case kTextTable:
      return Return(TextJson(BandTable(a, z0)));
    default:
      return Return(ErrorJson("no such text"));
  }
}

const char* qyx_with_units(const char* toml, int size, const char* units) {
  const GivenDesign g = ReadGiven(toml, size, "design");
  if (!g.error_json.empty()) return Return(g.error_json);
  const LengthUnit* to = LengthUnitNamed(units);
  if (to == nullptr) {
    return Return(ErrorJson("units must be one of \"in\", \"mm\", \"cm\", \"m\" or \"ft\"", "units"));
  }
  const TomlGiven& given = g.read.given;
  double origin = 0;
  if (given.positions && !given.place.empty()) {
    origin = Rounded(given.place[0] / g.read.details.unit->per_inch * to->per_inch, 6);
  }
  DesignDetails details = g.read.details;
  details.unit = to;
  return Return("{\"design\":" + DesignJson(g.read.design, details, nullptr, given.positions, origin) + "}");
}

const char* qyx_nec_figures(const char* output, int output_size, const char* toml, int size,
                            double band_low, double band_high) {
  const GivenDesign g = ReadGiven(toml, size, "design", band_low, band_high);
  if (!g.error_json.empty()) return Return(g.error_json);
  const NecRun run = ParseNecOutput(std::string_view(output, static_cast<std::size_t>(output_size)));
  if (!run.ok()) return Return(ErrorJson(run.message));
  const DesignAnalysis a = AnalyseGiven(g, "design", 50.0f, false);
  if (!a.ok()) return Return(ErrorJson(a.error));
  const NecCheck check = CompareWithNec(a, NecModel::kStepped, run);
  if (!check.ok()) return Return(ErrorJson(check.run.message));
  // Every match but a balun is in the deck.
  const bool hairpin = a.details.match && a.details.match->kind != MatchKind::kBalun;
  std::string j = "{\"points\":[";
  for (std::size_t n = 0; n < run.points.size(); ++n) {
    const NecPoint& p = run.points[n];
    if (n > 0) j += ",";
    j += "{\"mhz\":" + JsonFloat(p.Freq) + ",\"gainDbi\":" + JsonFloat(p.GainDb) +
         ",\"rearDbi\":" + JsonFloat(p.RearDb) + ",\"fbDb\":" + JsonFloat(p.FbDb) +
         ",\"frDb\":" + JsonNumber(double{p.GainDb} - p.RearMaxDb) +
         ",\"zIn\":{\"r\":" + JsonFloat(p.Zin.re) + ",\"x\":" + JsonFloat(p.Zin.im) + "},";
    // What the line sees in NEC, as the check's table has it: through a
    // balun's ratio. A hairpin, a gamma, a T or a quarter-wave cable is in
    // the deck, so nec2c's input impedance is then the line's, and the
    // feed's own is not known.
    if (n < check.rows.size()) {
      const Complex& line = check.rows[n].NecZin;
      j += "\"zLine\":{\"r\":" + JsonFloat(line.re) + ",\"x\":" + JsonFloat(line.im) + "},";
    }
    if (hairpin) {
      j += "\"zFeed\":null,";
    } else {
      j += "\"zFeed\":{\"r\":" + JsonFloat(p.Zin.re) + ",\"x\":" + JsonFloat(p.Zin.im) + "},";
    }
    j += NecCutsJson(p) + "}";
  }
  j += "],\"table\":" + JsonString(NecCheckTable(check.rows));
  j += ",\"sameDrive\":" + std::string(check.same_drive ? "true" : "false");
  if (!check.same_drive) j += ",\"note\":" + JsonString(NecDifferentDriveNote(a.design));
  return Return(j + "}");
}

const char* qyx_size_match(const char* toml, int size, const char* kind, int kind_size,
                           const char* wire, int wire_size, const char* spacing, int spacing_size,
                           float z0) {
  const GivenDesign g = ReadGiven(toml, size, "design");
  if (!g.error_json.empty()) return Return(g.error_json);
  const std::string_view asked(kind, static_cast<std::size_t>(kind_size));
  const bool hairpin = asked == "hairpin";
  if (!PositiveFinite(z0)) return Return(ErrorJson("z0 must be a number of ohms above 0", "match.z0"));
  // The hairpin's wire and spacing as qyx-batch's --hairpin-wire and
  // --hairpin-spacing take them: a bare number is in the design's units.
  const LengthUnit& unit = *g.read.details.unit;
  float lengths[2] = {0, 0};
  if (hairpin) {
    const std::string_view texts[2] = {std::string_view(wire, static_cast<std::size_t>(wire_size)),
                                       std::string_view(spacing, static_cast<std::size_t>(spacing_size))};
    for (int k = 0; k < 2; ++k) {
      const std::optional<double> inches = ParseLength(texts[k], unit);
      if (!inches || !(*inches > 0)) {
        const std::string name = k == 0 ? "wire" : "spacing";
        return Return(ErrorJson(name + " takes a length above 0 (3mm, 0.125in; a bare number in the design's " +
                                    unit.plural + ")",
                                "match." + name));
      }
      lengths[k] = static_cast<float>(*inches);
    }
  }
  const MatchSizing s = SizeMatchOfKind(asked, g.read.design, g.read.details, z0, lengths[0], lengths[1]);
  if (!s.ok()) {
    // At the field the refusal lies with: the kind (no gamma) alone, the
    // line's impedance or the hairpin's wires in qyx-batch's words, or the
    // design itself.
    if (s.fault == "kind") return Return(ErrorJson(s.error, "match.kind"));
    return Return(ErrorJson("no " + std::string(asked) + " match: " + s.error,
                            s.fault.empty() ? "" : "match." + s.fault));
  }
  // The sizing's lines as qyx-batch prints them, without its heading of
  // the files' names.
  const std::string text = MatchSizingText(s, "", "", "");
  const int tube = s.design.MaxSeg(s.driven);
  const float cut = s.design.SegLen(s.driven, tube);
  const bool changed = Bits(cut) != Bits(g.read.design.SegLen(s.driven, tube));
  return Return("{\"match\":" + MatchJson(*s.details.match, unit) + ",\"element\":" +
                std::to_string(s.driven) + ",\"tube\":" + std::to_string(tube) + ",\"length\":" +
                LengthText(cut, unit) + ",\"lengthChanged\":" + (changed ? "true" : "false") +
                ",\"figures\":" + JsonString(text.substr(text.find('\n') + 1)) + "}");
}

const char* qyx_lane_path() { return LanePathName(ActiveLanePath()); }

}  // extern "C"
