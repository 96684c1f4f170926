#include "batch/nec_check.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace qyx {
namespace {

// A number in the C locale, `decimals` after the point, right-justified in
// `width` columns.
std::string Fixed(double value, int decimals, std::size_t width) {
  std::array<char, 64> buffer;
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
  std::string text = ec == std::errc() ? std::string(buffer.data(), end) : "*";
  // A value that rounds to zero reads 0.00, without a sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Right(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Columns of the check table: widths and the decimals of each kind of figure.
constexpr std::size_t kPointWidth = 5;
constexpr std::size_t kFreqWidth = 9;
constexpr std::size_t kDbWidth = 9;
constexpr std::size_t kDiffWidth = 7;
constexpr std::size_t kOhmsWidth = 7;  // each part of an impedance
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
  for (std::size_t n = 0; n < points.size() && n < nec.size(); ++n) {
    const PointFigures& p = points[n];
    NecCheckRow row;
    row.PointNo = p.PointNo;
    row.Freq = p.Freq;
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
  if (check.run.ok()) check.rows = NecCheckRows(analysis.points, check.run.points);
  return check;
}

std::string NecCheckTable(const std::vector<NecCheckRow>& rows) {
  std::string table = Right("Point", kPointWidth) + Right("Freq MHz", kFreqWidth) +
                      Right("QYX dBi", kDbWidth) + Right("NEC dBi", kDbWidth) +
                      Right("Diff", kDiffWidth) + Right("QYX F/B", kDbWidth) +
                      Right("NEC F/B", kDbWidth) + Right("Diff", kDiffWidth) +
                      Right("QYX feed Z ohms", kImpedanceWidth) +
                      Right("NEC Z ohms", kImpedanceWidth) + "\n";
  for (const NecCheckRow& r : rows) {
    auto db = [](const std::optional<float>& v) {
      return v ? Fixed(*v, kDbDecimals, kDbWidth) : Right(kMissing, kDbWidth);
    };
    auto diff = [](const std::optional<float>& qyx, float nec) {
      return qyx ? Fixed(double{*qyx} - nec, kDbDecimals, kDiffWidth) : Right(kMissing, kDiffWidth);
    };
    table += Right(std::to_string(r.PointNo), kPointWidth) + Fixed(r.Freq, kFreqDecimals, kFreqWidth) +
             db(r.QyxGainDb) + Fixed(r.NecGainDb, kDbDecimals, kDbWidth) +
             diff(r.QyxGainDb, r.NecGainDb) + db(r.QyxFbDb) +
             Fixed(r.NecFbDb, kDbDecimals, kDbWidth) + diff(r.QyxFbDb, r.NecFbDb) +
             (r.QyxZfeed ? ImpedanceText(*r.QyxZfeed) : Right(kMissing, kImpedanceWidth)) +
             ImpedanceText(r.NecZin) + "\n";
  }
  return table;
}

}  // namespace qyx
