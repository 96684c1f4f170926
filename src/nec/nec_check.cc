/*
 * Sets QYX's figures beside those of a nec2c run, sweep point by sweep point, and writes them as
 * text. CompareWithNec first checks that the run succeeded and that its frequencies are the ones
 * asked for, then builds the rows with NecCheckRows. Over a ground or for a stack it replaces the
 * free-space figures, reading nec2c's lobe from the elevation cut with NecLobeOverGround. QYX
 * figures that are missing stay empty optionals up to NecCheckTable, which prints them as a dash.
 * The heading and notes tell the reader what is compared and when the two drives differ.
 */
#include "nec/nec_check.h"

#include <cmath>
#include <utility>

#include <algorithm>

#include "analysis/ground_analysis.h"
#include "io/float_text.h"
#include "io/shown_text.h"

namespace qyx {
namespace {

// A number in the C locale, `decimals` after the point, right-justified in
// `width` columns; a value that rounds to zero reads 0.00, without a sign.
std::string Fixed(double value, int decimals, std::size_t width) {
  std::string text = FixedText(value, decimals);
  // At two decimals -0.004 gives "-0.00" and loses its sign, while -0.01 holds another digit and
  // keeps it. The sign goes before the padding, so the column stays aligned.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return RightAligned(std::move(text), width);
}

// Columns of the check table: widths and the decimals of each kind of figure.
constexpr std::size_t kPointWidth = 5;
constexpr std::size_t kFreqWidth = 9;
constexpr std::size_t kDbWidth = 9;
constexpr std::size_t kDiffWidth = 7;
constexpr std::size_t kOhmsWidth = 7;  // each part of an impedance
// Two leading blanks, the real part, the three characters of the sign and j, and the imaginary
// part: 19 columns. ImpedanceText must keep to the same sum, or the header and the dashes shift.
constexpr std::size_t kImpedanceWidth = 2 + kOhmsWidth + 3 + kOhmsWidth;
constexpr int kFreqDecimals = 3;
constexpr int kDbDecimals = 2;
constexpr int kOhmsDecimals = 2;
constexpr const char* kMissing = "-";
// nec2c prints a frequency to five significant digits: it is within half a
// unit of the fifth of the one asked for (with room for float rounding).
constexpr double kPrintedFrequencyRelTolerance = 6e-5;

// The sign is written ahead of the j, so the imaginary part is printed by its magnitude.
std::string ImpedanceText(const Complex& z) {
  return Fixed(z.re, kOhmsDecimals, 2 + kOhmsWidth) + (z.im < 0 ? " -j" : " +j") +
         Fixed(std::fabs(double{z.im}), kOhmsDecimals, kOhmsWidth);
}

}  // namespace

// Pairs the two lists by position and stops at the shorter, so a short run gives fewer rows. The
// caller must have checked that equal positions mean equal frequencies.
std::vector<NecCheckRow> NecCheckRows(const std::array<PointFigures, kSweepPoints>& points,
                                      const std::vector<NecPoint>& nec,
                                      const std::optional<MatchNetwork>& match) {
  std::vector<NecCheckRow> rows;
  for (std::size_t n = 0; n < points.size() && n < nec.size(); ++n) {
    const PointFigures& p = points[n];
    NecCheckRow row;
    row.PointNo = p.PointNo;
    row.Freq = p.Freq;
    // A failed point keeps its row, with nec2c's figures and QYX's left empty.
    if (!p.failed) {
      row.QyxGainDb = p.GainDb;
      row.QyxFbDb = p.FbDb;
      row.QyxZfeed = p.Zline;
    }
    row.NecGainDb = nec[n].GainDb;
    row.NecFbDb = nec[n].FbDb;
    row.NecZin = nec[n].Zin;
    // A hairpin is in the deck; a balun's ratio is applied here.
    if (match && match->kind == MatchKind::kBalun) {
      // The ratio scales both parts: with a ratio of 4, 12.5 - j5 ohms becomes 50 - j20.
      row.NecZin = Complex{nec[n].Zin.re * match->ratio, nec[n].Zin.im * match->ratio};
    }
    rows.push_back(row);
  }
  return rows;
}

// Finds the strongest direction in the front half of the cut, refines it between samples, and
// compares it with the level behind at the same elevation. The cut must be in ascending order of
// angle; too few samples on either side give no lobe.
std::optional<NecLobe> NecLobeOverGround(const NecPoint& point) {
  std::vector<NecLevel> front, rear;
  for (const NecLevel& l : point.CutH) (l.angle <= 90.0f ? front : rear).push_back(l);
  if (front.size() < 3 || rear.size() < 2) return std::nullopt;
  std::size_t top = 0;
  for (std::size_t k = 1; k < front.size(); ++k) {
    // The strict comparison keeps the first of equal peaks, which is the lowest elevation.
    if (front[k].gain_db > front[top].gain_db) top = k;
  }
  NecLobe lobe;
  lobe.elevation_deg = front[top].angle;
  lobe.gain_db = front[top].gain_db;
  // A peak at either end of the front half has a neighbour on one side only, so it stays at its
  // sample.
  if (top > 0 && top + 1 < front.size()) {
    const double l = front[top - 1].gain_db, c = front[top].gain_db, r = front[top + 1].gain_db;
    const double step = double{front[top + 1].angle} - front[top].angle;
    const double bend = l - 2.0 * c + r;
    // Three equal levels give a bend of zero, which the formulas below divide by.
    if (bend < 0.0) {
      // The top of a parabola through the three samples: levels 9, 10 and 9.5 dB around 20
      // degrees, 2 degrees apart, have a bend of -1.5 and an offset of 1/6 step, so the lobe is at
      // 20.33 degrees with 10.02 dB. The clamp keeps it within half a step of the sample.
      const double offset = std::clamp(0.5 * (l - r) / bend, -0.5, 0.5);
      lobe.elevation_deg = static_cast<float>(front[top].angle + offset * step);
      lobe.gain_db = static_cast<float>(c - 0.125 * (l - r) * (l - r) / bend);
    }
  }
  // The rear of the cut runs from straight up (90) to behind along the
  // ground (180): elevation 180 - angle.
  const double behind = 180.0 - lobe.elevation_deg;
  // The last rear sample stands unless a pair of samples encloses the angle.
  double rear_db = rear.back().gain_db;
  for (std::size_t k = 0; k + 1 < rear.size(); ++k) {
    const double a0 = rear[k].angle, a1 = rear[k + 1].angle;
    if (behind >= a0 && behind <= a1) {
      // Linear in dB between the two samples; the test avoids a division by zero when two samples
      // share an angle.
      const double t = a1 > a0 ? (behind - a0) / (a1 - a0) : 0.0;
      rear_db = rear[k].gain_db + t * (double{rear[k + 1].gain_db} - rear[k].gain_db);
      break;
    }
  }
  lobe.fb_db = static_cast<float>(lobe.gain_db - rear_db);
  return lobe;
}

// Gives nothing for a single beam in free space. The remark on the lowest beam's feed is added for
// a stack with or without a ground.
std::string NecCheckSurroundingsNote(const DesignAnalysis& a) {
  if (!a.InSurroundings()) return "";
  std::string note = "Both " + SurroundingsText(a.ground, a.stack, *a.details.unit);
  if (!a.ground.IsFree()) {
    note += a.ground.kind == GroundKind::kReal ? " (nec2c: Sommerfeld's ground, GN 2)"
                                               : " (nec2c: GN 1)";
    note += ": the peak of the lobe in the plane of the boom, its elevation, and F/B at that "
            "elevation";
  } else {
    note += ": the stack's forward gain and F/B";
  }
  if (!a.stack.IsSingle()) note += "; the feed is the lowest beam's";
  return note;
}

// Only a phased design whose TransZo is not above zero differs; NecDifferentDriveNote words how.
bool NecDeckHasSameDrive(const YagiDesign& design) {
  // A single-fed design has one source and no line in both.
  return design.Feed.kind == FeedKind::kSingle || design.TransZo > 0.0f;
}

// Takes the run by value and keeps it in the result. Model and drive are set before the first
// return, so they are valid for a failed run too; a run refused here is replaced by a failure and
// leaves no rows.
NecCheck CompareWithNec(const DesignAnalysis& analysis, NecModel model, NecRun run) {
  NecCheck check;
  check.model = model;
  check.same_drive = NecDeckHasSameDrive(analysis.design);
  check.run = std::move(run);
  if (!check.run.ok()) return check;
  for (std::size_t n = 0; n < check.run.points.size() && n < analysis.points.size(); ++n) {
    const double asked = analysis.points[n].Freq;
    const double got = check.run.points[n].Freq;
    // At 14.1756 MHz the tolerance is 0.00085 MHz, so a printed 14.176 passes. This must come
    // before the rows are built, since they are matched by position alone.
    if (std::fabs(got - asked) > kPrintedFrequencyRelTolerance * std::fabs(asked)) {
      check.run = NecFailure(NecFault::kBadOutput,
                             "nec2c output: frequency " + std::to_string(n + 1) + " is " +
                                 FloatText(check.run.points[n].Freq) + " MHz, not the " +
                                 FloatText(analysis.points[n].Freq) + " MHz asked for");
      return check;
    }
  }
  check.rows = NecCheckRows(analysis.points, check.run.points, analysis.details.match);
  if (!analysis.InSurroundings()) return check;
  // Over a ground or as a stack, the figures there take the place of the
  // free-space beam's.
  for (std::size_t n = 0; n < check.rows.size(); ++n) {
    NecCheckRow& row = check.rows[n];
    const std::optional<GroundPointFigures>& g = analysis.over_ground[n];
    // Cleared first, so that a point without figures for these surroundings shows dashes and not
    // its free-space values. NecZin is left alone: it already has any balun ratio applied.
    row.QyxGainDb.reset();
    row.QyxFbDb.reset();
    row.QyxZfeed.reset();
    if (g) {
      row.QyxGainDb = g->peak_gain_dbi;
      row.QyxFbDb = g->fb_db;
      row.QyxZfeed = g->line;
    }
    // A stack in free space has no elevation to report, and nec2c's own gain and F/B stand as they
    // are.
    if (analysis.ground.IsFree()) continue;
    if (g) row.QyxTakeoffDeg = g->takeoff_deg;
    const std::optional<NecLobe> lobe = NecLobeOverGround(check.run.points[n]);
    if (!lobe) {
      check.run = NecFailure(NecFault::kBadOutput,
                             "nec2c output: no elevation cut over the ground at frequency " +
                                 std::to_string(n + 1));
      // Earlier rows have already been rewritten, so all of them are dropped and not left half
      // converted.
      check.rows.clear();
      return check;
    }
    row.NecGainDb = lobe->gain_db;
    row.NecFbDb = lobe->fb_db;
    row.NecTakeoffDeg = lobe->elevation_deg;
  }
  return check;
}

std::string NecDifferentDriveNote(const YagiDesign& design) {
  return "Not the same antenna: with TransZo " + FloatText(design.TransZo) +
         " ohms QYX drives element 2 without a phasing line, while the deck leaves it a plain "
         "element shorted at its centre; the differences are not the methods' disagreement";
}

std::string NecCheckHeading(const std::string& path, const YagiDesign& design, NecModel model) {
  std::string heading = ShownText(path) + ": QYX beside nec2c on the " + NecModelName(model) +
                        " deck (" +
                        (model == NecModel::kStepped ? "one wire per tube"
                                                     : "QYX's own equivalent elements") +
                        ")\n";
  // The warning gets its own line, ahead of any table, because it changes how every difference is
  // to be read.
  if (!NecDeckHasSameDrive(design)) heading += NecDifferentDriveNote(design) + "\n";
  return heading;
}

std::string NecCheckTable(const std::vector<NecCheckRow>& rows) {
  std::string table = RightAligned("Point", kPointWidth) + RightAligned("Freq MHz", kFreqWidth) +
                      RightAligned("QYX dBi", kDbWidth) + RightAligned("NEC dBi", kDbWidth) +
                      RightAligned("Diff", kDiffWidth) + RightAligned("QYX F/B", kDbWidth) +
                      RightAligned("NEC F/B", kDbWidth) + RightAligned("Diff", kDiffWidth) +
                      RightAligned("QYX feed Z ohms", kImpedanceWidth) +
                      RightAligned("NEC Z ohms", kImpedanceWidth);
  // The first row decides for the whole table. That holds for rows from CompareWithNec, which sets
  // nec2c's elevation on all rows over a ground and on none otherwise.
  const bool over_ground = !rows.empty() && rows.front().NecTakeoffDeg.has_value();
  if (over_ground) table += RightAligned("QYX elev", kDbWidth) + RightAligned("NEC elev", kDbWidth);
  table += "\n";
  for (const NecCheckRow& r : rows) {
    auto db = [](const std::optional<float>& v) {
      return v ? Fixed(*v, kDbDecimals, kDbWidth) : RightAligned(kMissing, kDbWidth);
    };
    // Subtracts before rounding, so the column can differ by a last digit from the figures shown:
    // 10.014 and 9.996 print as 10.01 and 10.00, with a difference of 0.02.
    auto diff = [](const std::optional<float>& qyx, float nec) {
      return qyx ? Fixed(double{*qyx} - nec, kDbDecimals, kDiffWidth) : RightAligned(kMissing, kDiffWidth);
    };
    // The cells follow the header's order and width constants; a column added or moved here must
    // change there too.
    table += RightAligned(std::to_string(r.PointNo), kPointWidth) + Fixed(r.Freq, kFreqDecimals, kFreqWidth) +
             db(r.QyxGainDb) + Fixed(r.NecGainDb, kDbDecimals, kDbWidth) +
             diff(r.QyxGainDb, r.NecGainDb) + db(r.QyxFbDb) +
             Fixed(r.NecFbDb, kDbDecimals, kDbWidth) + diff(r.QyxFbDb, r.NecFbDb) +
             (r.QyxZfeed ? ImpedanceText(*r.QyxZfeed) : RightAligned(kMissing, kImpedanceWidth)) +
             ImpedanceText(r.NecZin);
    if (over_ground) {
      table += (r.QyxTakeoffDeg ? Fixed(*r.QyxTakeoffDeg, 1, kDbWidth)
                                : RightAligned(kMissing, kDbWidth)) +
               (r.NecTakeoffDeg ? Fixed(*r.NecTakeoffDeg, 1, kDbWidth)
                                : RightAligned(kMissing, kDbWidth));
    }
    table += "\n";
  }
  return table;
}

}  // namespace qyx
