// Design files for qyx-opt: the design read through one function, and the
// best design written whole or not at all.
#ifndef QYX_OPT_DESIGN_IO_H_
#define QYX_OPT_DESIGN_IO_H_

#include <string>

#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

// Reads the design file at `path`, either kind (the fixed-column file or a
// TOML design); empty on success, otherwise the message (the path, the line
// and the cause).
// `details`, when given, receives the file's unit and boom mounting.
std::string LoadDesign(const std::string& path, YagiDesign& design,
                       DesignDetails* details = nullptr);

// Writes `design` to `path`, as TOML when `path` ends in .toml and in the
// fixed-column format otherwise (which holds phased designs only): first to a new
// temporary file beside it, which is read back and must give the same
// design, then renamed over `path`. A TOML file is written in details' unit
// with its boom mounting; the fixed-column file is in inches and knows no
// boom. Empty on success; otherwise the message, and `path` is left as it
// was.
std::string SaveDesign(const std::string& path, const YagiDesign& design,
                       const DesignDetails& details = {});

// Why a design of the start's shape cannot be written to `path` (the
// fixed-column file holds phased designs only); empty when it can.
std::string CannotHold(const std::string& path, const YagiDesign& design);

// Writes `bytes` to `path` through a temporary file beside it renamed into
// place; empty on success, otherwise the message.
std::string SaveText(const std::string& path, const std::string& bytes);

// True when the two designs hold the same values in every field used.
bool SameDesign(const YagiDesign& a, const YagiDesign& b);

}  // namespace qyx

#endif  // QYX_OPT_DESIGN_IO_H_
