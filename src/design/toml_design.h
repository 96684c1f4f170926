// A design as a TOML file that a person writes and edits: a label, the band,
// the units of the metal, the feed, and the elements from the rear, each with
// its tubes from the boom outwards and its place on the boom.
//
//   label = "3-element 20 m beam"      # at most 50 characters
//   units = "in"                       # in, mm, cm, m or ft; inches if left out
//
//   [band]                             # MHz
//   low = 14.0
//   high = 14.35
//
//   [feed]
//   kind = "phased"                    # elements 2 and 3 joined by the crossed line
//   zo = 50.0                          # ohms, the line's impedance
//   # kind = "single" and element = 2 instead: one element driven, no line
//
//   [boom]                             # optional: how the elements sit on a metal boom
//   diameter = 1.0                     # the boom's outer diameter
//   mounting = "insulated"             # through it, insulated; "bonded": through it and
//                                      # in contact; "none": not through a metal boom
//
//   [[element]]                        # element 1, the rear
//   spacing = 120                      # to the next element
//   tubes = [ { diameter = 1.25, length = 48 },   # one side of the boom,
//             { diameter = 0.875, length = 84 } ] # from the boom outwards
//
// Each element gives either `spacing` (to the next element; the last one has
// none) or `position` (along the boom from any fixed point); one design uses
// one of the two for all its elements. Numbers are converted to inches and
// then stored in single precision, as every design is.
//
// The reader refuses, naming the line and column: TOML that does not parse,
// an unknown key, a value of the wrong type, a count outside the limits
// (3 to 35 elements phased, 1 to 35 single-fed, 1 to 7 tubes), a measure
// that is not finite and above zero, two elements at one place, and, for a
// phased design, a value the fixed-column design file could not hold.
#ifndef QYX_DESIGN_TOML_DESIGN_H_
#define QYX_DESIGN_TOML_DESIGN_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

// Where in a design file a fault lies, and what was expected there.
struct DesignFault {
  int line = 0;  // 1-based; 0 when the fault has no place in the file
  int column = 0;
  std::string message;  // e.g. "diameter must be a number of inches above 0"
};

// The numbers of a design as its file gives them, in the file's units,
// before they are converted and rounded: what the designer typed, for an
// editor that shows the design again as written.
struct TomlGiven {
  double low = 0;   // MHz
  double high = 0;  // MHz
  double zo = 0;    // ohms; phased only
  bool positions = false;     // every element gives its position, not its spacing
  std::vector<double> place;  // per element: its position, or its spacing (none for the last)
  std::vector<std::vector<double>> diameter;  // per element, per tube
  std::vector<std::vector<double>> length;
};

struct TomlRead {
  YagiDesign design{};
  DesignDetails details;
  std::optional<DesignFault> fault;  // set: the design was refused
  bool not_toml = false;             // the fault is that the text is not TOML at all
  // Of a fault: the element (1-based) and the tube of it (1-based) being
  // read when it was found, 0 where none was.
  int fault_element = 0;
  int fault_tube = 0;
  TomlGiven given;  // of a design read

  bool ok() const { return !fault.has_value(); }
};

// A [match] that no real beam has: the key it lies with ("z0", "wire",
// "spacing", "length" or "ratio") and why.
struct MatchFault {
  std::string field;
  std::string message;  // e.g. "z0 must be from 1 to 1000 ohms, a real line's impedance"
};

// The bounds of a real match, between them every match a builder could
// make and none so absurd that its figures fill the line: z0 from
// kLeastMatchZ0 to kMostMatchZ0 ohms; a hairpin's wire above 0 and at most
// kThickestHairpinWireMm, its spacing more than the wire's diameter and at
// most kWidestHairpinSpacingWires wire diameters (a stub of 912 ohms), its
// length above 0 and at most kLongestHairpinM; a balun's ratio from
// 1 / kMostBalunRatio to kMostBalunRatio. Every number must be finite. The
// TOML reader refuses a [match] by it and so does every other way a match
// comes in (a pickled design). Empty when within; lengths in the message
// in `unit`.
inline constexpr double kLeastMatchZ0 = 1;
inline constexpr double kMostMatchZ0 = 1000;
inline constexpr double kThickestHairpinWireMm = 100;
inline constexpr double kWidestHairpinSpacingWires = 1000;
inline constexpr double kLongestHairpinM = 30;
inline constexpr double kMostBalunRatio = 64;
// A gamma's or T's rod as a hairpin's wire, its spacing as the hairpin's
// (in rod diameters), its length as the hairpin's; a capacitor above 0 and
// at most kMostMatchPicofarads; the equivalent circuit's step-up above 0
// and at most kMostStepUp, its inductance not 0 and at most
// kMostShuntNanohenries either way. A quarter-wave cable of kLeastMatchZ0 to
// kMostMatchZ0 ohms, a velocity factor above 0 and at most 1, and at most
// ten times a hairpin's length.
inline constexpr double kMostMatchPicofarads = 1e6;
inline constexpr double kMostStepUp = 1000;
inline constexpr double kMostShuntNanohenries = 1e9;
std::optional<MatchFault> MatchNetworkFault(const MatchNetwork& match, const LengthUnit& unit);

// Why a feedline is none a builder could run, worded in `unit` (the
// design's) unless it carries its own: a cable not of the table, a length
// not above 0 or beyond kLongestFeedlineM. Empty when it is sound; the TOML
// reader refuses a [feedline] by it and so does every other way in.
std::optional<std::string> FeedlineFault(const Feedline& line, const LengthUnit& unit);

// The unit whose name ends `text` ("30m", "100 ft"), the longest that does
// ("mm" before "m"); null when none does.
const LengthUnit* UnitAtEnd(std::string_view text);

// Why a gamma's or T's `match` cannot stand on `design`: a phased design
// (its fed element joins the phasing line at a gap; field "kind"), a strap
// beyond the driven element's one side ("rod_length"), a rod no further
// from the element than their two radii ("rod_spacing"); empty for any
// other match, or where it can. Lengths in the message in `unit`.
std::optional<MatchFault> RodMatchFault(const YagiDesign& design, const MatchNetwork& match,
                                        const LengthUnit& unit);

// Reads a design from the text of a TOML file; `path` names it in the
// parser's own messages only.
TomlRead ReadTomlDesign(std::string_view text, const std::string& path);

// A value of a boom mounting that none can have: its key in the [boom]
// table ("diameter") and the reader's message for it; the key is empty when
// the table is sound.
struct DetailFault {
  std::string key;
  std::string message;

  bool ok() const { return key.empty(); }
};

// The TOML design reader's check of a boom mounting, its lengths in inches
// and worded in `unit`. Every boom a design holds passes it, read from a
// file or made otherwise (a pickle); a match passes MatchNetworkFault.
DetailFault CheckBoom(const BoomMount& boom, const LengthUnit& unit);

// The same for the boom's ends: a length above 0, overhangs of 0 or more,
// and not all three (the length is the overhangs and the elements' span).
DetailFault CheckBoomEnds(const BoomEnds& ends, const LengthUnit& unit);

// The same for the gap between a fed element's halves ("gap" in [feed]),
// inches: a length above 0.
DetailFault CheckFeedGap(float gap, const LengthUnit& unit);

// The TOML text of `design` (which lies within its limits), its lengths in
// details' unit (inches unless asked otherwise) and with its [boom] table
// when it has one, every number the shortest text that reads back as the
// same float. Empty, with `why` set, when the text would not read back as
// the same design (a label whose bytes are not UTF-8, say).
std::string TomlDesignText(const YagiDesign& design, std::string& why,
                           const DesignDetails& details = {});

// Whether the fixed-column design file can hold `design`: phased, and every
// value within its columns. `why` says what stands in the way.
bool FixedColumnCanHold(const YagiDesign& design, std::string& why);

}  // namespace qyx

#endif  // QYX_DESIGN_TOML_DESIGN_H_
