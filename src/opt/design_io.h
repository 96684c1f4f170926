// Design files for qyx-opt: the design read through one function, and the
// best design written whole or not at all.
#ifndef QYX_OPT_DESIGN_IO_H_
#define QYX_OPT_DESIGN_IO_H_

#include <optional>
#include <string>
#include <vector>

#include "design/design_details.h"
#include "design/design_reader.h"
#include "model/model.h"
#include "opt/optimise.h"

namespace qyx {

// Reads the design file at `path`, any kind (the fixed-column file, a TOML
// design, a NEC-2 deck or a .maa file) as `options` say; empty on success,
// otherwise the message (the path, the line and the cause). `details`, when
// given, receives the file's unit and boom mounting; `warnings` the
// reader's warnings, each starting with its line in the file.
std::string LoadDesign(const std::string& path, YagiDesign& design,
                       DesignDetails* details = nullptr, const DesignReadOptions& options = {},
                       std::vector<std::string>* warnings = nullptr);

// Writes `design` to `path`, as TOML when `path` ends in .toml and in the
// fixed-column format otherwise (which holds phased designs only): the text
// must first read back as the same design, and is then written by the output
// rules of io/output_files.h (whole, through a temporary file beside a file,
// its permissions kept, a device or pipe written in place, a symbolic link's
// target replaced). A TOML file is written in details' unit with its boom
// mounting; the fixed-column file is in inches and knows no boom. Empty on
// success; otherwise the message, and `path` is left as it was.
std::string SaveDesign(const std::string& path, const YagiDesign& design,
                       const DesignDetails& details = {});

// Why a design of the start's shape cannot be written to `path` (the
// fixed-column file holds phased designs only; a name ending in .nec or .maa
// would put a fixed-column file under another format's name); empty when it
// can. With `geometry`, also when a value the search does not move (a
// diameter, an inner or frozen tube, the band, the label) would read back
// from the fixed-column file as another: the values it moves lie on that
// file's 0.001 inch (ResultUnit), so the design it hands back is written as
// it is. The message names the first such value and the TOML name to use.
std::string CannotHold(const std::string& path, const YagiDesign& design,
                       const GeometryOptions* geometry = nullptr);

// Why a design with `match` cannot be optimised: a gamma's or T's rod and
// capacitor are sized in nec2c for the driven element as it stands, so a
// search that moves the element would leave them wrong (and could put the
// strap beyond its tip); empty for every other match.
std::string CannotOptimiseMatch(const std::optional<MatchNetwork>& match);

// The unit the search rounds the values it moves in, for a result written to
// `path`: inches for the fixed-column file, whose columns hold 0.001 inch;
// for a TOML design `unit`, the design's own.
const LengthUnit* ResultUnit(const std::string& path, const LengthUnit* unit);

// Writes `bytes` to `path` by the same rules; empty on success, otherwise
// the message, which names the path.
std::string SaveText(const std::string& path, const std::string& bytes);

// True when the two designs hold the same values in every field used.
bool SameDesign(const YagiDesign& a, const YagiDesign& b);

}  // namespace qyx

#endif  // QYX_OPT_DESIGN_IO_H_
