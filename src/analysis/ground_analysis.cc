/*
 * Places a design over a ground or in a stack and works out its figures there. A request is first
 * checked by itself in SurroundingsRequestFault, then laid over the design's own values in
 * SurroundingsOf, which yields the Ground and Stack the other functions take. SweepSurroundings
 * adds to an analysis whose free-space sweep is already done, while the two pattern functions
 * solve a single frequency from scratch. Each solve goes through SolveGroundArray with a
 * SweepState as working storage, and a solve that fails leaves its result empty. Heights and
 * spacings are held in inches throughout.
 */
#include "analysis/ground_analysis.h"

#include <cmath>
#include <memory>

#include "array/feed_impedance.h"
#include "array/ground_point.h"
#include "array/sweep_point.h"
#include "construction/feed_match.h"
#include "design/length_units.h"
#include "io/float_text.h"

namespace qyx {
namespace {

// How far a real ground's figures may be trusted, and F/B over any ground.
std::string LowOverRealGround(double wavelengths, float Freq) {
  // The 0.35 is written out in this text, while SweepSurroundings decides by kRealGroundLowest, so
  // the two have to be changed together.
  return "the beam stands " + TrimmedFixedText(wavelengths, 2) +
         " wavelength over real ground at " + TrimmedFixedText(Freq, 3) +
         " MHz: below 0.35 wavelength the model's figures over real ground depart from NEC-2's "
         "(check in nec2c, --check-nec)";
}

constexpr const char* kFbOverGround =
    "F/B over ground is the model's weakest figure (it may stand 4 dB from NEC-2's): check it in "
    "nec2c (--check-nec)";

// The ground kind named, or false.
bool GroundNamed(std::string_view name, Ground& g) {
  // Sets the kind and what belongs to it but leaves the height alone. An unknown name returns
  // false with g untouched.
  if (name == "free") {
    g.kind = GroundKind::kFree;
    g.name.clear();
    return true;
  }
  if (name == "perfect") {
    g.kind = GroundKind::kPerfect;
    g.name.clear();
    return true;
  }
  if (const NamedGround* named = NamedGroundCalled(name)) {
    g.kind = GroundKind::kReal;
    g.name = named->name;
    g.permittivity = named->permittivity;
    g.conductivity = named->conductivity;
    return true;
  }
  return false;
}

// Built from the same table GroundNamed searches, so a ground added there shows up in the error
// messages too.
std::string GroundNames() {
  std::string names = "free, perfect";
  for (const NamedGround& g : NamedGrounds()) names += ", " + std::string(g.name);
  return names;
}

// `bare` is the unit of a number written without one. The sign is tested again after narrowing to
// float, because 1e-50 is above 0 as a double but 0 as a float.
std::optional<float> PositiveLength(const std::string& text, const LengthUnit& bare) {
  const std::optional<double> inches = ParseLength(text, bare);
  if (!inches || !(*inches > 0)) return std::nullopt;
  const float stored = static_cast<float>(*inches);
  if (!(stored > 0) || !std::isfinite(stored)) return std::nullopt;
  return stored;
}

}  // namespace

// No design is known yet, so inches stand in for the bare unit where only readability and sign
// matter. An empty string means no fault was found.
std::string SurroundingsRequestFault(const SurroundingsRequest& r) {
  Ground g;
  if (r.ground && !GroundNamed(*r.ground, g)) {
    return "'" + *r.ground + "' is not a ground: give one of " + GroundNames();
  }
  if (r.height && !PositiveLength(*r.height, Inches())) {
    return "'" + *r.height +
           "' is not a height: give a length above 0 with its unit (\"12m\", "
           "\"40ft\"; a bare number in the design's unit)";
  }
  // A height with its own unit is the same length whatever the design's
  // unit; a bare one is checked against each design's (SurroundingsOf).
  if (r.height &&
      PositiveLength(*r.height, Inches()) == PositiveLength(*r.height, *LengthUnitNamed("mm")) &&
      *PositiveLength(*r.height, Inches()) > kHighestGroundInches) {
    return "'" + *r.height + "' is too high: at most 1000 m";
  }
  if (r.stack_count && (*r.stack_count < 1 || *r.stack_count > kMostStackedBeams)) {
    return "a stack is 1 to " + std::to_string(kMostStackedBeams) + " beams";
  }
  if (r.stack_spacing && !PositiveLength(*r.stack_spacing, Inches())) {
    return "'" + *r.stack_spacing +
           "' is not a stack spacing: give a length above 0 with its "
           "unit (\"2.1m\"; a bare number in the design's unit)";
  }
  return "";
}

// Later steps depend on earlier ones: the ground is settled before the height is judged, so a
// free-space design can be given both in one request. On false, `ground` and `stack` may already
// be partly changed and should not be used.
bool SurroundingsOf(const DesignDetails& details, const SurroundingsRequest& r, Ground& ground,
                    Stack& stack, std::string& error) {
  ground = details.ground;
  stack = details.stack;
  const LengthUnit& unit = *details.unit;
  // The design's own height carries over to the requested ground, so naming a ground is enough for
  // a design that has one. The result of GroundNamed is not looked at: an unknown name keeps the
  // design's ground, and SurroundingsRequestFault is what reports it.
  if (r.ground) {
    const float height = ground.height;
    GroundNamed(*r.ground, ground);
    ground.height = height;
  }
  if (r.height) {
    const std::optional<float> h = PositiveLength(*r.height, unit);
    if (!h || *h > kHighestGroundInches) {
      error = "'" + *r.height + "' is not a height of at most 1000 m";
      return false;
    }
    ground.height = *h;
    // A height asked for in free space is an error, whereas one left over from the design's own
    // ground is quietly set to 0 below.
    if (ground.IsFree()) {
      error = "a height needs a ground: give --ground (" + GroundNames() + ")";
      return false;
    }
  }
  if (ground.IsFree()) {
    ground.height = 0;
  } else if (!(ground.height > 0)) {
    error = "a beam over ground needs its height: give --height";
    return false;
  }
  if (r.stack_count) stack.count = *r.stack_count;
  if (r.stack_direction) stack.direction = *r.stack_direction;
  if (r.stack_spacing) {
    const std::optional<float> s = PositiveLength(*r.stack_spacing, unit);
    if (!s) {
      error = "'" + *r.stack_spacing + "' is not a stack spacing";
      return false;
    }
    stack.spacing = *s;
  }
  // The spacing is demanded only once count, direction and spacing are all merged, so the count
  // may come from the request and the spacing from the design, or the other way round.
  if (stack.count > 1 && !(stack.spacing > 0)) {
    error = "a stack needs the spacing of its beams: give --stack-spacing";
    return false;
  }
  return true;
}

// Expects the points' Freq and failed flags, Z0, details, ground and stack to be filled in.
// Warnings are appended, so a second call on the same analysis would repeat them.
void SweepSurroundings(DesignAnalysis& a) {
  if (!a.InSurroundings()) return;
  auto sweep = std::make_unique<SweepState>();
  const bool stacked = !a.stack.IsSingle();
  double lowest = 1e30;
  float lowest_at = 0;
  for (int p = 0; p < kSweepPoints; ++p) {
    PointFigures& point = a.points[p];
    // Cleared first, so that a point skipped by either `continue` below ends up with no figures
    // instead of old ones.
    a.over_ground[p].reset();
    if (point.failed) continue;
    GroundArray array;
    if (!SolveGroundArray(a.design, point.Freq, a.ground, a.stack, *sweep, array)) continue;
    const GroundFigures f = ComputeGroundFigures(array);
    GroundPointFigures g;
    g.peak_gain_dbi = static_cast<float>(f.peak_gain_dbi);
    g.takeoff_deg = static_cast<float>(f.takeoff_deg);
    // A side where the lobe does not fall 3 dB comes back as not finite and leaves the width
    // empty. Limits of 8 and 32 degrees give 24.
    if (std::isfinite(f.lower_3db_deg) && std::isfinite(f.upper_3db_deg)) {
      g.elevation_bw_deg = static_cast<float>(f.upper_3db_deg - f.lower_3db_deg);
    }
    g.fb_db = static_cast<float>(f.fb_db);
    g.fr_db = static_cast<float>(f.fr_db);
    for (const std::complex<double>& z : array.feed) {
      g.feed.push_back({static_cast<float>(z.real()), static_cast<float>(z.imag())});
    }
    // The order matters: the lowest beam's feed impedance, then the match's transformation at this
    // frequency, then the SWR of what results.
    g.line = g.feed.front();
    if (a.details.match) g.line = AtTheLine(*g.line, *a.details.match, point.Freq);
    g.swr = StandingWaveRatio(*g.line, a.Z0);
    if (stacked) {
      GroundArray one;
      if (SolveGroundArray(a.design, point.Freq, a.ground, Stack{}, *sweep, one)) {
        // Each peak is taken at its own take-off angle, so this compares best lobe with best lobe:
        // 14.2 dBi against 11.5 dBi is 2.7 dB.
        g.stack_gain_db =
            static_cast<float>(f.peak_gain_dbi - ComputeGroundFigures(one).peak_gain_dbi);
      }
      // The stack's own forward gain in free space stands in the gain columns.
      GroundArray free_stack;
      if (SolveGroundArray(a.design, point.Freq, Ground{}, a.stack, *sweep, free_stack)) {
        // Solved with a default Ground, so these columns hold no ground reflection gain. The
        // point's other free-space figures stay those of one beam.
        point.GainDb = static_cast<float>(GroundGainDbi(free_stack, 0.0, 0.0));
        point.GainDbd = static_cast<float>(double{point.GainDb} - kDipoleGainDbi);
      }
    }
    a.over_ground[p] = std::move(g);
    if (a.ground.kind == GroundKind::kReal) {
      // Both lengths are in inches. The height is fixed, so the smallest ratio belongs to the
      // lowest frequency solved, and that pair goes into the warning.
      const double wavelengths = a.ground.height / (double{kInchesPerWavelength} / point.Freq);
      if (wavelengths < lowest) {
        lowest = wavelengths;
        lowest_at = point.Freq;
      }
    }
  }
  if (a.ground.kind == GroundKind::kReal && lowest < kRealGroundLowest) {
    a.warnings.push_back(LowOverRealGround(lowest, lowest_at));
  }
  if (!a.ground.IsFree()) a.warnings.push_back(kFbOverGround);
}

std::vector<double> ElevationPattern(const YagiDesign& design, float Freq, const Ground& ground,
                                     const Stack& stack, double step_deg) {
  auto sweep = std::make_unique<SweepState>();
  GroundArray array;
  std::vector<double> gains;
  if (!SolveGroundArray(design, Freq, ground, stack, *sweep, array)) return gains;
  // Angles are multiplied out from k so rounding does not build up, and the 1e-9 keeps the end
  // point when the product lands just above 180. The step must be above 0 for the loop to end.
  for (int k = 0; k * step_deg <= 180.0 + 1e-9; ++k) {
    const double psi = k * step_deg;
    // Beyond the zenith the direction is given as an elevation on the rear side: 120 becomes
    // elevation 60 at azimuth 180.
    gains.push_back(psi <= 90.0 ? GroundGainDbi(array, psi, 0.0)
                                : GroundGainDbi(array, 180.0 - psi, 180.0));
  }
  return gains;
}

std::vector<double> AzimuthPattern(const YagiDesign& design, float Freq, const Ground& ground,
                                   const Stack& stack, double elevation_deg, double step_deg) {
  auto sweep = std::make_unique<SweepState>();
  GroundArray array;
  std::vector<double> gains;
  if (!SolveGroundArray(design, Freq, ground, stack, *sweep, array)) return gains;
  // Both 0 and 360 are included, so a 1 degree step returns 361 values and the curve closes on
  // itself.
  for (int k = 0; k * step_deg <= 360.0 + 1e-9; ++k) {
    gains.push_back(GroundGainDbi(array, elevation_deg, k * step_deg));
  }
  return gains;
}

std::string SurroundingsText(const Ground& g, const Stack& st, const LengthUnit& unit) {
  std::string text;
  switch (g.kind) {
    case GroundKind::kFree:
      text = "in free space";
      break;
    case GroundKind::kPerfect:
      text = "over perfect ground";
      break;
    case GroundKind::kReal:
      // A real ground set by its constants alone has no name and is called "real".
      text = "over " + (g.name.empty() ? std::string("real") : g.name) + " ground (permittivity " +
             ShortestFloatText(g.permittivity) + ", conductivity " +
             ShortestFloatText(g.conductivity) + " S/m)";
      break;
  }
  if (!g.IsFree()) text += " at " + ShownLength(g.height, unit);
  if (!st.IsSingle()) {
    text += ", a " + std::string(StackDirectionName(st.direction)) + " stack of " +
            std::to_string(st.count) + " beams " + ShownLength(st.spacing, unit) + " apart";
  }
  return text;
}

}  // namespace qyx
