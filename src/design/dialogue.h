// The console dialogue: the sign-on, the design typed at the keyboard (and
// saved to a new design file answer by answer) or loaded from a design file,
// the three output questions, the pattern file and the printer opened as
// chosen, and the design summary.
#ifndef QYX_DESIGN_DIALOGUE_H_
#define QYX_DESIGN_DIALOGUE_H_

#include "driver/model.h"
#include "output/units.h"

namespace qyx {

enum class EntryOutcome {
  kReady,    // the design and the output choices are fixed; the summary is out
  kRefused,  // a loaded design lies outside the limits; nothing was computed
};

IoStatus EnterDesign(Units& units, YagiDesign& design, int& LineCount,
                     OutputChoice& choice, float& FreqStep, EntryOutcome& outcome);

}  // namespace qyx

#endif  // QYX_DESIGN_DIALOGUE_H_
