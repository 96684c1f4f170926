// qyx-batch --convert: one design file into another kind, told by the
// target's name: OUT.toml gets a TOML design, OUT.yag the fixed-column file
// qyx reads, OUT.maa a .maa file (formats/maa_file.h). The design is read by
// ReadAnyDesign, whichever kind it is (a NEC-2 deck and a .maa file too); a
// single-fed design, or one whose values do not fit the columns, cannot be
// stored in the fixed-column file and is refused, and a phased one cannot
// be stored in a .maa file.
//
// No design is ever overwritten: the target must not exist yet. The text is
// written to a temporary file beside it and then linked into place, which
// fails rather than replace a file that appeared meanwhile; the input is
// only read.
#ifndef QYX_BATCH_DESIGN_CONVERT_H_
#define QYX_BATCH_DESIGN_CONVERT_H_

#include <iosfwd>
#include <optional>
#include <string>

#include "design/design_reader.h"
#include "model/analysis_model.h"
#include "nec/match_sizing.h"
#include "nec/nec_deck.h"

namespace qyx {

// Returns kBatchOk, kBatchDesignFailed (the design could not be read,
// converted or written) or kBatchBadUsage (OUT's name gives no kind).
// Messages, the reader's and the design's warnings go to `err`.
int ConvertDesign(const std::string& in, const std::string& out, std::ostream& err,
                  const DesignReadOptions& read = {});

// qyx-batch --match KIND OUT: the design `in` with a match sized for it,
// written to the new TOML file `out` (in the design's unit), and what was
// sized printed to `report`. KIND "hairpin": the driven element cut for the
// L network and the hairpin of `wire` at `spacing` (lengths as typed, bare
// numbers in the design's unit); "balun": a 4:1 balun. Onto a line of `z0`.
struct MatchRequest {
  std::string kind;
  float z0 = 50.0f;
  std::string wire = "3mm";
  std::string spacing = "25mm";
  // A gamma's or T's rod, lengths as typed; empty: RodDefaults.
  std::string rod_diameter, rod_spacing;
  std::string cable;  // quarter-wave: the cable's name; empty: the nearest
  DesignReadOptions read;  // --band and --ignore-ground
  // Where it is sized: in nec2c where it is installed unless asked; the
  // other engine's figures through the match are shown beside.
  SizeIn size_in = SizeIn::kAuto;
  NecModel nec_model = kDefaultNecModel;
  std::optional<double> nec_timeout;  // seconds; empty: as long as the deck needs
  // --model: QYX's model to size in, saved with the matched design; empty:
  // the one the design names, else the specified model.
  std::optional<AnalysisModel> model;
};
int MatchDesign(const std::string& in, const std::string& out, const MatchRequest& request,
                std::ostream& report, std::ostream& err);

}  // namespace qyx

#endif  // QYX_BATCH_DESIGN_CONVERT_H_
