// Sizing a match for a design: the hairpin (beta) match, which cuts the
// driven element short until its reactance at the band centre is the one
// the L network needs, X = -sqrt(R (Z0 - R)) for the feed resistance R
// there, and then gives the hairpin of the reactance that completes it, as
// a shorted stub of the given wire and spacing; or a balun of a ratio.
//
// The driven element is the single-fed design's, or element 3 (the fed one
// of a phased pair); only its outer tube changes, every other value stays.
#ifndef QYX_CONSTRUCTION_HAIRPIN_SIZING_H_
#define QYX_CONSTRUCTION_HAIRPIN_SIZING_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "design/design_details.h"
#include "model/analysis_model.h"
#include "model/model.h"

namespace qyx {

struct MatchSizing {
  std::string error;  // not empty: the match cannot be sized (R above Z0, no solution)
  // What the refusal lies with: "kind", "z0" (a feed resistance the line's
  // cannot match), "spacing" (no wider than the wire); empty: the design.
  std::string fault;
  YagiDesign design{};  // with the driven element cut for the match
  DesignDetails details;  // the start's, with the match
  int driven = 0;
  double centre_mhz = 0;
  Complex feed_before{}, feed_after{};  // at the band centre, ohms
  double needed_reactance = 0;   // the feed's, ohms
  double hairpin_reactance = 0;  // ohms, at the band centre
  double inductance_nh = 0;
  double old_length = 0, new_length = 0;  // inches, the driven element's outer tube
  double ideal_cable_z0 = 0;  // quarter-wave: sqrt(R Z0), ohms, before the nearest cable
  // Gamma, T: the line the sizing engine sees through the match at the
  // band centre, from its own run with the capacitor in place.
  std::optional<Complex> line_at_centre;

  bool ok() const { return error.empty(); }
};

// The feed impedance of `design` at its band centre in QYX's model (the
// specified one, or `model`); empty where it has none.
std::optional<Complex> FeedAtCentre(const YagiDesign& design,
                                    AnalysisModel model = kDefaultAnalysisModel);

// Another engine's feed impedance to size the match on, in place of QYX's
// own model: `at` gives the feed of a design (empty where it has none, with
// the reason in `why`), at `mhz`, the band centre as that engine runs it.
struct FeedProbe {
  double mhz = 0;
  std::function<std::optional<Complex>(const YagiDesign& design, std::string& why)> at;
};

// A hairpin of `wire_diameter` at `spacing` (inches) onto a line of `z0`,
// on QYX's feed impedance (in the model `details` names) or on `probe`'s.
MatchSizing SizeHairpin(const YagiDesign& design, const DesignDetails& details, float z0,
                        float wire_diameter, float spacing, const FeedProbe* probe = nullptr);

// A balun of `ratio` (the line sees ratio times the feed) onto `z0`, on
// QYX's feed impedance or on `probe`'s.
MatchSizing AddBalun(const YagiDesign& design, const DesignDetails& details, float z0, float ratio,
                     const FeedProbe* probe = nullptr);

// A quarter-wave transformer onto `z0`: the driven element's outer tube cut
// to resonance at the band centre, then a quarter wave of the cable named
// `cable` (coax_cables.h), or where none is named of the cable nearest
// sqrt(R z0), on QYX's feed impedance or on `probe`'s.
MatchSizing SizeQuarterWave(const YagiDesign& design, const DesignDetails& details, float z0,
                            std::string_view cable = {}, const FeedProbe* probe = nullptr);

// The match asked for by its kind's name: "hairpin" (SizeHairpin),
// "balun" (AddBalun, 4:1) or "quarter-wave" (SizeQuarterWave); any other
// kind is refused, a gamma or T match with the reason: they are sized in
// nec2c alone (nec/match_sizing.h).
MatchSizing SizeMatchOfKind(std::string_view kind, const YagiDesign& design,
                            const DesignDetails& details, float z0, float wire_diameter,
                            float spacing, const FeedProbe* probe = nullptr,
                            std::string_view cable = {});

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_HAIRPIN_SIZING_H_
