// The check against nec2c run as a process on the deck; kept apart from
// the comparison itself (nec_check.cc), which builds where no process can
// be started.
#include "nec/nec_check.h"

#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx {

NecCheck CheckAgainstNec(const DesignAnalysis& analysis, NecModel model, const NecLimits& limits) {
  const MatchNetwork* match = analysis.details.match ? &*analysis.details.match : nullptr;
  return CompareWithNec(analysis, model,
                        RunNec2c(NecDeck(analysis.design, model, NecPattern::kGrid, 1, match), limits));
}

}  // namespace qyx
