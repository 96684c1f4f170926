// Sizing a match for a design, with nec2c beside QYX's model: the hairpin
// (or balun) sized on QYX's feed impedance, or on nec2c's, and then what the
// other engine makes of the matched design at the band centre. nec2c runs
// as a process, so this is for the native programs and the Python module.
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

struct MatchAsked {
  std::string kind;             // "hairpin" or "balun"
  float z0 = 50;                // ohms, the line
  float wire = 0, spacing = 0;  // inches, the hairpin's wire and its centres
  bool size_in_nec = false;     // on nec2c's feed impedance instead of QYX's
  NecModel nec_model = kDefaultNecModel;
  NecLimits limits;
  // After nec2c's figures beside QYX's: how to ask for the sizing in nec2c
  // instead, in the caller's words ("--size-in nec"); empty: nothing.
  std::string nec_hint;
};

struct SizedMatch {
  MatchSizing sizing;  // its error not empty: no match could be sized
  std::string engine;  // where it was sized: empty for QYX's model, else ", in nec2c (... deck)"
  std::string beside;  // the other engine's lines, or why nec2c gave none
  std::optional<BesideFigures> figures;  // what `beside` shows; empty where it gave none

  bool ok() const { return sizing.ok(); }
  // The whole report, headed "IN -> OUT", lines ended by LF.
  std::string Report(const std::string& in, const std::string& out) const;
};

// "nec2c (stepped deck)".
std::string NecEngineName(NecModel model);

SizedMatch SizeMatch(const YagiDesign& design, const DesignDetails& details, const MatchAsked& asked);

}  // namespace qyx

#endif  // QYX_NEC_MATCH_SIZING_H_
