/*
 * Turns a finished optimiser result into plain text for the terminal. Small helpers format one
 * number, one table cell or one goals sentence, and the report appends their pieces to a single
 * string from top to bottom. No design is analysed here: figures, goals and verdicts are read from
 * the result, and only the boom lengths are summed on the spot. Which optional figures are present
 * decides which NEC lines appear, so the result must be complete before it is passed in.
 */
#include "opt/opt_report.h"

#include "analysis/ground_analysis.h"

#include <cstdio>
#include <string>

#include "io/shown_text.h"
#include "model/analysis_model.h"

namespace qyx {
namespace {

// Formats one double per call; counts are converted to double, hence %.0f for them. Text beyond 63
// characters is cut silently, so longer sentences are joined from several pieces. The SWR
// footnote's first piece already takes 56 characters at 50.0 ohms.
std::string Printf(const char* format, double a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

std::string Cell(const std::optional<BandFigures>& f, double BandFigures::*field,
                 const char* format) {
  // Eight blanks and a dash make nine characters, the width of %9.2f, so a missing or failed sweep
  // keeps the columns aligned.
  if (!f || !f->ok) return "        -";
  return Printf(format, (*f).*field);
}

std::string GoalsLine(const Goals& g) {
  std::string s = g.gain == GainGoal::kMean ? "maximise the band's mean gain"
                                            : "maximise the band's minimum gain";
  s += Printf("; worst F/B >= %.2f dB", g.min_fb);
  s += Printf(", worst F/R >= %.2f dB", g.min_fr);
  if (g.match == MatchGoal::kSwr) {
    s += Printf(", worst SWR <= %.3f", g.max_swr) + Printf(" at %.1f ohms", g.Z0);
  } else {
    s += Printf(", feed R %.1f", g.r_low) + Printf(" to %.1f ohms", g.r_high) +
         Printf(" and |X| <= %.1f ohms (matchable)", g.x_max);
  }
  return s;
}

}  // namespace

std::string FiguresLine(const BandFigures& f) {
  if (!f.ok) return "no figures (a sweep point fails)";
  return Printf("min gain %.2f dBi", f.min_gain) + Printf(", F/B %.2f", f.worst_fb) +
         Printf(", F/R %.2f", f.worst_fr) + Printf(", SWR %.2f", f.worst_swr);
}

std::string OptimiseReport(const OptimiseResult& r, const std::string& input,
                           const std::string& output, const LengthUnit& unit,
                           const std::optional<BoomMount>& boom, bool written) {
  std::string s = "qyx-opt: " + ShownText(input) + " -> " + ShownText(output) +
                  (written ? "" : " (could not be written)") + "\n";
  // The design is not part of the returned string, so when nothing was written the caller has to
  // print it after the report for this sentence to hold.
  if (r.interrupted) {
    s += written ? "Interrupted: the best design found so far was written.\n"
                 : "Interrupted: the best design found so far follows the report.\n";
  }
  if (r.model == AnalysisModel::kCalibrated) {
    s += "QYX's model: " + std::string(kCalibratedLabel) + ", not the specified model\n";
  }
  if (!r.ground.IsFree() || !r.stack.IsSingle()) {
    s += "Judged " + SurroundingsText(r.ground, r.stack, unit) +
         ": the gain is the lobe's peak at the take-off angle, F/B and F/R at that elevation\n";
  }
  s += "Goals in QYX's model: " + GoalsLine(r.goals) + "\n";
  // StartInNec clears start_nec whenever it could not settle the NEC goals; without this test the
  // line would show the zeros of a default Goals.
  if (r.start_nec) s += "Goals in NEC:         " + GoalsLine(r.nec_goals) + "\n";
  s += "(a goal left unset is the start's own figure in that model)\n";
  if (!r.nec_note.empty()) s += ShownText(r.nec_note) + "\n";
  s += "\n";
  const std::optional<BandFigures> sq = r.start_qyx, rq = r.result_qyx;
  s += "                      start               result\n";
  s += "                    QYX      NEC        QYX      NEC\n";
  struct Row {
    const char* name;
    double BandFigures::*field;
    const char* format;
  };
  // A new row needs a 15-character name and a format nine wide, or its cells drift from the header
  // and from the dashes of Cell.
  const Row rows[] = {
      {"min gain, dBi  ", &BandFigures::min_gain, "%9.2f"},
      {"mean gain, dBi ", &BandFigures::mean_gain, "%9.2f"},
      {"worst F/B, dB  ", &BandFigures::worst_fb, "%9.2f"},
      {"worst F/R, dB  ", &BandFigures::worst_fr, "%9.2f"},
      {"worst SWR      ", &BandFigures::worst_swr, "%9.2f"},
      {"feed R min, ohm", &BandFigures::r_min, "%9.1f"},
      {"feed R max, ohm", &BandFigures::r_max, "%9.1f"},
      {"feed |X| max   ", &BandFigures::x_max, "%9.1f"},
  };
  for (const Row& row : rows) {
    s += std::string(row.name) + Cell(sq, row.field, row.format) +
         Cell(r.start_nec, row.field, row.format) + "  " + Cell(rq, row.field, row.format) +
         Cell(r.result_nec, row.field, row.format) + "\n";
  }
  s += Printf("(SWR at %.1f ohms; NEC: nec2c on the stepped-tube deck, ", r.goals.Z0) +
       "all 19 points, F/R on the written deck's 5-degree grid)\n";
  s += "\n";
  const int decimals = BuilderDecimals(unit);
  // The format is built at run time: 3 decimals give "%8.3f".
  const std::string cell = "%8." + std::to_string(decimals) + "f";
  auto length = [&](const char* format, float inches) {
    return Printf(format, InUnit(inches, unit));
  };
  const std::string key(unit.key);
  // The pad subtracts unsigned sizes, so the unit's key may have at most 10 characters; a key of
  // two letters gets 8 blanks.
  s += "element  outer tube, " + key + std::string(10 - key.size(), ' ') + "spacing to next, " +
       key + "\n";
  for (int i = 1; i <= r.start.Numel; ++i) {
    // The outer tube is the last segment. The start's index serves the result too, because the
    // search changes lengths and never the number of segments.
    const int m = r.start.MaxSeg(i);
    s += Printf("%4.0f   ", i) + length((cell + " ->").c_str(), r.start.SegLen(i, m)) +
         length(cell.c_str(), r.design.SegLen(i, m));
    // Spacing i runs from element i to i + 1, so the last element has none: 3 elements give
    // spacings 1 and 2.
    if (i < r.start.Numel) {
      s += length(("   " + cell + " ->").c_str(), r.start.ElSpace(i)) +
           length(cell.c_str(), r.design.ElSpace(i));
    }
    s += "\n";
  }
  double b0 = 0, b1 = 0;
  for (int i = 1; i < r.start.Numel; ++i) {
    b0 += r.start.ElSpace(i);
    b1 += r.design.ElSpace(i);
  }
  // A factor of exactly 1 means inches, and the boom is then given in feet: 288 inches print as
  // 24.000 ft. Other units keep the table's unit and decimals.
  if (unit.per_inch == 1.0) {
    s += Printf("boom %.3f ft", b0 / 12) + Printf(" -> %.3f ft\n", b1 / 12);
  } else {
    const std::string figure = "%." + std::to_string(decimals) + "f";
    s += "boom " + Printf(figure.c_str(), b0 * unit.per_inch) + " -> " +
         Printf(figure.c_str(), b1 * unit.per_inch) + " " + key + "\n";
  }
  if (boom && boom->mounting != BoomMounting::kNone) {
    s += std::string("(lengths in free space, as the design holds them; its elements pass "
                     "through a metal boom, ") +
         (boom->mounting == BoomMounting::kBonded ? "bonded to it" : "insulated from it") +
         ": qyx-batch --cut-sheet gives the lengths to cut, the boom correction added)\n";
  }
  s += "\n";
  s += Printf("%.0f variables, ", r.variables) + Printf("%.0f QYX sweeps, ", r.evaluations) +
       Printf("%.0f nec2c runs, ", r.nec_runs) + Printf("%.1f s\n", r.seconds);
  if (r.polishes > 0) {
    s += (r.polishes == 1 ? std::string("NEC polish: one; ")
                          : Printf("NEC polish: %.0f from different points at once; ",
                                   r.polishes)) +
         "the result is the polish of " + r.polished_from +
         (r.polish_rounds == 1  ? std::string(", then polished again once")
          : r.polish_rounds > 1 ? Printf(", then polished again %.0f times", r.polish_rounds)
                                : std::string()) +
         "\n";
  } else if (r.result_nec) {
    s += "NEC polish: none (checked only)\n";
  }
  // The capital NO marks the verdict that decides, as in goals_met(): NEC's when the result has
  // NEC figures, otherwise QYX's.
  if (r.result_nec) {
    s += std::string("Goals met in NEC: ") + (r.nec_goals_met ? "yes" : "NO") +
         "; in QYX's model: " + (r.qyx_goals_met ? "yes" : "no") + "\n";
  } else {
    s += std::string("Goals met in QYX's model: ") + (r.qyx_goals_met ? "yes" : "NO") +
         " (not checked in NEC)\n";
  }
  if (r.out_of_order) {
    s += "The elements are not in the order asked for: no design found keeps it.\n";
  }
  // A yes for QYX's model may stand just above, so this line withdraws it. "See above" means
  // nec_note, printed before the table.
  if (r.nec_failed) {
    s += "The NEC check asked for could not be made (see above): the result is not known to "
         "meet its goals.\n";
  }
  return s;
}

}  // namespace qyx
