// The NEC polish: the search's answer checked and polished on nec2c's own
// figures of the stepped-tube deck, so that the design handed back is one
// whose figures hold in NEC-2 as well. Polishes from the search's answer,
// the start and (with room) the best in NEC of the other starts' answers
// run side by side on every third sweep point; each answer is checked on
// all 19, that check decides, and what the budget leaves polishes the best
// further. Points are in the layout's variables (inches), on the build
// step's grid; a budget counts nec2c runs of a whole deck.
#ifndef QYX_OPT_NEC_POLISH_H_
#define QYX_OPT_NEC_POLISH_H_

#include <vector>

#include "opt/candidate_score.h"
#include "opt/optimise.h"
#include "opt/search_run.h"

namespace qyx {

// The polishes from `answer` (the search's, on the grid), the start `x0`
// and the other starts' answers `found`, on up to `threads` nec2c runs at
// once and `polish_runs` runs in all, on `result.nec_goals`. Returns the
// point of the answer kept; what was polished, where the kept answer
// started, its figures on all 19 points, or why its check failed, go into
// `result`.
std::vector<double> PolishInNec(SearchRun& run, int threads, const std::vector<double>& answer,
                                const std::vector<double>& x0,
                                const std::vector<Candidate>& found, int polish_runs,
                                OptimiseResult& result);

}  // namespace qyx

#endif  // QYX_OPT_NEC_POLISH_H_
