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

#include <string>

#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

struct MatchSizing {
  std::string error;  // not empty: the match cannot be sized (R above Z0, no solution)
  YagiDesign design{};  // with the driven element cut for the match
  DesignDetails details;  // the start's, with the match
  int driven = 0;
  double centre_mhz = 0;
  Complex feed_before{}, feed_after{};  // at the band centre, ohms
  double needed_reactance = 0;   // the feed's, ohms
  double hairpin_reactance = 0;  // ohms, at the band centre
  double inductance_nh = 0;
  double old_length = 0, new_length = 0;  // inches, the driven element's outer tube

  bool ok() const { return error.empty(); }
};

// A hairpin of `wire_diameter` at `spacing` (inches) onto a line of `z0`.
MatchSizing SizeHairpin(const YagiDesign& design, const DesignDetails& details, float z0,
                        float wire_diameter, float spacing);

// A balun of `ratio` (the line sees ratio times the feed) onto `z0`.
MatchSizing AddBalun(const YagiDesign& design, const DesignDetails& details, float z0, float ratio);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_HAIRPIN_SIZING_H_
