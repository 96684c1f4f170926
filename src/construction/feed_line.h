// The coaxial line from the feed to the shack, as a lossy line of real
// characteristic impedance Z0 and propagation constant gamma = alpha + j beta:
// alpha from the cable's matched attenuation (Np/m = dB/m / (20 log10 e)),
// beta = 2 pi f / (VF c).
//
// At the antenna end the load ZL (the feed, or the match's output) reflects
// G = (ZL - Z0) / (ZL + Z0). Along the line the reflection turns and shrinks
// as exp(-2 gamma l), so the shack sees Gin = G exp(-2 gamma l),
// Zin = Z0 (1 + Gin) / (1 - Gin), and an SWR of (1 + |Gin|) / (1 - |Gin|) on
// the line's Z0.
//
// The matched loss ML = A l is the loss into the line's own Z0. With the
// reflection the total loss is the ARRL Antenna Book's (chapter
// "Transmission Lines", the loss of a line with standing waves)
//
//   TL = 10 log10[(a^2 - |G|^2) / (a (1 - |G|^2))],   a = 10^(ML / 10),
//
// which is the ratio of the power into the line to the power into the load
// on the same line; the added loss from the SWR is TL - ML, here computed as
// 10 log10[(1 - |G|^2 / a^2) / (1 - |G|^2)] so that no power of a long lossy
// line overflows. Figures are worked in double and stored as floats.
#ifndef QYX_CONSTRUCTION_FEED_LINE_H_
#define QYX_CONSTRUCTION_FEED_LINE_H_

#include <optional>
#include <string>

#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

// A line as its loss is worked: what a cable of the table gives at one
// frequency, or any line a test describes.
struct LossyLine {
  double z0 = 50;              // ohms
  double velocity_factor = 1;
  double loss_db_per_m = 0;    // matched
  double length_m = 0;
};

struct LineFigures {
  float matched_loss_db = 0;
  // The loss the SWR adds, and the total: empty where the load takes no
  // power (|G| of 1: a load without resistance).
  std::optional<float> added_loss_db;
  std::optional<float> total_loss_db;
  std::optional<float> load_swr;  // at the antenna end, on the line's Z0
  std::optional<Complex> Zshack;  // ohms, what the shack end sees
  std::optional<float> shack_swr; // on the line's Z0
};

// Speed of light, metres per microsecond (a wavelength in m is c / MHz).
inline constexpr double kLightMPerUs = 299.792458;

// The line's figures at `mhz` into the load `ZL` (ohms).
LineFigures ThroughTheLine(const Complex& ZL, const LossyLine& line, double mhz);

// The lossy line of `feedline` at `mhz`: its cable's Z0 and velocity
// factor, the matched attenuation by the cable's fit.
LossyLine LineOf(const Feedline& feedline, double mhz);

// The feedline's length in metres.
double LengthM(const Feedline& feedline);

// The unit a feedline's length is shown in: the one its file gave it in,
// else metres for a design in metric units and feet for one in inches or
// feet (coax is sold by the metre or the foot, not the millimetre).
const LengthUnit& FeedlineUnit(const Feedline& feedline, const LengthUnit& design_unit);

// "30 m of RG-213": the feedline for a legend.
std::string FeedlineName(const Feedline& feedline, const LengthUnit& design_unit);

// "30 m of RG-213 (50 ohms, velocity factor 0.66)": the feedline for a
// heading.
std::string FeedlineText(const Feedline& feedline, const LengthUnit& design_unit);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_FEED_LINE_H_
