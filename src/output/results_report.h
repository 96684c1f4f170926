// The lines of one sweep point: frequency, forward gain and front-to-back
// ratio on the chosen channel, then on request the E-plane table on the same
// channel or, at the first, middle and last points, a block of E- and
// H-plane levels in the pattern file.
#ifndef QYX_OUTPUT_RESULTS_REPORT_H_
#define QYX_OUTPUT_RESULTS_REPORT_H_

#include "driver/model.h"
#include "output/units.h"

namespace qyx {

// Runs ComputePattern first, then writes the point's records.
IoStatus ReportPoint(const int& Numel, const float& Freq, int& LineCount,
                     const OutputChoice& choice, const int& PointNo, CommonArea& common,
                     Units& units);

}  // namespace qyx

#endif  // QYX_OUTPUT_RESULTS_REPORT_H_
