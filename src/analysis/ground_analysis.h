// A design analysed over its ground and as its stack: every sweep point's
// figures there, its patterns, and the options that put a design somewhere
// else than its file says.
#ifndef QYX_ANALYSIS_GROUND_ANALYSIS_H_
#define QYX_ANALYSIS_GROUND_ANALYSIS_H_

#include <optional>
#include <string>
#include <vector>

#include "analysis/design_analysis.h"
#include "design/design_details.h"
#include "model/model.h"
#include "model/surroundings.h"

namespace qyx {

// Why `request` could never apply to any design (a ground or a length that
// does not read); empty when it may.
std::string SurroundingsRequestFault(const SurroundingsRequest& request);

// The ground and stack of a design of `details` under `request`; false with
// `error` set where they do not make a ground or a stack (a ground with no
// height, a stack with no spacing).
bool SurroundingsOf(const DesignDetails& details, const SurroundingsRequest& request,
                    Ground& ground, Stack& stack, std::string& error);

// Fills a.over_ground for a.ground and a.stack (one of them not the
// default), adds the warnings the model's limits call for, and for a stack
// puts the stack's gain in GainDb and GainDbd. Points that failed in free
// space, or fail there, have none.
void SweepSurroundings(DesignAnalysis& a);

// The gain in dBi of the design at `Freq` in its place: in the plane of the
// boom at elevations 0, step, ..., 180 degrees (past 90 the rear, over the
// top), or around the horizon at elevation `elevation_deg` at azimuths 0,
// step, ..., 360 (0 forward). Empty where the point fails.
std::vector<double> ElevationPattern(const YagiDesign& design, float Freq, const Ground& ground,
                                     const Stack& stack, double step_deg);
std::vector<double> AzimuthPattern(const YagiDesign& design, float Freq, const Ground& ground,
                                   const Stack& stack, double elevation_deg, double step_deg);

// A line for a person: "over average ground (permittivity 13, conductivity
// 0.005 S/m) at 12 m", "a vertical stack of 2 at 2.1 m", in the unit given.
std::string SurroundingsText(const Ground& ground, const Stack& stack, const LengthUnit& unit);

}  // namespace qyx

#endif  // QYX_ANALYSIS_GROUND_ANALYSIS_H_
