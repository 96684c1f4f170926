// The cut sheet: what a builder takes to the saw and the drill. The boom's
// whole length and, for each element from the rear, where it is drilled
// (from the boom's rear end), its full length tip to tip as cut (the boom
// correction included, and shown on its own), its length from the boom's
// centre line to each tip, and each tube's diameter and exposed length from
// the boom outwards, one side; a fed element's two halves and the gap
// between them. Every length is in the design's own unit. A fed element on
// a bonded boom is cut as insulated, the correction taken once: split at
// its centre for the feed, it cannot be bonded. The electrical model is the
// free-space one: the correction is added only to what is cut.
//
// The design's tube lengths are exposed lengths: tube 1 runs from the
// boom's centre line and each further tube from the end of the one before,
// as the model takes them. The sheet keeps them so, and adds the boom
// correction to the outermost tube, half on each side; what a builder
// slides of each tube into the next larger one is his to add.
//
// The boom's ends: a [boom] table may give its `length` (rear end to front
// end) or its `rear_overhang` (behind element 1) and `front_overhang`
// (beyond the last), or the length and one overhang. With the length alone
// the boom left over is shared equally between the two ends; an overhang
// not given and not fixed by the length is kDefaultOverhangBooms boom
// diameters, or kDefaultOverhangWl wavelength at the band centre where the
// design gives no boom diameter, rounded to a whole 5 mm in a metric design
// or 1/4 in in an inch or foot one.
//
// The feed gap: the design's [feed] `gap`, or by default kDefaultGapWl
// wavelength at the band centre rounded to a whole millimetre (1/16 in in an
// inch or foot design), and no less than 10 mm (3/8 in) and no more than
// 50 mm (2 in). Each half of a fed element is (full length - gap) / 2.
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

inline constexpr double kDefaultOverhangBooms = 2;
inline constexpr double kDefaultOverhangWl = 0.01;
inline constexpr double kDefaultOverhangRoundMm = 5;
inline constexpr double kDefaultOverhangRoundIn = 0.25;
inline constexpr double kDefaultGapWl = 0.005;
inline constexpr double kDefaultGapRoundMm = 1;
inline constexpr double kDefaultGapRoundIn = 1.0 / 16;
inline constexpr double kLeastDefaultGapMm = 10;
inline constexpr double kMostDefaultGapMm = 50;
inline constexpr double kLeastDefaultGapIn = 0.375;
inline constexpr double kMostDefaultGapIn = 2;

struct CutElement {
  int number = 0;
  double position = 0;     // inches from element 1 along the boom
  double from_rear = 0;    // inches from the boom's rear end: where it is drilled
  double full_length = 0;  // inches tip to tip as cut, the correction included
  double tip = 0;          // inches from the boom's centre line to each tip, as cut
  // Inches, each tube's exposed length on one side, tube 1 first: from the
  // boom's centre line (a fed element's from the gap's edge), the outermost
  // with half the correction added.
  std::vector<double> exposed;
  // A fed element: inches, each of its two halves, from the gap to the tip;
  // empty for an element that is not fed.
  std::optional<double> half;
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
  double boom_total = 0;        // inches, the boom's rear end to its front end
  double rear_overhang = 0;     // inches, the boom behind element 1
  double front_overhang = 0;    // inches, the boom beyond the last element
  // How the ends were had: "" when the design fixes both, else what the
  // sheet says of the overhangs it chose ("twice the boom's diameter").
  std::string overhang_default;
  double gap = 0;               // inches, between a fed element's halves
  bool gap_default = false;     // the band's default, the design giving none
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

// CutSheetText's three parts, each of whole LF-ended lines: the head (the
// name and label, the boom, the feed gap, the rounding and the notes), the
// table, and the foot (what the columns mean, then the match where there
// is one); the text is the three with an empty line between each two.
std::string CutSheetHead(const CutSheet& sheet, const YagiDesign& design,
                         const DesignDetails& details, const std::string& name);
// The table one row per tube, or, more compact for a page, one row per
// element with its tubes listed along it.
enum class CutTableForm { kPerTube, kPerElement };
std::string CutSheetTable(const CutSheet& sheet, const YagiDesign& design,
                          const DesignDetails& details, CutTableForm form);
std::string CutSheetFoot(const CutSheet& sheet, const YagiDesign& design,
                         const DesignDetails& details);

// One row per tube under the header kCutSheetCsvHeader, in the design's
// unit, each number the shortest text that reads back as the same value:
// position from element 1, full_length as cut, boom_correction empty where
// it does not apply, the tube's diameter and its length as the design gives
// it, mounting the element's as cut ("insulated", "bonded" or "none"; empty
// without a [boom]); then from_rear_end (where it is drilled), centre_to_tip,
// the tube's exposed_length as cut, a fed element's half_length and gap
// (empty for the others) and the boom_length, rear end to front end.
inline constexpr const char* kCutSheetCsvHeader =
    "element,position,full_length,boom_correction,tube,diameter,length,mounting,from_rear_end,"
    "centre_to_tip,exposed_length,half_length,gap,boom_length";
std::string CutSheetTubeCsv(const CutSheet& sheet, const YagiDesign& design,
                            const DesignDetails& details);

// The match the design carries as the sheet says it, its length and
// spacing at the sheet's step: "Match at element 3's feed: hairpin of 2.0 mm wire at 20.0 mm
// centres, 45.0 mm from the feed to the short, for a 50.0 ohm line", or the
// balun and its ratio; empty for a design without a [match].
std::string CutSheetMatchLine(const CutSheet& sheet, const YagiDesign& design,
                              const DesignDetails& details);

// The line that says where the fed elements are split: "Fed at the
// centre: element 3 is cut in two halves with a gap of 10.0 mm between
// them", and where the gap is the band's default, that it is.
std::string FeedGapLine(const CutSheet& sheet, const YagiDesign& design,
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
