// The search on QYX's fast model: several starts of NLopt's augmented
// Lagrangian (with BOBYQA, or Sbplx for many variables), the start design
// and random neighbours of it, in parallel, each with a fixed budget of
// sweeps so that a seed repeats a run exactly whatever the threads' timing;
// then the best answer rounded to the build step's grid and searched once
// more there by a compass search. Points are in the layout's variables
// (inches); the searches work on the unit cube.
#ifndef QYX_OPT_QYX_SEARCH_H_
#define QYX_OPT_QYX_SEARCH_H_

#include <vector>

#include "model/model.h"
#include "opt/candidate_score.h"
#include "opt/optimise.h"
#include "opt/search_run.h"

namespace qyx {

struct QyxSearch {
  // Each start's answer, in the order of the starts (the start design
  // first); empty where a stop came before the start scored its first point.
  std::vector<Candidate> found;
  // The best of them on the build step's grid, after the grid search.
  Candidate best;
};

// The search from `start` (whose figures are `start_figures`) on `goals`,
// with up to `threads` threads: SearchFrom from each of SearchStarts, side
// by side, then SearchOnGrid.
QyxSearch SearchOnQyx(SearchRun& run, const YagiDesign& start, const BandFigures& start_figures,
                      const Goals& goals, const SearchOptions& options, int threads);

// Its parts, for a caller that runs the starts elsewhere (the page, each in a
// worker of its own): the starts, the start design first; one start's search,
// whose answer depends on nothing but its start; and the best of their
// answers `found` (in the order of the starts) on the build step's grid.
std::vector<std::vector<double>> SearchStarts(const Layout& layout, const YagiDesign& start,
                                              const SearchOptions& options);
Candidate SearchFrom(SearchRun& run, const std::vector<double>& x0, const Goals& goals,
                     const SearchOptions& options);
QyxSearch SearchOnGrid(SearchRun& run, std::vector<Candidate> found, const YagiDesign& start,
                       const BandFigures& start_figures, const Goals& goals, int threads);

}  // namespace qyx

#endif  // QYX_OPT_QYX_SEARCH_H_
