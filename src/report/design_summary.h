// The design summary printed once before the sweep: the design in inches,
// then every element's equivalent length, the spacings and the standard
// diameter normalized to the wavelength at the centre of the band.
#ifndef QYX_REPORT_DESIGN_SUMMARY_H_
#define QYX_REPORT_DESIGN_SUMMARY_H_

#include "model/band_values.h"
#include "model/model.h"
#include "records/units.h"

namespace qyx {

// Writes the summary on the printer (unit 1, counting every statement with
// CountLine) when ToPrinter, otherwise on the screen.
IoStatus PrintDesignSummary(Units& units, const YagiDesign& design,
                            const BandValues& band, float BoomFt, bool ToPrinter,
                            int& LineCount);

}  // namespace qyx

#endif  // QYX_REPORT_DESIGN_SUMMARY_H_
