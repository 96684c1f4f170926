// The lines of one sweep point: frequency, forward gain and front-to-back
// ratio on the chosen channel, then on request the E-plane table on the same
// channel or, at the first, middle and last points, a block of E- and
// H-plane levels in the pattern file.
#ifndef QYX_REPORT_RESULTS_REPORT_H_
#define QYX_REPORT_RESULTS_REPORT_H_

#include "model/model.h"
#include "records/units.h"

namespace qyx {

// Writes the records of a point that RunSweepPoint has completed.
IoStatus ReportPoint(float Freq, int& LineCount, const OutputChoice& choice, int PointNo,
                     const CommonArea& common, Units& units);

}  // namespace qyx

#endif  // QYX_REPORT_RESULTS_REPORT_H_
