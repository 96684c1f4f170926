/*
 * Builds the JSON report from analysed designs, as small objects that DesignJson assembles into
 * one document per design. JsonHead gives the opening of the whole report and leaves its list of
 * designs open, so the caller has to add the documents, separated by commas, and close the list
 * and the object. The NEC comparison is a separate object with its own table of points. JsonText
 * turns a value into text and holds the escaping for terminals, so text dumped by another route
 * would lack it. A figure that is missing appears as null, while whole groups of keys are left out
 * where they do not apply.
 */
#include "export/json_report.h"

#include "analysis/ground_analysis.h"

#include <optional>
#include <string_view>
#include <vector>

#include "construction/feed_line.h"
#include "design/length_units.h"
#include "io/float_text.h"
#include "io/label_text.h"
#include "model/analysis_model.h"

namespace qyx {
namespace {

Json Number(float value) { return FloatAsDecimal(value); }

// Keeps the key in the document with null as its value, so a reader can tell a figure that is not
// defined from one that was not asked for.
Json Figure(const std::optional<float>& value) {
  return value ? Number(*value) : Json(nullptr);
}

Json Numbers(const std::vector<float>& values) {
  Json list = Json::array();
  for (const float v : values) list.push_back(Number(v));
  return list;
}

// Elements and segments are counted from 1 up to and including Numel and MaxSeg(i), unlike the
// vectors and JSON lists they are copied into, which start at 0.
Json DesignAsRead(const YagiDesign& d) {
  Json elements = Json::array();
  for (int i = 1; i <= d.Numel; ++i) {
    std::vector<float> dia, len;
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      dia.push_back(d.SegDia(i, j));
      len.push_back(d.SegLen(i, j));
    }
    Json element = {{"MaxSeg", d.MaxSeg(i)}, {"SegDia", Numbers(dia)}, {"SegLen", Numbers(len)}};
    // A spacing lies between an element and the next, so the last element has none: with Numel 3,
    // elements 1 and 2 carry ElSpace and element 3 lacks the key.
    if (i < d.Numel) element["ElSpace"] = Number(d.ElSpace(i));
    elements.push_back(std::move(element));
  }
  Json design = {{"Label", LabelOf(d)},          {"Numel", d.Numel},
                 {"FreqLow", Number(d.FreqLow)}, {"FreqHigh", Number(d.FreqHigh)},
                 {"TransZo", Number(d.TransZo)}, {"elements", std::move(elements)}};
  // The feed: "phased" (elements 2 and 3 and the line of TransZo) or
  // "single" with the driven element.
  if (d.Feed.kind == FeedKind::kSingle) {
    design["Feed"] = {{"kind", "single"}, {"DrivenEl", d.Feed.DrivenEl}};
  } else {
    design["Feed"] = {{"kind", "phased"}};
  }
  return design;
}

// Both lists hold one entry per element, in element order, so entry 0 belongs to element 1.
Json CentreModel(const DesignAnalysis& a) {
  std::vector<float> eq_len, el_pos;
  for (int i = 1; i <= a.design.Numel; ++i) {
    eq_len.push_back(a.centre.EqLen(i));
    el_pos.push_back(a.centre.ElPos(i));
  }
  return {{"Freq", Number(a.band.FreqMid)},
          {"StdDia", Number(a.centre.StdDia)},
          {"EqLen", Numbers(eq_len)},
          {"ElPos", Numbers(el_pos)}};
}

// The lengths a builder reads, in the design's own unit, each the shortest
// decimal in that unit that reads back as the stored float.
Json Lengths(const DesignAnalysis& a) {
  const LengthUnit& unit = *a.details.unit;
  const YagiDesign& d = a.design;
  // Takes inches, the unit the stored lengths are in, and must be applied once to each. The boom
  // length below bypasses it because BoomLength is handed the unit itself.
  auto length = [&](float inches) { return Json(LengthValue(inches, unit)); };
  Json elements = Json::array();
  for (int i = 1; i <= d.Numel; ++i) {
    Json dia = Json::array(), len = Json::array();
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      dia.push_back(length(d.SegDia(i, j)));
      len.push_back(length(d.SegLen(i, j)));
    }
    Json element = {{"diameter", std::move(dia)}, {"length", std::move(len)}};
    if (i < d.Numel) element["spacing"] = length(d.ElSpace(i));
    elements.push_back(std::move(element));
  }
  Json centre = Json::array();
  for (int i = 1; i <= d.Numel; ++i) centre.push_back(length(a.centre.EqLen(i)));
  return {{"units", std::string(unit.key)},
          {"elements", std::move(elements)},
          {"wave_len", length(a.band.WaveLen)},
          {"boom_length", BoomLength(d, unit)},
          {"std_dia", length(a.centre.StdDia)},
          {"eq_len", std::move(centre)}};
}

// `matched` is a property of the design, not of the point, so all points of one design get the
// same line_r_ohm and line_x_ohm keys, with null where the impedance is missing. The feedline keys
// depend on the point: without p.line they are absent rather than null.
Json Point(const PointFigures& p, bool with_patterns, bool matched) {
  Json point = {
      {"point", p.PointNo},
      {"freq_mhz", Number(p.Freq)},
      {"gain_dbi", Number(p.GainDb)},
      {"gain_dbd", Figure(p.GainDbd)},
      {"fb_db", Number(p.FbDb)},
      {"fr_db", Figure(p.FrDb)},
      {"beamwidth_e_deg", Figure(p.BeamwidthE)},
      {"beamwidth_h_deg", Figure(p.BeamwidthH)},
      {"feed_r_ohm", p.Zfeed ? Number(p.Zfeed->re) : Json(nullptr)},
      {"feed_x_ohm", p.Zfeed ? Number(p.Zfeed->im) : Json(nullptr)},
      {"swr", Figure(p.Swr)},
      {"failed", p.failed},
  };
  // Through a match the SWR is the line's; the feed's impedance stays beside.
  if (matched) {
    point["line_r_ohm"] = p.Zline ? Number(p.Zline->re) : Json(nullptr);
    point["line_x_ohm"] = p.Zline ? Number(p.Zline->im) : Json(nullptr);
  }
  // Through a feedline: its loss, and what the shack end sees.
  if (p.line) {
    const LineFigures& l = *p.line;
    point["line_loss_db"] = Number(l.matched_loss_db);
    point["line_added_loss_db"] = Figure(l.added_loss_db);
    point["line_total_loss_db"] = Figure(l.total_loss_db);
    point["shack_r_ohm"] = l.Zshack ? Number(l.Zshack->re) : Json(nullptr);
    point["shack_x_ohm"] = l.Zshack ? Number(l.Zshack->im) : Json(nullptr);
    point["shack_swr"] = Figure(l.shack_swr);
  }
  if (with_patterns) {
    // A failed point has no pattern of its own.
    point["e_plane_db"] = p.failed ? Json(nullptr) : Numbers(p.LevelE);
    // Both planes are tested for failure separately but by the same flag, so they are null
    // together or lists together.
    point["h_plane_db"] = p.failed ? Json(nullptr) : Numbers(p.LevelH);
  }
  return point;
}

// A point's figures over the ground or of the stack, beside its own, by the
// names of the CSV's columns; null where it failed.
void AddOverGround(const std::optional<GroundPointFigures>& g, Json& point) {
  if (!g) {
    // ground_line_ohm and stack_gain_db are not in this list: they are left out of a failed point
    // just as they are left out of a good one that lacks them. A reader must therefore test for
    // those two keys before using them.
    for (const char* key : {"peak_gain_dbi", "takeoff_deg", "elevation_bw_deg", "ground_fb_db",
                            "ground_fr_db", "ground_feed_ohm", "ground_swr"}) {
      point[key] = nullptr;
    }
    return;
  }
  Json feeds = Json::array();
  // One [re, im] pair per feed, so the value is a list of pairs even with a single feed: 50 + 2j
  // alone gives [[50, 2]]. The line's impedance below is a bare pair.
  for (const Complex& z : g->feed) feeds.push_back({Number(z.re), Number(z.im)});
  point["peak_gain_dbi"] = Number(g->peak_gain_dbi);
  point["takeoff_deg"] = Number(g->takeoff_deg);
  point["elevation_bw_deg"] = Figure(g->elevation_bw_deg);
  point["ground_fb_db"] = Number(g->fb_db);
  point["ground_fr_db"] = Number(g->fr_db);
  point["ground_feed_ohm"] = std::move(feeds);
  if (g->line) point["ground_line_ohm"] = {Number(g->line->re), Number(g->line->im)};
  point["ground_swr"] = Figure(g->swr);
  if (g->stack_gain_db) point["stack_gain_db"] = Number(*g->stack_gain_db);
}

// Where the design was analysed, in its own unit.
Json Surroundings(const DesignAnalysis& a) {
  const LengthUnit& unit = *a.details.unit;
  Json ground = {{"kind", GroundKindText(a.ground)}};
  // Height is written for any ground but free space, and the two soil constants for real ground
  // alone, so the keys present depend on the kind.
  if (!a.ground.IsFree()) ground["height"] = LengthValue(a.ground.height, unit);
  if (a.ground.kind == GroundKind::kReal) {
    ground["permittivity"] = ShortestFloatValue(a.ground.permittivity);
    ground["conductivity_s_m"] = ShortestFloatValue(a.ground.conductivity);
  }
  Json where = {{"units", std::string(unit.key)}, {"ground", std::move(ground)}};
  if (!a.stack.IsSingle()) {
    where["stack"] = {{"count", a.stack.count},
                      {"spacing", LengthValue(a.stack.spacing, unit)},
                      {"direction", StackDirectionName(a.stack.direction)}};
  }
  where["note"] = SurroundingsText(a.ground, a.stack, unit);
  return where;
}

// Subtracts in double and rounds once to float. The result is null when QYX has no figure; the NEC
// side is a plain float and is taken to be present.
Json Difference(const std::optional<float>& qyx, float nec) {
  if (!qyx) return nullptr;
  return Number(static_cast<float>(static_cast<double>(*qyx) - nec));
}

}  // namespace

// Gives the bare table with its model. The overload for a whole NecCheck calls this one and adds
// what concerns the check as a whole.
Json NecCheckJson(NecModel model, const std::vector<NecCheckRow>& rows) {
  Json points = Json::array();
  for (const NecCheckRow& r : rows) {
    points.push_back({
        {"point", r.PointNo},
        {"freq_mhz", Number(r.Freq)},
        {"qyx_gain_dbi", Figure(r.QyxGainDb)},
        {"nec_gain_dbi", Number(r.NecGainDb)},
        {"gain_diff_db", Difference(r.QyxGainDb, r.NecGainDb)},
        {"qyx_fb_db", Figure(r.QyxFbDb)},
        {"nec_fb_db", Number(r.NecFbDb)},
        {"fb_diff_db", Difference(r.QyxFbDb, r.NecFbDb)},
        {"qyx_feed_r_ohm", r.QyxZfeed ? Number(r.QyxZfeed->re) : Json(nullptr)},
        {"qyx_feed_x_ohm", r.QyxZfeed ? Number(r.QyxZfeed->im) : Json(nullptr)},
        {"nec_feed_r_ohm", Number(r.NecZin.re)},
        {"nec_feed_x_ohm", Number(r.NecZin.im)},
    });
  }
  return {{"model", NecModelName(model)}, {"points", std::move(points)}};
}

// The points are moved out of the inner object into the new one, which spares a copy of the table;
// `rows` must not be read for them afterwards. The note is written just when the two programs
// drive the antenna differently, so its presence goes with same_drive being false.
Json NecCheckJson(const NecCheck& check, const YagiDesign& design) {
  Json rows = NecCheckJson(check.model, check.rows);
  Json whole = {{"model", rows["model"]}, {"same_drive", check.same_drive}};
  if (!check.same_drive) whole["note"] = NecDifferentDriveNote(design);
  whole["points"] = std::move(rows["points"]);
  return whole;
}

Json DesignJson(const DesignAnalysis& a, bool with_patterns) {
  // A design that could not be analysed yields its path and the error and nothing else. Returning
  // here also keeps the code below from reading results such as details.unit, which it
  // dereferences without a test.
  if (!a.ok()) return {{"file", a.path}, {"error", a.error}};
  Json points = Json::array();
  for (std::size_t n = 0; n < a.points.size(); ++n) {
    Json point = Point(a.points[n], with_patterns, a.details.match.has_value());
    // over_ground is indexed in step with points, and just when the design has surroundings; an
    // empty entry there marks a failed point. The same test decides further down whether the
    // surroundings are described, so figures and description appear together.
    if (a.InSurroundings()) AddOverGround(a.over_ground[n], point);
    points.push_back(std::move(point));
  }
  Json design = {{"file", a.path},
          {"design", DesignAsRead(a.design)},
          {"lengths", Lengths(a)},
          {"band",
           {{"FreqStep", Number(a.band.FreqStep)},
            {"FreqMid", Number(a.band.FreqMid)},
            {"WaveLen", Number(a.band.WaveLen)},
            {"BoomFt", Number(a.BoomFt)}}},
          {"centre_model", CentreModel(a)},
          {"z0_ohm", Number(a.Z0)},
          {"points", std::move(points)}};
  if (a.InSurroundings()) design["surroundings"] = Surroundings(a);
  // The line to the shack, where there is one; the length in the unit it
  // is shown in, and named.
  if (a.feedline) {
    const Feedline& line = *a.feedline;
    // The feedline may be shown in another unit than the design, so its length and its unit name
    // must both come from this one variable and not from details.unit.
    const LengthUnit& unit = FeedlineUnit(line, *a.details.unit);
    design["feedline"] = {{"cable", std::string(line.cable->name)},
                          {"length", LengthValue(line.length, unit)},
                          {"length_unit", std::string(unit.key)},
                          {"z0_ohm", ShortestFloatValue(static_cast<float>(line.cable->z0))},
                          {"velocity_factor",
                           ShortestFloatValue(static_cast<float>(line.cable->velocity_factor))},
                          {"datasheet", std::string(line.cable->source)}};
  }
  // The specified model's documents stay as they were.
  if (a.model == AnalysisModel::kCalibrated) {
    // A document without this key is one of the specified model; a reader has to take its absence
    // as that.
    design["analysis"] = {{"model", AnalysisModelName(a.model)}, {"label", kCalibratedLabel}};
  }
  return design;
}

std::string JsonHead(const std::string& version, float Z0, bool with_patterns) {
  Json head = {{"program", "qyx-batch"}, {"version", version}, {"z0_ohm", Number(Z0)}};
  if (with_patterns) {
    std::vector<float> angles;
    // The angles are the middles of one-degree steps: k = 1 gives 0.5, k = 2 gives 1.5, and the
    // last is kAngleSteps - 0.5. They stand once in the head instead of in every point.
    for (int k = 1; k <= kAngleSteps; ++k) angles.push_back(static_cast<float>(k - 0.5));
    head["pattern_angles_deg"] = Numbers(angles);
  }
  // The designs' list is left open: "{...,"designs":[" and a line end.
  std::string text = JsonText(head);
  // The text is compact and ends in the object's closing brace, so removing one character reopens
  // the object. The comma added next is valid because the head holds at least three members.
  text.pop_back();
  return text + ",\"designs\":[\n";
}

std::string JsonText(const Json& value) {
  // The dump escapes C0 controls; a C1 control (U+0080 to U+009F, two bytes
  // C2 80 to C2 9F, which occur only inside strings) is escaped here, so
  // that no control character reaches a terminal showing the document.
  const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string text;
  text.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto c = static_cast<unsigned char>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      constexpr char kHex[] = "0123456789abcdef";
      text += "\\u00";
      text += kHex[next >> 4];
      text += kHex[next & 0x0F];
      // Skips the second byte, which the escape already stands for; copied on its own it would
      // leave a stray continuation byte and break the encoding.
      ++i;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

}  // namespace qyx
