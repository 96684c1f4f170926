// A design's sweep as a table for a person at a terminal (qyx-batch
// --table): one line per sweep point with the forward gain over isotropic
// and over a dipole, F/B, the worst rear ratio, the feed impedance at
// the driven element, the SWR on the reference impedance and the E- and H-plane
// half-power beamwidths; under it the band summary, the best and worst of
// each figure with the frequency where it occurs, and the bandwidths over
// which the SWR stays at or below 2 and 1.5.
//
// With a feedline the line is named under the heading and each row gains
// the line's matched loss, the loss its SWR adds, the impedance the shack
// end sees and the SWR there on the line's impedance; the summary then
// gives the best and worst shack SWR and total line loss, and the shack's
// SWR bandwidths. Without one the table is as it always was.
//
// Frequencies are in MHz with three decimals as the report prints them;
// a figure the model cannot give is "-". A failed point (an element current
// exactly zero) reads "failed" and takes no part in the summary.
#ifndef QYX_EXPORT_BAND_TABLE_H_
#define QYX_EXPORT_BAND_TABLE_H_

#include <optional>
#include <span>
#include <string>

#include "analysis/design_analysis.h"

namespace qyx {

// The SWR limits whose bandwidth the summary gives.
inline constexpr float kSwrLimit2 = 2.0f;
inline constexpr float kSwrLimit15 = 1.5f;

// A frequency range within the sweep, MHz, lo <= hi. An edge that lies on
// the first or last swept frequency may reach further: the sweep says
// nothing beyond it.
struct FreqSpan {
  double lo = 0;
  double hi = 0;
  bool at_low_edge = false;
  bool at_high_edge = false;

  double width() const { return hi - lo; }
  // The width over the span's centre frequency, in percent.
  double percent() const { return 200.0 * (hi - lo) / (hi + lo); }
};

// The widest range over which the SWR stays at or below `limit`: the points
// in order of frequency, a point without an SWR (failed, or no feed
// impedance) breaking the range, and each end placed where the straight
// line between the last point inside and the first point outside crosses
// the limit. Empty when no point reaches the limit.
std::optional<FreqSpan> SwrBandwidth(std::span<const PointFigures> points, float limit);

// The same for the SWR that `swr_of` gives of a point (the shack's).
std::optional<FreqSpan> SwrBandwidth(std::span<const PointFigures> points, float limit,
                                     std::optional<float> (*swr_of)(const PointFigures&));

// "0.183 MHz, 1.29 % (14.150 to 14.333 MHz)", or "none".
std::string BandwidthText(const std::optional<FreqSpan>& span);

// The table and its summary, lines ended by LF. Z0 is the reference the SWR
// was computed on (AnalysisOptions::Z0), named in the heading.
std::string BandTable(const DesignAnalysis& analysis, float Z0);

}  // namespace qyx

#endif  // QYX_EXPORT_BAND_TABLE_H_
