// The design file: one YagiDesign as fixed-column text records, CR LF line
// ends, one record per answer of the keyboard dialogue. The reader ignores
// the labels: it skips a fixed number of columns on each line and reads the
// value behind them, and it learns from Numel and each MaxSeg how many lines
// follow.
//
//   3 element test                                      label, 50 columns
//    Numel =  3                                         value in columns 10-11
//    FreqLow =  14.000                                  columns 12-18
//    FreqHigh =  14.350                                 columns 13-19
//    Transmission Zo =  50.0                            columns 20-24
//    Element( 1) MaxSeg( 1) = 2                         segment count in column 27
//     1.250                                             SegDia, columns 2-7
//     48.000                                            SegLen, columns 2-8
//    ElSpace( 1) =  96.000                              columns 16-22, not after the last element
#ifndef QYX_DESIGN_DESIGN_FILE_H_
#define QYX_DESIGN_DESIGN_FILE_H_

#include <string>

#include "model/design_limits.h"
#include "model/model.h"
#include "records/units.h"

namespace qyx {

// Each record as it is written and as it is read back.
inline constexpr const char* kLabelRecord = "(A50)";
inline constexpr const char* kNumelRecord = "(1X,'Numel = ',I2)";
inline constexpr const char* kNumelField = "(9X,I2)";
inline constexpr const char* kFreqLowRecord = "(1X,'FreqLow = ',F7.3)";
inline constexpr const char* kFreqLowField = "(11X,F7.3)";
inline constexpr const char* kFreqHighRecord = "(1X,'FreqHigh = ',F7.3)";
inline constexpr const char* kFreqHighField = "(12X,F7.3)";
inline constexpr const char* kTransZoRecord = "(1X,'Transmission Zo = ',F5.1)";
inline constexpr const char* kTransZoField = "(19X,F5.1)";
// The element line is two records: the first is left open, the second
// continues the same line from column 13.
inline constexpr const char* kElementRecord = "(1X,'Element(',I2,')'\\)";
inline constexpr const char* kMaxSegRecord = "(1X,'MaxSeg(',I2,') = ',I1)";
inline constexpr const char* kMaxSegField = "(26X,I1)";
inline constexpr const char* kSegDiaRecord = "(1X,F6.3)";
inline constexpr const char* kSegLenRecord = "(1X,F7.3)";
inline constexpr const char* kElSpaceRecord = "(1X,'ElSpace(',I2,') = ',F7.3)";
inline constexpr const char* kElSpaceField = "(15X,F7.3)";

// The records of a design file, in the order they stand in it.
enum class DesignRecord {
  kLabel,
  kNumel,
  kFreqLow,
  kFreqHigh,
  kTransZo,
  kElement,  // the open first half of an element's line
  kMaxSeg,
  kSegDia,
  kSegLen,
  kElSpace,  // not after the last element
};

// Writes one record of `design` to the open design-file unit: `element`
// names the element of kElement to kElSpace, `segment` the segment of
// kSegDia and kSegLen. The keyboard dialogue writes each record as soon as
// its answer is accepted.
IoStatus WriteDesignRecord(Units& units, const YagiDesign& design, DesignRecord record,
                           int element = 0, int segment = 0);

// Writes the whole design to the open design-file unit, record by record in
// the order of DesignRecord: the same bytes as the keyboard dialogue's file.
IoStatus WriteDesign(Units& units, const YagiDesign& design);

// A design file whose values lie outside what the program can analyse.
struct DesignRefusal {
  int line = 0;       // 0: the design was accepted
  std::string field;  // e.g. "Numel", "MaxSeg( 4)", "SegDia( 2,3)"
  std::string allowed;  // e.g. "3 to 35", "above 0", "at most 999.999"

  bool refused() const { return line != 0; }
};

// The field and the allowed values of `design`, held in memory, whose values
// lie outside the limits, named as ReadDesign names them (the element count
// by the limits of its feed, a single-fed design's driven element
// "DrivenEl"); `line` stays 0, since no file is read.
DesignRefusal RefusalOf(const LimitViolation& violation, const YagiDesign& design);

// Reads a design from the open design-file unit. Each value is checked as
// soon as it is read, so that a count outside the limits never decides how
// many lines are read; on the first value outside them the reading stops
// with `refusal` set. The file may hold only what the keyboard dialogue
// takes: counts within their limits, reals that their own field shows
// without asterisks ("1.E30" fits the seven columns of FreqLow but is no
// frequency F7.3 can show), frequencies, diameters and lengths above 0 as
// their field shows them.
IoStatus ReadDesign(Units& units, YagiDesign& design, DesignRefusal& refusal);

}  // namespace qyx

#endif  // QYX_DESIGN_DESIGN_FILE_H_
