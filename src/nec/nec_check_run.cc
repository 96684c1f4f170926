// The check against nec2c run as a process on the deck; kept apart from
// the comparison itself (nec_check.cc), which builds where no process can
// be started.
#include "nec/nec_check.h"

#include <cstdlib>

#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx {

NecCheck CheckAgainstNec(const DesignAnalysis& analysis, NecModel model, const NecLimits& limits) {
  const MatchNetwork* match = analysis.details.match ? &*analysis.details.match : nullptr;
  return CompareWithNec(analysis, model,
                        RunNec2c(NecDeck(analysis.design, model, NecPattern::kGrid, 1, match,
                                         analysis.ground, analysis.stack),
                                 limits));
}

namespace {

// Every ninth sweep point: the band's ends and its middle, the one wanted,
// in the deck the sweep writes; the two ends cost little.
constexpr int kCentreStride = (kSweepPoints - 1) / 2;

}  // namespace

double NecCentreMhz(const YagiDesign& design) {
  return double{design.FreqLow} + double{NecDeckStep(design, kCentreStride)};
}

NecCentreFeed NecFeedAtCentre(const YagiDesign& design, NecModel model, const MatchNetwork* match,
                              const NecLimits& limits) {
  const char* path = std::getenv("PATH");
  const NecRun run = RunNec2c(NecDeck(design, model, NecPattern::kCuts, kCentreStride, match),
                              path == nullptr ? "" : path, NecDeckPoints(kCentreStride), limits);
  NecCentreFeed feed;
  if (!run.ok()) {
    feed.error = run.message;
    return feed;
  }
  feed.mhz = NecCentreMhz(design);
  feed.z = run.points[1].Zin;
  if (match && match->kind == MatchKind::kBalun) {
    feed.z = Complex{feed.z.re * match->ratio, feed.z.im * match->ratio};
  }
  return feed;
}

}  // namespace qyx
