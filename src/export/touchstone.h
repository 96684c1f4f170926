// The feed's reflection coefficient across the band as a Touchstone 1-port
// file (version 1, the ".s1p" that network tools read): comment lines
// beginning "!", the option line "# MHz S RI R <Z0>", then one line per
// frequency, "<MHz> <Re S11> <Im S11>", in increasing frequency.
//
// S11 = (Zfeed - Z0) / (Zfeed + Z0), Zfeed the impedance the source sees at
// the driven element (element 3 of a phased pair, FeedImpedance) and Z0 the
// reference of the SWR. A point with
// no feed impedance (failed, or no phasing line) has no line; a comment
// names it. Numbers at full float precision in the C locale.
#ifndef QYX_EXPORT_TOUCHSTONE_H_
#define QYX_EXPORT_TOUCHSTONE_H_

#include <optional>
#include <string>

#include "analysis/design_analysis.h"

namespace qyx {

// The element whose feed impedance the outputs give: element 3 of the
// phased pair, or a single-fed design's driven element.
inline int FeedElementOf(const YagiDesign& d) {
  return d.Feed.kind == FeedKind::kSingle ? d.Feed.DrivenEl : 3;
}

// The reflection coefficient of `Z` on a real reference `Z0` (> 0); not
// defined where Z + Z0 is zero or either is not finite.
std::optional<Complex> ReflectionCoefficient(const Complex& Z, float Z0);

// The file's text, lines ended by LF; empty when no point has a feed
// impedance (there is nothing a network tool could read).
std::string TouchstoneOnePort(const DesignAnalysis& analysis, float Z0);

}  // namespace qyx

#endif  // QYX_EXPORT_TOUCHSTONE_H_
