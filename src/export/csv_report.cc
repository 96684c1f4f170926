/*
 * Turns analysed sweeps and comparisons with NEC into comma-separated text, returned as strings.
 * Both outputs come as a pair of functions, one for the header row and one for the data rows.
 * Nothing but the order of the fields and the flags ties a pair together, so header and rows must
 * be asked for with matching flags. A row starts with the design's path, and every later field
 * brings its own comma in front. A missing figure still takes its place as an empty cell, so the
 * column count stays the same from row to row.
 */
#include "export/csv_report.h"

#include <cmath>
#include <optional>

#include "design/length_units.h"
#include "io/float_text.h"
#include "io/shown_text.h"

namespace qyx {
namespace {

// A value the model left infinite or NaN (an unguarded numerical fault) is
// no number a reader of the CSV could use either.
std::string Figure(float value) { return std::isfinite(value) ? FloatText(value) : kNotDefined; }

// The inner call picks the float overload, so an optional holding an infinity or a NaN gives an
// empty cell just as an empty optional does.
std::string Figure(const std::optional<float>& value) {
  return value ? Figure(*value) : kNotDefined;
}

// QYX's figure less nec2c's, where QYX has one.
std::optional<float> Difference(const std::optional<float>& qyx, float nec) {
  if (!qyx) return std::nullopt;
  // The subtraction is done in double and rounded once to float. An infinite or NaN operand gives
  // a difference that is not finite either, which Figure then leaves blank.
  return static_cast<float>(static_cast<double>(*qyx) - nec);
}

// The model column's field: "specified", or "calibrated to NEC-2".
std::string CsvModelField(AnalysisModel model) {
  // This text goes into the row without passing through CsvField, so neither name may hold a comma
  // or a quote.
  return model == AnalysisModel::kCalibrated ? std::string(kCalibratedLabel)
                                             : std::string(AnalysisModelName(model));
}

// The line columns of a row: empty cells for a design without a feedline.
std::string LineFields(const DesignAnalysis& a, const PointFigures& p) {
  constexpr int kLineFigures = 6;
  // 2 + 6 = 8 commas, one for each name in kCsvLineColumns; a column added there needs the count
  // here raised as well.
  if (!a.feedline) return std::string(2 + kLineFigures, ',');
  std::string fields = "," + CsvField(std::string(a.feedline->cable->name)) + "," +
                       LengthText(a.feedline->length, *LengthUnitNamed("m"));
  // The cable and its length belong to the design and stay filled in; just the six figures of this
  // point are blank.
  if (!p.line) return fields + std::string(kLineFigures, ',');
  const LineFigures& l = *p.line;
  std::optional<float> shack_r, shack_x;
  if (l.Zshack) {
    shack_r = l.Zshack->re;
    shack_x = l.Zshack->im;
  }
  for (const std::string& field :
       {Figure(l.matched_loss_db), Figure(l.added_loss_db), Figure(l.total_loss_db),
        Figure(shack_r), Figure(shack_x), Figure(l.shack_swr)}) {
    fields += ',';
    fields += field;
  }
  return fields;
}

}  // namespace

std::string CsvHeaderRow(bool with_model, bool with_ground, bool with_line) {
  return std::string(kCsvHeader) + (with_model ? kCsvModelColumn : "") +
         (with_ground ? kCsvGroundColumns : "") + (with_line ? kCsvLineColumns : "") + '\n';
}

std::string CsvField(const std::string& raw) {
  const std::string text = ShownText(raw);
  // Escaping has already run, so the quoting test sees the text as it will be written. A quote
  // inside is doubled: 3"el,a becomes "3""el,a", while a path with neither character goes out
  // bare.
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The optional blocks follow in the order model, ground, line, as CsvHeaderRow names them. With
// with_ground set, over_ground is read at each point's index, so it must be as long as points.
std::string CsvRows(const DesignAnalysis& a, bool with_model, bool with_ground, bool with_line) {
  const std::string design = CsvField(a.path);
  std::string rows;
  for (std::size_t n = 0; n < a.points.size(); ++n) {
    const PointFigures& p = a.points[n];
    const std::optional<float> R = p.Zfeed ? std::optional<float>(p.Zfeed->re) : std::nullopt;
    const std::optional<float> X = p.Zfeed ? std::optional<float>(p.Zfeed->im) : std::nullopt;
    rows += design;
    for (const std::string& field :
         {std::to_string(p.PointNo), Figure(p.Freq), Figure(p.GainDb), Figure(p.GainDbd),
          Figure(p.FbDb), Figure(p.FrDb), Figure(p.BeamwidthE), Figure(p.BeamwidthH),
          Figure(R), Figure(X), Figure(p.Swr), std::string(p.failed ? "1" : "0")}) {
      rows += ',';
      rows += field;
    }
    if (with_model) rows += ',' + CsvModelField(a.model);
    if (with_ground) {
      const std::optional<GroundPointFigures>& g = a.over_ground[n];
      if (!g) {
        // Nine commas for the nine names of kCsvGroundColumns, keeping any line columns that
        // follow under their own headings.
        rows += std::string(9, ',');
      } else {
        const std::optional<Complex>& line = g->line;
        for (const std::string& field :
             {Figure(g->peak_gain_dbi), Figure(g->takeoff_deg), Figure(g->elevation_bw_deg),
              Figure(g->fb_db), Figure(g->fr_db),
              Figure(line ? std::optional<float>(line->re) : std::nullopt),
              Figure(line ? std::optional<float>(line->im) : std::nullopt), Figure(g->swr),
              Figure(g->stack_gain_db)}) {
          rows += ',';
          rows += field;
        }
      }
    }
    if (with_line) rows += LineFields(a, p);
    rows += '\n';
  }
  return rows;
}

std::string NecCheckCsvHeaderRow(bool with_model) {
  return std::string(kNecCheckCsvHeader) + (with_model ? kCsvModelColumn : "") + '\n';
}

// The deck's model and same_drive belong to the whole check and are repeated in each row, so that
// a row can be read on its own. `model` must be given exactly when the header was made with
// with_model.
std::string NecCheckCsvRows(const std::string& path, const NecCheck& check,
                            std::optional<AnalysisModel> model) {
  const std::string design = CsvField(path);
  std::string text;
  for (const NecCheckRow& r : check.rows) {
    const std::optional<float> R = r.QyxZfeed ? std::optional<float>(r.QyxZfeed->re) : std::nullopt;
    const std::optional<float> X = r.QyxZfeed ? std::optional<float>(r.QyxZfeed->im) : std::nullopt;
    text += design;
    for (const std::string& field :
         {std::to_string(r.PointNo), Figure(r.Freq), Figure(r.QyxGainDb), Figure(r.NecGainDb),
          Figure(Difference(r.QyxGainDb, r.NecGainDb)), Figure(r.QyxFbDb), Figure(r.NecFbDb),
          Figure(Difference(r.QyxFbDb, r.NecFbDb)), Figure(R), Figure(X), Figure(r.NecZin.re),
          Figure(r.NecZin.im), std::string(NecModelName(check.model)),
          std::string(check.same_drive ? "1" : "0")}) {
      text += ',';
      text += field;
    }
    if (model) text += ',' + CsvModelField(*model);
    text += '\n';
  }
  return text;
}

}  // namespace qyx
