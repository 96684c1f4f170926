// Sizing a match for a design, with nec2c beside QYX's model: the hairpin
// (or balun) sized on nec2c's feed impedance wherever nec2c is installed
// (QYX's model holds every element's self-resistance at 73 ohms, so its
// feed resistance hardly follows the driven element's length, and a match
// sized on it is off), with QYX's own sizing and QYX's view of the matched
// design beside; or sized on QYX's model, where nec2c is not installed or
// that is asked, with nec2c's view beside. nec2c runs as a process, so this
// is for the native programs and the Python module.
#ifndef QYX_NEC_MATCH_SIZING_H_
#define QYX_NEC_MATCH_SIZING_H_

#include <optional>
#include <string>

#include "construction/hairpin_sizing.h"
#include "construction/match_text.h"
#include "design/design_details.h"
#include "model/model.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx {

// Where the match is sized: in nec2c where it is installed (kAuto), on
// QYX's model, or in nec2c whether or not it can run (a refusal then).
enum class SizeIn { kAuto, kQyx, kNec };

struct MatchAsked {
  std::string kind;             // "hairpin", "balun", "gamma", "t-match" or "quarter-wave"
  float z0 = 50;                // ohms, the line
  float wire = 0, spacing = 0;  // inches, the hairpin's wire and its centres
  // Inches, a gamma's or T's rod and its centre from the element's; 0: the
  // defaults (RodDefaults).
  float rod_diameter = 0, rod_spacing = 0;
  std::string cable;            // quarter-wave: the cable's name; empty: the nearest
  SizeIn size_in = SizeIn::kAuto;
  NecModel nec_model = kDefaultNecModel;
  NecLimits limits;
  // How to ask for the sizing on QYX's model instead, in the caller's words
  // ("--size-in qyx"); empty: not said.
  std::string qyx_hint;
};

struct SizedMatch {
  MatchSizing sizing;  // its error not empty: no match could be sized
  bool in_nec = false;  // sized in nec2c (else on QYX's model)
  std::string engine;  // where it was sized: empty for QYX's model, else ", in nec2c (... deck)"
  std::string sized_note;  // one line: which engine sized it, and why
  // Sized in nec2c: QYX's own sizing of the same match, beside; its error
  // says why there is none.
  std::optional<MatchSizing> qyx_sizing;
  std::string beside;  // the other engine's lines, or why nec2c gave none
  std::optional<BesideFigures> figures;  // what `beside` shows; empty where it gave none

  bool ok() const { return sizing.ok(); }
  // The whole report, headed "IN -> OUT", lines ended by LF.
  std::string Report(const std::string& in, const std::string& out) const;
};

// Whether nec2c is on the process's PATH.
bool NecInstalled();

// A gamma's or T's rod where none is given: half the driven element's centre
// tube across, its centre 0.007 wavelength from the element's at the band
// centre (6 in at 14 MHz, as builders space them), and no closer than four
// of the element's diameters (so that nec2c's wires between them are not
// shorter than its thin-wire limit). Inches.
struct RodSize {
  float diameter = 0, spacing = 0;
};
RodSize RodDefaults(const YagiDesign& design);

// A gamma or T match sized in nec2c by search: the rod's length from the
// element's centre to the strap so that the section's resistance at the
// band centre is the line's, then the series capacitance that cancels its
// reactance; the driven element as it stands. Its equivalent circuit for
// QYX's model from the same runs and nec2c's unmatched feed.
MatchSizing SizeRodMatch(const YagiDesign& design, const DesignDetails& details,
                         const MatchAsked& asked);

// "nec2c (stepped deck)".
std::string NecEngineName(NecModel model);

SizedMatch SizeMatch(const YagiDesign& design, const DesignDetails& details, const MatchAsked& asked);

}  // namespace qyx

#endif  // QYX_NEC_MATCH_SIZING_H_
