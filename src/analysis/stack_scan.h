// How far apart to stack a beam: the stack's gain over one beam against the
// spacing of its booms, at every sweep point, for a design where it stands
// (free space or over its ground), with the best spacing at the band's
// centre and across the band, beside the rule of thumb of DL6WU (G. Hoch,
// "Optimum stacking distance", quoted in the ARRL Antenna Book's VHF/UHF
// arrays): D = lambda / (2 sin(B / 2)), B the beam's own -3 dB beamwidth in
// the plane the beams are stacked in (the H plane for beams one above
// another, the E plane for beams side by side along their elements).
//
// The stack's gain is the one the sweep over ground gives: the stack's peak
// over one beam's in the same place (GroundPointFigures::stack_gain_db).
#ifndef QYX_ANALYSIS_STACK_SCAN_H_
#define QYX_ANALYSIS_STACK_SCAN_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/design_analysis.h"

namespace qyx {

// The spacings scanned, in wavelengths at the band's centre: from, to and
// the step of the table's rows; the best spacings are then found to
// kStackScanFineStep around the best rows.
inline constexpr double kStackScanFrom = 0.5;
inline constexpr double kStackScanTo = 3.0;
inline constexpr double kStackScanStep = 0.05;
inline constexpr double kStackScanFineStep = 0.005;

struct StackScanRow {
  double spacing_wl = 0;  // wavelengths at the band's centre
  float spacing = 0;      // inches, as the stack is built
  // dB, the stack's gain over one beam at each sweep point; empty where
  // the point fails.
  std::array<std::optional<float>, kSweepPoints> gain_db{};
  std::optional<float> worst_db;  // the least of them; empty where any point fails
};

struct StackScan {
  std::string error;  // not empty: no scan (the analysis failed, or the beam's width is unknown)
  int count = 2;
  StackDirection direction = StackDirection::kVertical;
  std::vector<StackScanRow> rows;  // the table, kStackScanFrom to kStackScanTo
  StackScanRow best_centre;        // the most gain at the band's centre (sweep point 10)
  StackScanRow best_band;          // the most gain at the band's worst point
  // The rule of thumb from the beam's -3 dB beamwidth at the band's centre,
  // in the stacking plane ("H" or "E"); empty where the beamwidth is not
  // defined.
  std::optional<float> beamwidth_deg;
  const char* plane = "H";
  std::optional<StackScanRow> rule;

  bool ok() const { return error.empty(); }
};

// The scan for `a`, one beam swept where it stands: stacks of `count`
// (2 to kMostStackedBeams) beams in `direction`.
StackScan ScanStackSpacing(const DesignAnalysis& a, int count, StackDirection direction);

}  // namespace qyx

#endif  // QYX_ANALYSIS_STACK_SCAN_H_
