// The cut sheet: what a builder takes to the saw. For each element from the
// rear, its position on the boom, its full length tip to tip as cut (the
// boom correction included, and shown on its own), and each tube's
// diameter and length from the boom outwards, one side; then the boom's
// length. Every length is in the design's own unit. A fed element on a
// bonded boom is cut as insulated, the correction taken once: split at its
// centre for the feed, it cannot be bonded. The electrical model
// is the free-space one: the correction is added only to what is cut.
#ifndef QYX_CONSTRUCTION_CUT_SHEET_H_
#define QYX_CONSTRUCTION_CUT_SHEET_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "construction/cut_step.h"
#include "design/design_details.h"
#include "model/model.h"

namespace qyx {

struct CutElement {
  int number = 0;
  double position = 0;     // inches from element 1 along the boom
  double full_length = 0;  // inches tip to tip as cut, the correction included
  // Inches, the whole correction added to this element; empty when none
  // applies (the elements do not pass through a metal boom).
  std::optional<double> correction;
  // How it is mounted as cut: the design's mounting, but insulated for a
  // fed element on a bonded boom (split at its centre for the feed, it
  // cannot touch the boom). Empty without a [boom].
  std::optional<BoomMounting> mounting;
  // Mounted otherwise than the design says (the fed element above).
  bool mounted_apart = false;
};

struct CutSheet {
  std::string error;  // not empty: no sheet can be made (a boom too thick for the correction)
  std::vector<CutElement> elements;
  double boom_length = 0;       // inches, element 1 to the last
  double centre_mhz = 0;        // where the correction is taken
  double boom_wavelengths = 0;  // b, the boom's diameter over the wavelength there
  double correction_once = 0;   // inches, C
  int corrections = 0;          // how many times C is added: 0, 1 or 2
  std::vector<std::string> notes;
  CutStep step;  // what the text and the picture round lengths to cut to

  bool ok() const { return error.empty(); }
};

// `cut_step` as ParseCutStep reads it, a bare number in the design's unit;
// empty: the unit's DefaultCutStep. A step that is none is the sheet's error.
CutSheet MakeCutSheet(const YagiDesign& design, const DesignDetails& details,
                      std::string_view cut_step = {});

// The sheet for a person, lines ended by LF; `name` is the design file's.
// Lengths to cut at the sheet's step, and a line saying so under the
// heading.
std::string CutSheetText(const CutSheet& sheet, const YagiDesign& design,
                         const DesignDetails& details, const std::string& name);

// One row per tube under the header
// "element,position,full_length,boom_correction,tube,diameter,length,mounting",
// in the design's unit, each number the shortest text that reads back as the
// same value; boom_correction empty where it does not apply; mounting the
// element's as cut ("insulated", "bonded" or "none"; empty without a
// [boom]).
std::string CutSheetTubeCsv(const CutSheet& sheet, const YagiDesign& design,
                            const DesignDetails& details);

// The match the design carries as the sheet says it, its length and
// spacing at the sheet's step: "Match at element 3's feed: hairpin of 2.0 mm wire at 20.0 mm
// centres, 45.0 mm from the feed to the short, for a 50.0 ohm line", or the
// balun and its ratio; empty for a design without a [match].
std::string CutSheetMatchLine(const CutSheet& sheet, const YagiDesign& design,
                              const DesignDetails& details);

// The line that says the rounding: "Lengths to cut rounded to the nearest
// 0.5 mm; diameters and the boom correction as worked", or that they are
// not rounded beyond the unit's decimals.
std::string CutStepLine(const CutSheet& sheet, const DesignDetails& details);

// The CSV section that follows the per-tube rows for matched designs, after
// one empty line: the header kCutSheetMatchCsvHeader and one row per matched
// design, `design` its place among the designs given (1 for one design).
inline constexpr const char* kCutSheetMatchCsvHeader =
    "design,match,fed_element,z0,wire_diameter,spacing,length,ratio";
// The row, LF ended, lengths in the design's unit to a float's precision;
// the hairpin's columns empty for a balun and the ratio empty for a hairpin;
// a gamma's or T's rod in wire_diameter, spacing (its centre from the
// element's) and length (from the element's centre to the strap); a
// quarter-wave's cable's length in length (the capacitor and the cable
// are the text's and the picture's: the columns have no place for them);
// empty for a design without a [match].
std::string CutSheetMatchCsvRow(int design, const YagiDesign& d, const DesignDetails& details);

// A whole sheet's CSV for one design: its tube rows, and where it is matched
// the empty line, the match header and its row (design 1). The match keeps
// out of the tube rows so that a reader of them reads what it always did.
std::string CutSheetCsv(const CutSheet& sheet, const YagiDesign& design,
                        const DesignDetails& details);

}  // namespace qyx

#endif  // QYX_CONSTRUCTION_CUT_SHEET_H_
