// What a design file says beyond the electrical design of model.h: the
// unit its lengths are written in, and how its elements are mounted on the
// boom. Both matter to the builder (what is shown, what is cut) and neither
// to the electrical model.
#ifndef QYX_DESIGN_DESIGN_DETAILS_H_
#define QYX_DESIGN_DESIGN_DETAILS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design/coax_cables.h"
#include "design/length_units.h"
#include "model/analysis_model.h"
#include "model/surroundings.h"

namespace qyx {

// How the elements are mounted on the boom: through a metal boom and
// insulated from it, through it and in contact, or not through a metal boom
// at all. The electrical model is the free-space one in every case; only
// the lengths cut allow for the boom.
enum class BoomMounting { kInsulated, kBonded, kNone };

struct BoomMount {
  float diameter = 0;  // inches, the boom's outer diameter; 0 when not given (kNone)
  BoomMounting mounting = BoomMounting::kNone;
};

// Where the boom's ends are, as a [boom] table gives them: inches, each
// empty when not given. Its whole length, rear end to front end; the boom
// behind element 1 (the rear overhang) and beyond the last element (the
// front overhang). A design gives the length, or either overhang, or the
// length and one overhang; the cut sheet takes the rest
// (construction/cut_sheet.h).
struct BoomEnds {
  std::optional<float> length;
  std::optional<float> rear_overhang;
  std::optional<float> front_overhang;
};

// "insulated", "bonded", "none", and back.
const char* BoomMountingName(BoomMounting mounting);
std::optional<BoomMounting> BoomMountingNamed(std::string_view name);

// What brings the feed impedance to the line:
// - a hairpin (a shorted parallel-wire stub across the feed, with the
//   driven element cut short so that its capacitive reactance and the
//   hairpin form an L network);
// - a balun that steps the impedance up by its ratio (4:1 takes 12.5 ohms
//   to 50);
// - a gamma match: a rod beside one half of the driven element, which stays
//   whole, shorted to it by a strap at `rod_length` from the centre, fed
//   between the element's centre and the rod's end through a series
//   capacitor;
// - a T match: two such rods, one each side, fed between their inner ends
//   through a capacitor in each arm (a balanced feed: a 1:1 balun to coax);
// - a quarter-wave transformer: a quarter wave of coaxial cable of
//   sqrt(Zfeed Z0) ohms between the resonant feed and the line.
// The gamma and the T are sized in nec2c, where they are modelled as the
// wires they are made of; QYX's model sees them through the equivalent
// circuit nec2c gave at the band centre: the feed stepped up `step_up`
// times, in parallel with `shunt_nh` of inductance, then the capacitor.
enum class MatchKind { kHairpin, kBalun, kGamma, kTMatch, kQuarterWave };

struct MatchNetwork {
  MatchKind kind = MatchKind::kHairpin;
  float z0 = 50;             // ohms, the line the feed is matched to
  float wire_diameter = 0;   // hairpin: inches
  float spacing = 0;         // hairpin: inches, centre to centre
  float length = 0;          // hairpin: inches, from the feed to the short; quarter-wave:
                             // the cable's length, inches
  float ratio = 4;           // balun: the line sees ratio times the feed impedance
  float rod_diameter = 0;    // gamma, T: inches
  float rod_spacing = 0;     // gamma, T: inches, the rod's centre from the element's
  float rod_length = 0;      // gamma, T: inches, from the element's centre to the strap
  float capacitance_pf = 0;  // gamma: the series capacitor; T: each arm's
  float step_up = 0;         // gamma, T: nec2c's equivalent circuit (above)
  float shunt_nh = 0;
  std::string cable;         // quarter-wave: the cable's name ("RG-59"); may be empty
  float cable_z0 = 0;        // quarter-wave: ohms
  float velocity = 0;        // quarter-wave: the cable's velocity factor
};

// Whether `kind` is a match of rods beside the driven element.
inline bool IsRodMatch(MatchKind kind) {
  return kind == MatchKind::kGamma || kind == MatchKind::kTMatch;
}

// The kinds a match may be, as its refusals name them.
inline constexpr const char* kMatchKindsText =
    "\"hairpin\", \"balun\", \"gamma\", \"t-match\" or \"quarter-wave\"";

// "hairpin", "balun", "gamma", "t-match", "quarter-wave", and back.
const char* MatchKindName(MatchKind kind);
std::optional<MatchKind> MatchKindNamed(std::string_view name);

// A real ground by name: its relative permittivity and conductivity, the
// values NEC-2 modelling commonly takes for such soil at HF.
struct NamedGround {
  const char* name;
  float permittivity;
  float conductivity;  // S/m
  const char* what;    // the kind of country it stands for
};

// "very-good", "average", "poor", "sea" and "fresh-water", in that order.
std::span<const NamedGround> NamedGrounds();
// The named ground of that name; null for any other text.
const NamedGround* NamedGroundCalled(std::string_view name);
// The ground's kind as a design file and an option write it: "free",
// "perfect", a named ground's name, or "real" for one given by its numbers.
std::string GroundKindText(const Ground& ground);

// The highest a beam may stand, in inches (1000 m): a tower, not an orbit.
inline constexpr float kHighestGroundInches = 1000.0f / 0.0254f;

// "vertical" or "horizontal", and back.
const char* StackDirectionName(StackDirection direction);
std::optional<StackDirection> StackDirectionNamed(std::string_view name);
// The coaxial line from the feed (or the match's output) down to the shack:
// a cable of CoaxCables() and its length. The feed's figures stay as the
// model gives them; the line's loss and what the shack sees are taken
// after it.
struct Feedline {
  const CoaxCable* cable = nullptr;  // one of CoaxCables()
  float length = 0;                  // inches, stored as every length is
  // The unit a file gave the length in after its number ("30m"); null: the
  // design's own unit, a bare number.
  const LengthUnit* unit = nullptr;
};

// The longest line a feedline may be: a kilometre, beyond any run from a
// mast to a shack and short of a loss that no double can hold.
inline constexpr double kLongestFeedlineM = 1000;

// The unit is inches for the fixed-column file, which knows no boom and no
// match.
struct DesignDetails {
  const LengthUnit* unit = &Inches();
  std::optional<BoomMount> boom;
  BoomEnds boom_ends;  // held only with a boom
  std::optional<MatchNetwork> match;
  std::optional<Feedline> feedline;
  // Inches, the gap between the two halves of a fed element at its centre,
  // as a TOML design's [feed] gives it; empty: the cut sheet's default for
  // the band.
  std::optional<float> feed_gap;
  // The model a TOML design's [analysis] table names; empty when it names
  // none (the default, the specified model, then holds).
  std::optional<AnalysisModel> model;

  // Where a TOML design's [ground] and [stack] tables put the beam; free
  // space and one beam when they are absent (the fixed-column file knows
  // neither).
  Ground ground;
  Stack stack;

  AnalysisModel ModelOrDefault() const { return model.value_or(kDefaultAnalysisModel); }
};

}  // namespace qyx

#endif  // QYX_DESIGN_DESIGN_DETAILS_H_
