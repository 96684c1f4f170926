/*
 * Turns a finished stacking scan into text in two ways: an aligned table with a summary under it,
 * and bare CSV rows. No gain is computed here; both forms take the scan's rows in the order they
 * come, write lengths in the design's own unit and take frequencies from the analysis. Gains and
 * sweep points are matched by index alone, so the scan must belong to the analysis passed with it.
 */
#include "export/stack_scan_table.h"

#include "analysis/ground_analysis.h"
#include "design/length_units.h"
#include "export/csv_report.h"
#include "io/float_text.h"
#include "io/label_text.h"
#include "io/shown_text.h"

namespace qyx {
namespace {

// Counted from 1, so an index needs kCentre - 1: with 5 points this is 3, index 2.
constexpr int kCentre = (kSweepPoints + 1) / 2;
constexpr int kGainDecimals = 2;
constexpr int kWavelengthDecimals = 2;
constexpr int kFineWavelengthDecimals = 3;
constexpr int kColumn = 9;

// Text that fills the column still gets one blank in front, so neighbours never run together; that
// branch also keeps the unsigned subtraction below from wrapping.
std::string Right(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width)
             ? " " + text
             : std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// An undefined gain shows as "-", which keeps its column filled.
std::string Gain(const std::optional<float>& db) {
  return db ? FixedText(*db, kGainDecimals) : std::string("-");
}

// "1.235 wavelengths, 1028.4 in: 2.95 dB at the centre, 2.90 dB at worst"
std::string Spacing(const StackScanRow& r, const LengthUnit& unit) {
  return FixedText(r.spacing_wl, kFineWavelengthDecimals) + " wavelengths, " +
         ShownLength(r.spacing, unit) + ": " + Gain(r.gain_db[kCentre - 1]) +
         " dB at the centre, " + Gain(r.worst_db) + " dB at worst";
}

}  // namespace

// The design's unit must be set, and the analysis must hold at least kCentre points.
std::string StackScanText(const DesignAnalysis& a, const StackScan& scan) {
  const LengthUnit& unit = *a.details.unit;
  Ground ground = a.ground;
  std::string t = ShownText(a.path) + ": " + ShownText(LabelOf(a.design)) + "\n";
  Stack one;
  t += "The gain of a " + std::string(StackDirectionName(scan.direction)) + " stack of " +
       std::to_string(scan.count) + " over one beam, " +
       SurroundingsText(ground, one, unit) + ", against the spacing from boom to boom\n";
  t += "(wavelengths at " + FixedText(a.band.FreqMid, 3) +
       " MHz, the band's centre; dB at the band's low edge, centre and high edge, and at its "
       "worst point)\n";
  // The same three positions pick the gains in the rows below, so each heading stands over its own
  // frequency's column.
  const PointFigures& low = a.points.front();
  const PointFigures& mid = a.points[kCentre - 1];
  const PointFigures& high = a.points.back();
  t += Right("Spacing", kColumn) + Right("Spacing", kColumn) + Right(FixedText(low.Freq, 3), kColumn) +
       Right(FixedText(mid.Freq, 3), kColumn) + Right(FixedText(high.Freq, 3), kColumn) +
       Right("Worst", kColumn) + "\n";
  t += Right("wl", kColumn) + Right(std::string(unit.key), kColumn) + Right("dB", kColumn) +
       Right("dB", kColumn) + Right("dB", kColumn) + Right("dB", kColumn) + "\n";
  for (const StackScanRow& r : scan.rows) {
    t += Right(FixedText(r.spacing_wl, kWavelengthDecimals), kColumn) +
         Right(FixedText(LengthValue(r.spacing, unit), BuilderDecimals(unit)), kColumn) +
         Right(Gain(r.gain_db.front()), kColumn) + Right(Gain(r.gain_db[kCentre - 1]), kColumn) +
         Right(Gain(r.gain_db.back()), kColumn) + Right(Gain(r.worst_db), kColumn) + "\n";
  }
  t += "\n";
  t += "Best at the band's centre:   " + Spacing(scan.best_centre, unit) + "\n";
  t += "Best across the band:        " + Spacing(scan.best_band, unit) + "\n";
  // The beamwidth is read without a test, so it must be set whenever the rule is. A beamwidth of
  // 30 degrees gives 1 / (2 sin 15) = 1.93 wavelengths.
  if (scan.rule) {
    t += "DL6WU's rule of thumb:       " + Spacing(*scan.rule, unit) + "\n";
    t += "  (D = lambda / (2 sin(B/2)), B the beam's -3 dB beamwidth in the " +
         std::string(scan.plane) + " plane, " + FixedText(*scan.beamwidth_deg, 1) +
         " degrees at the centre)\n";
  } else {
    t += "DL6WU's rule of thumb:       none (the beam's " + std::string(scan.plane) +
         "-plane -3 dB beamwidth is not defined at the centre)\n";
  }
  return t;
}

std::string StackScanCsvRows(const DesignAnalysis& a, const StackScan& scan) {
  const LengthUnit& unit = *a.details.unit;
  const std::string head = CsvField(a.path) + "," + std::to_string(scan.count) + "," +
                           StackDirectionName(scan.direction) + ",";
  std::string t;
  for (const StackScanRow& r : scan.rows) {
    for (int p = 0; p < kSweepPoints; ++p) {
      // An undefined gain leaves the last field empty, not "-", and the row keeps the nine fields
      // of kStackScanCsvHeader.
      t += head + TrimmedFixedText(r.spacing_wl, 3) + "," +
           LengthText(r.spacing, unit) + "," +
           std::string(unit.key) + "," + std::to_string(p + 1) + "," +
           ShortestFloatText(a.points[p].Freq) + "," +
           (r.gain_db[p] ? ShortestFloatText(*r.gain_db[p]) : std::string()) + "\n";
    }
  }
  return t;
}

}  // namespace qyx
