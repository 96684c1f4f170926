// Design files for qyx-opt: the design read through one function, and the
// best design written whole or not at all.
#ifndef QYX_OPT_DESIGN_IO_H_
#define QYX_OPT_DESIGN_IO_H_

#include <string>
#include <vector>

#include "design/design_details.h"
#include "design/design_reader.h"
#include "model/model.h"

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
// fixed-column file holds phased designs only); empty when it can.
std::string CannotHold(const std::string& path, const YagiDesign& design);

// Writes `bytes` to `path` by the same rules; empty on success, otherwise
// the message, which names the path.
std::string SaveText(const std::string& path, const std::string& bytes);

// True when the two designs hold the same values in every field used.
bool SameDesign(const YagiDesign& a, const YagiDesign& b);

}  // namespace qyx

#endif  // QYX_OPT_DESIGN_IO_H_
