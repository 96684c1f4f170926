// Any design file, whichever of the two kinds it is: the fixed-column file
// that qyx writes and reads, or a TOML design (design/toml_design.h). The
// kind is told by the content: qyx's fixed-column file has its element count
// on line 2 behind " Numel ="; everything else is read as TOML, except that
// a file which is not TOML and not named .toml goes to the fixed-column
// reader, whose own messages then name the line that could not be read.
#ifndef QYX_DESIGN_DESIGN_READER_H_
#define QYX_DESIGN_DESIGN_READER_H_

#include <string>
#include <string_view>

#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

enum class DesignFormat { kFixedColumn, kToml };

struct DesignRead {
  YagiDesign design{};
  DesignDetails details;  // inches and no boom for a fixed-column file
  DesignFormat format = DesignFormat::kFixedColumn;
  // Empty: the design was read and lies within its limits. Otherwise one
  // line that starts with the path, e.g.
  //   "beam.toml: line 12, column 9: diameter must be a number of inches above 0"
  std::string error;

  bool ok() const { return error.empty(); }
};

// Whether `text` (a whole file) is a fixed-column design file by its content.
bool LooksFixedColumn(std::string_view text);

// Reads the design file at `path` (never writing to it).
DesignRead ReadAnyDesign(const std::string& path);

// Writes `design` to a new file at `path` as a fixed-column design file,
// through the same records qyx writes; `error` says why not, when it could
// not be. The caller sees to it that the fixed-column file can hold the
// design (FixedColumnCanHold).
bool WriteFixedColumnDesign(const YagiDesign& design, const std::string& path, std::string& error);

}  // namespace qyx

#endif  // QYX_DESIGN_DESIGN_READER_H_
