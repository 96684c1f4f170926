// Any design file, whichever kind it is: the fixed-column file that qyx
// writes and reads, a TOML design (design/toml_design.h), a NEC-2 deck
// (formats/nec_reader.h) or a .maa file (formats/maa_file.h). The kind is
// told by the content: qyx's fixed-column file has its element count on line
// 2 behind " Numel ="; a NEC-2 deck starts with a CM, CE or GW card (in
// either case); a .maa file's second line is "*" (the two read through
// formats/file_text.h: a byte-order mark passed over, UTF-16 read, CR line
// ends taken); everything else is read as TOML, except that a file which is
// not TOML and not named .toml goes to the fixed-column reader, whose own
// messages then name the line that could not be read, followed by the
// formats it was tried as.
#ifndef QYX_DESIGN_DESIGN_READER_H_
#define QYX_DESIGN_DESIGN_READER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design_details.h"
#include "formats/format_read.h"
#include "model/model.h"

namespace qyx {

enum class DesignFormat { kFixedColumn, kToml, kNec, kMaa };

// How a design is read: a band in place of the file's own (any kind of
// file), and whether a NEC-2 deck's or .maa file's ground is read as free
// space (with a warning) rather than refused.
struct DesignReadOptions {
  std::optional<Band> band;
  bool ignore_ground = false;
};

struct DesignRead {
  YagiDesign design{};
  DesignDetails details;  // inches and no boom for a fixed-column file
  DesignFormat format = DesignFormat::kFixedColumn;
  // Empty: the design was read and lies within its limits. Otherwise one
  // line that starts with the path, e.g.
  //   "beam.toml: line 12, column 9: diameter must be a number of inches above 0"
  std::string error;
  // What the file holds that QYX models differently (a NEC-2 deck's wire
  // conductivity, say), each one line that starts with its line in the
  // file: "line 14: LD card: ...".
  std::vector<std::string> warnings;

  bool ok() const { return error.empty(); }
};

// The largest design file read: the largest real design (35 elements of 7
// tubes, with comments) is a few kilobytes, so a larger file is a mistake
// (a pattern file, /dev/zero) and is refused before it is held in memory.
inline constexpr long kMaxDesignBytes = 1024 * 1024;
// "1 MiB", as the refusal says it.
std::string DesignSizeLimitText();

// Puts `band` in place of `design`'s own band, as --band does for a file:
// empty where the design then still lies within its limits, otherwise why
// not ("the band's frequencies must be above 0 MHz", or "in the band asked
// for, ..." where two elements would stand at one place).
std::string ApplyBandTo(YagiDesign& design, const Band& band);

// Whether `text` (a whole file) is a fixed-column design file by its content.
bool LooksFixedColumn(std::string_view text);

// Reads the design file at `path` (never writing to it). A directory, and a
// file larger than kMaxDesignBytes, are refused with a message naming the
// path.
DesignRead ReadAnyDesign(const std::string& path, const DesignReadOptions& options = {});

// Writes `design` to a new file at `path` as a fixed-column design file,
// through the same records qyx writes; `error` says why not, when it could
// not be. The caller sees to it that the fixed-column file can hold the
// design (FixedColumnCanHold).
bool WriteFixedColumnDesign(const YagiDesign& design, const std::string& path, std::string& error);

// The bytes of `design` as a fixed-column design file, as
// WriteFixedColumnDesign writes it (through a private temporary directory),
// which read back without a refusal; empty, with `why` set, when the file
// cannot hold the design or would not read back (a measure above 0 that its
// column shows as .000). `read_back`, when given, gets the design as read
// back from those bytes.
std::string FixedColumnDesignBytes(const YagiDesign& design, std::string& why,
                                   YagiDesign* read_back = nullptr);

}  // namespace qyx

#endif  // QYX_DESIGN_DESIGN_READER_H_
