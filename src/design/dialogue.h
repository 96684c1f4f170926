// The console dialogue: the sign-on, the design typed at the keyboard (and
// saved to a new design file answer by answer) or loaded from a design file,
// the three output questions, and the pattern file and the printer opened as
// chosen. The driver prints the design summary after it.
#ifndef QYX_DESIGN_DIALOGUE_H_
#define QYX_DESIGN_DIALOGUE_H_

#include "model/band_values.h"
#include "model/model.h"
#include "records/units.h"

namespace qyx {

enum class EntryOutcome {
  kReady,    // the design, its band values and the output choices are fixed
  kRefused,  // a loaded design lies outside the limits; nothing was computed
};

IoStatus EnterDesign(Units& units, YagiDesign& design, OutputChoice& choice,
                     BandValues& band, EntryOutcome& outcome);

}  // namespace qyx

#endif  // QYX_DESIGN_DIALOGUE_H_
