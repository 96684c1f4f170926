// How the optimiser judges a candidate design: the goals as constraints in
// scaled units (each <= 0 when met), the score that ranks two designs
// (keeping the order of the elements asked for first, then meeting the
// goals, then the gain), and the candidate a search or polish hands back.
//
// The scales: one dB of F/B or F/R weighs as 0.1 of SWR, as 5 ohms of feed
// impedance and as a hundredth of a wavelength of geometry. Geometry is in
// inches, as the layout's variables are.
#ifndef QYX_OPT_CANDIDATE_SCORE_H_
#define QYX_OPT_CANDIDATE_SCORE_H_

#include <vector>

#include "opt/band_figures.h"
#include "opt/layout.h"
#include "opt/optimise.h"

namespace qyx {

// Scales of the constraints: one dB of F/B or F/R weighs as 0.1 of SWR, as
// 5 ohms of feed impedance and as a hundredth of a wavelength of geometry.
constexpr double kSwrScale = 10.0;
constexpr double kOhmScale = 0.2;
constexpr double kWavelengthShare = 0.01;
// Inches of geometry beyond the bounds that still count as within them
// (the sums of spacings in double).
constexpr double kGeometrySlack = 1e-6;
// A design meets a figure's goal within this many scaled units.
constexpr double kFeasible = 1e-6;
// What a design whose sweep fails scores.
constexpr double kFailedGain = -100.0;
constexpr double kFailedExcess = 1e3;

// How good a design is: keeping the order of the elements asked for
// first, then meeting the goals, then the gain.
struct Score {
  double excess = kFailedExcess;  // scaled sum of what the goals miss by
  double gain = kFailedGain;      // the gain goal's figure
  double order = kFailedExcess;   // inches out of the order asked for

  bool feasible() const { return excess <= kFeasible; }
  bool in_order() const { return order <= kGeometrySlack; }
};

// The order of the elements a builder asks for is never traded for the
// goals: a design out of it is worse than any design in it.
bool Better(const Score& a, const Score& b);

// The gain goal's figure of `f`: the band's minimum or mean gain.
double GainOf(const BandFigures& f, const Goals& g);

// The goals' constraints, each <= 0 when met, in scaled units.
std::vector<double> Shortfalls(const BandFigures& f, const Goals& g);

// The score of `f` for the design at `x`: every geometry excess counts in
// what the goals miss by, and the order's alone as well.
Score ScoreOf(const BandFigures& f, const Goals& g, const Layout& layout,
              const std::vector<double>& x, double wl);

// A design a search or polish found: its point, its score, its figures.
struct Candidate {
  std::vector<double> x;
  Score score;
  BandFigures figures;
};

}  // namespace qyx

#endif  // QYX_OPT_CANDIDATE_SCORE_H_
