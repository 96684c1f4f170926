// One NEC-2 deck run as one nec2c process per frequency, all at once.
//
// nec2c solves each frequency of its FR card on its own, one after
// another: a deck of 7 or 19 frequencies keeps one core busy for the whole
// run. Run as one process per frequency, each deck asking for its one
// frequency as nec2c reaches it in the whole deck (the band's low end plus
// the step once per point, in double), the same figures come back in a
// seventh or a nineteenth of the time where cores are free: the NEC polish,
// whose steps follow one another, then keeps the machine busy.
#ifndef QYX_OPT_NEC_BY_POINT_H_
#define QYX_OPT_NEC_BY_POINT_H_

#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "nec/nec_runner.h"

namespace qyx {

// The one-frequency decks of `deck`, in the order of its frequencies: the
// same cards with its FR card (a linear sweep) asking for one frequency.
// Empty when the deck has no such FR card.
std::vector<std::string> OnePointDecks(const std::string& deck);

// nec2c processes at most `processes` at once, whoever asks.
class NecByPoint {
 public:
  explicit NecByPoint(int processes);

  // nec2c's points of `deck` (`points` frequencies), each frequency its own
  // process (one process for the deck when only one may run at a time):
  // the points one run of the deck gives. A failed process fails the run,
  // with its message.
  NecRun Run(const std::string& deck, std::string_view path_value, int points,
             const NecLimits& limits);

 private:
  std::counting_semaphore<4096> slots_;
  bool split_;
};

}  // namespace qyx

#endif  // QYX_OPT_NEC_BY_POINT_H_
