// A .maa file (the text layout of a widespread amateur modeller) read as a
// design, and a single-fed design written as one.
//
// The layout, line by line (lines end in CR LF, LF or CR alone, the text
// UTF-8 or UTF-16 as formats/file_text.h reads it; fields are separated
// by a comma, with blanks and tabs around it; a line that begins with `*` is a heading and
// is passed over, after the first three):
//
//   NAME                      the label (kept as \xHH codes where it is not
//   *                         UTF-8, as in older Shift_JIS files)
//   FREQ                      MHz
//   N[, SH, SV, SHW, SVW, D]  the wires, and the stacking (refused unless
//                             both counts are 1)
//   X1, Y1, Z1, X2, Y2, Z2, R, SEG      N lines, metres: R the radius (0:
//                             the wire is off; -K: the combined wire K of the
//                             $$$ table), SEG the segmentation (one or two
//                             numbers, not used here)
//   COUNT[, AUTO]             the sources, then per source:
//   PULSE, PHASE, VOLTS       PULSE wNc, wNb or wNe (wire N's centre,
//                             beginning or end; an offset after it must be 0)
//   COUNT[, ENABLED]          the loads, then per load one line (refused
//                             while they are enabled)
//   DM1, DM2, SC, EC          the segmentation
//   GROUND, HEIGHT, MATERIAL, RREF, FBH, FBV, JXREF   ground 0 is free
//                             space; 1 (perfect) or 2 (real) are refused
//                             unless the ground is to be ignored; a
//                             material above 0 (copper, aluminium, iron) is
//                             left out with a warning
//   $$$                       optional: the combined wires (tapered tubes)
//   COUNT
//   RR, TYPE, L1, R1, L2, R2, ...       metres; TYPE bit 0 = 0: L1 the whole
//                             centre section, the later ones on both sides
//                             of it, the last taking what remains; bit 0 = 1:
//                             laid out from the wire's start
//   ###                       optional: a comment to the end of the file
//
// Numbers are plain numbers; an expression, which the modeller itself
// accepts, is refused with its line and column. The band is kDefaultBandShare
// around FREQ, unless the comment holds a line "QYX band: LOW to HIGH MHz",
// as the writer puts there.
#ifndef QYX_FORMATS_MAA_FILE_H_
#define QYX_FORMATS_MAA_FILE_H_

#include <string>
#include <string_view>

#include "formats/format_read.h"

namespace qyx {

// Whether `text` is a .maa file by its content (formats/file_text.h): its
// second line is `*`, blanks around it allowed.
bool LooksMaaFile(std::string_view text);

FormatRead ReadMaaFile(std::string_view text, const FormatOptions& options);

// The .maa text of a single-fed `design` (within its limits): the boom
// along X from element 1 at x = 0, each element along Y in the plane z = 0,
// one wire per tube, every number the shortest that reads back as the same
// float. Empty, with `why` set, for a phased design: the layout has no
// phasing line.
std::string MaaText(const YagiDesign& design, std::string& why);

}  // namespace qyx

#endif  // QYX_FORMATS_MAA_FILE_H_
