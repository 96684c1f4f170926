/*
 * Searches for the beam spacing that gives a stack the most gain over one beam in the same place.
 * Scanner first records one beam's peak at each sweep point, then Row measures a stack of a given
 * spacing against it, and Best refines the winner of the coarse rows in finer steps.
 * ScanStackSpacing runs this for the band centre and for the worst point of the band, and adds the
 * spacing a beamwidth rule suggests.
 */
#include "analysis/stack_scan.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "array/ground_point.h"
#include "array/sweep_point.h"
#include "design/design_details.h"

namespace qyx {
namespace {

// Counted from 1: 19 points give 10, so array accesses subtract 1.
constexpr int kCentrePoint = (kSweepPoints + 1) / 2;

// Keeps a reference to the analysis, which must outlive it. The count and direction in `stack`
// have to be set before Row is called; the constructor does not need them.
struct Scanner {
  const DesignAnalysis& a;
  Stack stack;
  std::unique_ptr<SweepState> sweep = std::make_unique<SweepState>();
  // One beam's peak at each point, in the same place.
  std::array<std::optional<double>, kSweepPoints> one{};

  std::optional<double> Peak(float Freq, const Stack& st) {
    GroundArray array;
    if (!SolveGroundArray(a.design, Freq, a.ground, st, *sweep, array)) return std::nullopt;
    return ComputeGroundFigures(array).peak_gain_dbi;
  }

  explicit Scanner(const DesignAnalysis& analysis) : a(analysis) {
    for (int p = 0; p < kSweepPoints; ++p) {
      if (!a.points[p].failed) one[p] = Peak(a.points[p].Freq, Stack{});
    }
  }

  // The row at `spacing_wl`; at the centre alone when `centre_only`.
  StackScanRow Row(double spacing_wl, bool centre_only) {
    StackScanRow row;
    row.spacing_wl = spacing_wl;
    // One physical length serves all the points, as in a built stack; it is not rescaled with
    // frequency.
    row.spacing = static_cast<float>(spacing_wl * a.band.WaveLen);
    Stack st = stack;
    st.spacing = row.spacing;
    bool every = true;
    float worst = HUGE_VALF;
    for (int p = 0; p < kSweepPoints; ++p) {
      if (centre_only && p != kCentrePoint - 1) continue;
      std::optional<double> peak;
      if (one[p]) peak = Peak(a.points[p].Freq, st);
      // A point without a figure for the stack or the single beam leaves worst_db empty, which
      // bars the row from winning over the band.
      if (!peak) {
        every = false;
        continue;
      }
      row.gain_db[p] = static_cast<float>(*peak - *one[p]);
      worst = std::min(worst, *row.gain_db[p]);
    }
    if (every && !centre_only) row.worst_db = worst;
    return row;
  }

  // The best of the rows by `score`, refined to the fine step around it.
  template <typename Score>
  StackScanRow Best(const std::vector<StackScanRow>& rows, Score score, bool centre_only) {
    const StackScanRow* best = nullptr;
    for (const StackScanRow& r : rows) {
      // Strictly greater, so the narrower of two equal spacings wins, and rows without a score are
      // passed over.
      if (score(r) && (best == nullptr || *score(r) > *score(*best))) best = &r;
    }
    if (best == nullptr) return StackScanRow{};
    StackScanRow top = *best;
    // One coarse step either way, cut off at the ends of the scanned range. `top` starts as the
    // coarse winner, so refining cannot give a worse result.
    const double from = std::max(kStackScanFrom, best->spacing_wl - kStackScanStep);
    const double to = std::min(kStackScanTo, best->spacing_wl + kStackScanStep);
    const int steps = static_cast<int>(std::lround((to - from) / kStackScanFineStep));
    for (int k = 0; k <= steps; ++k) {
      StackScanRow r = Row(from + k * kStackScanFineStep, centre_only);
      if (score(r) && *score(r) > *score(top)) top = r;
    }
    // A centre-only search fills one gain per row, which saves solves; the winner is run again
    // here to get its whole band.
    return centre_only ? Row(top.spacing_wl, false) : top;
  }
};

}  // namespace

StackScan ScanStackSpacing(const DesignAnalysis& a, int count, StackDirection direction) {
  StackScan scan;
  if (!a.ok()) {
    scan.error = a.error;
    return scan;
  }
  Scanner s(a);
  s.stack.count = std::clamp(count, 2, kMostStackedBeams);
  s.stack.direction = direction;
  scan.count = s.stack.count;
  scan.direction = s.stack.direction;
  // Rounded, since the quotient of decimal steps may fall just under a whole number and truncation
  // would drop the last row.
  const int rows = static_cast<int>(std::lround((kStackScanTo - kStackScanFrom) / kStackScanStep));
  for (int k = 0; k <= rows; ++k) scan.rows.push_back(s.Row(kStackScanFrom + k * kStackScanStep, false));
  scan.best_centre = s.Best(
      scan.rows, [](const StackScanRow& r) { return r.gain_db[kCentrePoint - 1]; }, true);
  scan.best_band = s.Best(scan.rows, [](const StackScanRow& r) { return r.worst_db; }, false);
  // One above another the beams part in the plane of the boom and the
  // vertical, the H plane of horizontal elements; side by side, along
  // their elements, in the E plane.
  const PointFigures& centre = a.points[kCentrePoint - 1];
  const bool vertical = scan.direction == StackDirection::kVertical;
  scan.plane = vertical ? "H" : "E";
  const std::optional<float> width = vertical ? centre.BeamwidthH : centre.BeamwidthE;
  if (!centre.failed && width && std::isfinite(*width) && *width > 0 && *width < 180) {
    scan.beamwidth_deg = width;
    const double half = double{*width} / 2 * std::numbers::pi / 180;
    // A beamwidth of 60 degrees gives half = 30 degrees, a sine of 0.5 and a spacing of 1.0
    // wavelength. The limits on the width keep the sine above 0; the spacing is not held to the
    // scanned range.
    scan.rule = s.Row(1.0 / (2.0 * std::sin(half)), false);
  }
  return scan;
}

}  // namespace qyx
