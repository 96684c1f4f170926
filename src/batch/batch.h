// qyx-batch: many design files analysed by the same core as the interactive
// program, in parallel over the machine's cores, each design's output
// written in the order the designs were given.
//
// Output on standard output: the interactive screen's lines (from the
// summary's label line to the last sweep line, an empty line between
// designs), or CSV, or one JSON document; on request an SVG plot file per
// design, an NEC-2 deck per design, or (--check-nec) the program's figures
// beside nec2c's for the same sweep. A design that cannot be read gives its error on standard error
// and the others still run; the exit status then says that one failed.
#ifndef QYX_BATCH_BATCH_H_
#define QYX_BATCH_BATCH_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "batch/design_convert.h"
#include "design/design_reader.h"
#include "model/analysis_model.h"
#include "nec/nec_deck.h"
#include "plot/svg_plot.h"

namespace qyx {

// Exit statuses of qyx-batch.
inline constexpr int kBatchOk = 0;
// A design could not be read or analysed, or an output (a file, standard
// output) could not be written.
inline constexpr int kBatchDesignFailed = 1;
inline constexpr int kBatchBadUsage = 2;

// kTable: the sweep as a table for a person with the band summary
// (batch/band_table.h).
enum class BatchOutput { kReport, kCsv, kJson, kTable };

struct BatchOptions {
  std::vector<std::string> designs;  // paths, in the order of the output
  BatchOutput output = BatchOutput::kReport;
  bool patterns = false;  // JSON: the levels of every angle step
  std::string svg;        // empty: no plot; "-": standard output
  std::string nec;        // empty: no NEC-2 deck written; "-": standard output
  std::string s1p;        // empty: no Touchstone file of the feed's reflection
  PolarScale scale = PolarScale::kLinear;  // the radius of the polar plots
  bool overlay = false;   // every design in the one plot `svg`
  NecModel nec_model = kDefaultNecModel;  // the real tubes, as built
  bool check_nec = false;  // the program beside nec2c instead of the sweep
  std::optional<double> nec_timeout;  // seconds; empty: sized from the deck
  float Z0 = 50.0f;       // ohms, the reference of the SWR
  // --z0 was given: every design's SWR is on Z0. Otherwise a design with a
  // [match] is read on its match's line, and the others on Z0.
  bool z0_given = false;
  // --model: the model every design is swept in; empty: each design's own
  // ([analysis] in a TOML design), else the specified model.
  std::optional<AnalysisModel> model;
  // --feedline and --feedline-length: the line to the shack of every
  // design, in place of its own [feedline].
  std::optional<Feedline> feedline;
  int jobs = 1;           // designs analysed at once
  std::string convert;    // not empty: convert the one design to this file instead
  DesignReadOptions read;  // --band and --ignore-ground
  // --ground, --height, --stack, --stack-spacing, --stack-direction.
  SurroundingsRequest surroundings;
  std::string match_kind;   // not empty: size a match ("hairpin" or "balun") instead
  std::string match_out;    // the matched design's new TOML file
  std::string hairpin_wire = "3mm", hairpin_spacing = "25mm";
  std::string rod_diameter, rod_spacing;  // a gamma's or T's rod; empty: the defaults
  std::string cable;                      // a quarter-wave's cable; empty: the nearest
  // Where the match is sized: "nec", "qyx", or empty for nec2c where it is
  // installed and QYX's model where it is not.
  std::string match_size_in;
  bool cut_sheet = false;  // each design's cut sheet instead (as CSV with kCsv)
  // Each design's stack gain against the spacing instead (as CSV with kCsv),
  // a stack of surroundings.stack_count beams (2 when not given).
  bool stack_scan = false;
  std::string cut_step;    // what the cut sheet rounds to (ParseCutStep); empty: the unit's default
  std::string pdf;         // with cut_sheet: each sheet as a printable page too; "-": standard output
  std::string version;    // for the JSON head
};

// The file of each design for an output named `file` (--svg, --nec): `file`
// itself for a single design; for several, the design file's stem joined to
// file's stem, "plots.svg" and "a/5el.yag" giving "plots-5el.svg". Empty
// when two designs would share a file.
std::vector<std::string> PerDesignFileNames(const std::string& file,
                                            const std::vector<std::string>& designs);

// At most this many designs per worker are finished or in hand ahead of
// the one being written, so that a slow reader of standard output holds
// back the work instead of letting results pile up in memory.
inline constexpr std::size_t kDesignsAheadPerWorker = 2;

// Runs the batch; returns kBatchOk, kBatchDesignFailed, or kBatchBadUsage
// (nothing is analysed or written then) when an output would be a design
// file or another output, or a "-" output would share standard output.
// SIGINT and SIGTERM end it by that signal once nec2c runs are ended and
// their directories removed. With `overlay` every design that could be read
// is drawn in the one picture `svg` after the last design's output. With
// `convert` it converts the one design instead (ConvertDesign). `out` is
// checked after its last write (StreamFailure): what did not all reach its
// file is said on `err` with the reason, and the status is then at least
// kBatchDesignFailed.
int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qyx

#endif  // QYX_BATCH_BATCH_H_
