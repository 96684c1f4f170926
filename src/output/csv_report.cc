/*
 * Turns the analysis of one design into CSV text, one line for each frequency point, with the
 * design's path repeated at the head of the line. Numbers pass through Figure, which puts
 * kNotDefined for a missing or non-finite value, so a row keeps its number of columns whatever the
 * model could not work out.
 */
#include "output/csv_report.h"

#include <cmath>
#include <optional>

#include "output/float_text.h"

namespace qyx {
namespace {

// A value the model left infinite or NaN (an unguarded numerical fault) is
// no number a reader of the CSV could use either.
std::string Figure(float value) { return std::isfinite(value) ? FloatText(value) : kNotDefined; }

std::string Figure(const std::optional<float>& value) {
  return value ? Figure(*value) : kNotDefined;
}

}  // namespace

std::string CsvHeaderRow() { return std::string(kCsvHeader) + '\n'; }

// Quotes a field that holds a comma, a quote or a line end and doubles its inner quotes: a"b comes
// out as "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvRows(const DesignAnalysis& a) {
  const std::string design = CsvField(a.path);
  std::string rows;
  for (const PointFigures& p : a.points) {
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
    rows += '\n';
  }
  return rows;
}

}  // namespace qyx
