/*
 * Compares an analysed design with nec2c. CheckAgainstNec turns the design into a deck, runs it
 * and, if that succeeds, hands both sets of figures to NecCheckRows; NecCheckTable then prints the
 * rows. The two sweeps are paired by position, not by frequency, so both must run through the
 * points in the same order.
 */
#include "batch/nec_check.h"

#include <cmath>

#include "batch/float_text.h"

namespace qyx {
namespace {

// A number in the C locale, `decimals` after the point, right-justified in
// `width` columns; a value that rounds to zero reads 0.00, without a sign.
std::string Fixed(double value, int decimals, std::size_t width) {
  std::string text = FixedText(value, decimals);
  // At two decimals -0.004 becomes "-0.00", which holds nothing but '-', '0' and '.', so the sign
  // goes; "-0.01" keeps its sign because of the 1.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return RightAligned(std::move(text), width);
}

// Columns of the check table: widths and the decimals of each kind of figure.
constexpr std::size_t kPointWidth = 5;
constexpr std::size_t kFreqWidth = 9;
constexpr std::size_t kDbWidth = 9;
constexpr std::size_t kDiffWidth = 7;
constexpr std::size_t kOhmsWidth = 7;  // each part of an impedance
// Real part 2 + 7, then three characters for " +j" or " -j", then 7 for the reactance: 19 columns,
// which ImpedanceText must fill exactly to stay under its heading.
constexpr std::size_t kImpedanceWidth = 2 + kOhmsWidth + 3 + kOhmsWidth;
constexpr int kFreqDecimals = 3;
constexpr int kDbDecimals = 2;
constexpr int kOhmsDecimals = 2;
constexpr const char* kMissing = "-";

std::string ImpedanceText(const Complex& z) {
  return Fixed(z.re, kOhmsDecimals, 2 + kOhmsWidth) + (z.im < 0 ? " -j" : " +j") +
         Fixed(std::fabs(double{z.im}), kOhmsDecimals, kOhmsWidth);
}

}  // namespace

std::vector<NecCheckRow> NecCheckRows(const std::array<PointFigures, kSweepPoints>& points,
                                      const std::vector<NecPoint>& nec) {
  std::vector<NecCheckRow> rows;
  // The shorter list ends the pairing, so neither index can run past its end.
  for (std::size_t n = 0; n < points.size() && n < nec.size(); ++n) {
    const PointFigures& p = points[n];
    NecCheckRow row;
    row.PointNo = p.PointNo;
    row.Freq = p.Freq;
    // A failed point still gets its row with nec2c's figures; its own stay empty and print as "-".
    if (!p.failed) {
      row.QyxGainDb = p.GainDb;
      row.QyxFbDb = p.FbDb;
      row.QyxZfeed = p.Zfeed;
    }
    row.NecGainDb = nec[n].GainDb;
    row.NecFbDb = nec[n].FbDb;
    row.NecZin = nec[n].Zin;
    rows.push_back(row);
  }
  return rows;
}

NecCheck CheckAgainstNec(const DesignAnalysis& analysis, NecModel model) {
  NecCheck check;
  check.run = RunNec2c(NecDeck(analysis.design, model));
  // After a failed run the rows stay empty, and check.run carries the fault and its message.
  if (check.run.ok()) check.rows = NecCheckRows(analysis.points, check.run.points);
  return check;
}

std::string NecCheckTable(const std::vector<NecCheckRow>& rows) {
  std::string table = RightAligned("Point", kPointWidth) + RightAligned("Freq MHz", kFreqWidth) +
                      RightAligned("QYX dBi", kDbWidth) + RightAligned("NEC dBi", kDbWidth) +
                      RightAligned("Diff", kDiffWidth) + RightAligned("QYX F/B", kDbWidth) +
                      RightAligned("NEC F/B", kDbWidth) + RightAligned("Diff", kDiffWidth) +
                      RightAligned("QYX feed Z ohms", kImpedanceWidth) +
                      RightAligned("NEC Z ohms", kImpedanceWidth) + "\n";
  for (const NecCheckRow& r : rows) {
    auto db = [](const std::optional<float>& v) {
      return v ? Fixed(*v, kDbDecimals, kDbWidth) : RightAligned(kMissing, kDbWidth);
    };
    auto diff = [](const std::optional<float>& qyx, float nec) {
      // Subtracts the unrounded figures, so the result can differ from the printed columns: 7.126
      // and 7.004 show as 7.13 and 7.00, but their difference as 0.12.
      return qyx ? Fixed(double{*qyx} - nec, kDbDecimals, kDiffWidth) : RightAligned(kMissing, kDiffWidth);
    };
    // The cells must keep the order and widths of the heading above.
    table += RightAligned(std::to_string(r.PointNo), kPointWidth) + Fixed(r.Freq, kFreqDecimals, kFreqWidth) +
             db(r.QyxGainDb) + Fixed(r.NecGainDb, kDbDecimals, kDbWidth) +
             diff(r.QyxGainDb, r.NecGainDb) + db(r.QyxFbDb) +
             Fixed(r.NecFbDb, kDbDecimals, kDbWidth) + diff(r.QyxFbDb, r.NecFbDb) +
             (r.QyxZfeed ? ImpedanceText(*r.QyxZfeed) : RightAligned(kMissing, kImpedanceWidth)) +
             ImpedanceText(r.NecZin) + "\n";
  }
  return table;
}

}  // namespace qyx
