// What the readers of other modellers' files (NEC-2 decks, .maa files) take
// and give back.
#ifndef QYX_FORMATS_FORMAT_READ_H_
#define QYX_FORMATS_FORMAT_READ_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/surroundings.h"

namespace qyx {

// A file that gives one design frequency (a .maa file, or a deck whose FR
// card has one frequency) is swept over this share of it: 1 % below to 1 %
// above, 143.55 to 146.45 MHz around 145 MHz.
inline constexpr double kDefaultBandShare = 0.02;

// The largest whole number (a count, a tag, a segment number, a key) the
// readers take, in size: every sum the readers make of such numbers stays
// far inside a 64-bit integer.
inline constexpr double kMostWholeNumber = 1e9;
// "from -1000000000 to 1000000000", as a refusal names the limit.
std::string WholeNumberRangeText();

struct Band {
  float low = 0;   // MHz
  float high = 0;  // MHz
};

struct FormatOptions {
  std::optional<Band> band;    // in place of the file's own
  bool ignore_ground = false;  // read a ground as free space, with a warning
};

struct FormatRead {
  YagiDesign design{};
  // The ground a NEC-2 deck puts the beam over (GE and GN cards), its
  // height the elements' in the deck; free space for every other file.
  Ground ground;
  // Each one sentence, starting with the line it comes from
  // ("line 14: LD card: ...").
  std::vector<std::string> warnings;
  // Empty: read. Otherwise one sentence, starting with the line where that
  // is known: "line 12: wire 7 (tag 7) is not parallel to the elements".
  std::string error;

  bool ok() const { return error.empty(); }
};

// What the two readers share: their one channel of faults and warnings,
// each starting with its line, and the last check of what they read.
class FormatReader {
 protected:
  // The first fault stays; false, so that a reader can return it.
  bool Fail(int line, const std::string& message);
  void Warn(int line, const std::string& message);
  // The band asked for, else `own`; then the refusal of a design outside
  // the limits (a measure too small for a float).
  void FinishDesign(const FormatOptions& options, Band own);

  FormatRead read_;
};

// Empty when `mhz` (above 0) is a frequency a design can hold once it is a
// float and the model computes the band's centre from it; otherwise why
// not, with `what` as the subject: "the frequencies must be at most
// 1.8446743e19 MHz, the most whose band centre single precision holds" (or
// at least 1.4e-45 MHz, the least a float holds).
std::string FrequencyLimitText(double mhz, const std::string& what = "the frequencies");

// The band of a file with one design frequency: kDefaultBandShare around it.
Band BandAround(double mhz);

// The band from `low` to `high` MHz as it is stored, in single precision:
// empty unless 0 < low < high still holds once both are floats.
std::optional<Band> BandOf(double low, double high);

// The band of a command line's "LOW,HIGH" (MHz, plain numbers, 0 < LOW <
// HIGH); empty, with `why` set, when it is not one.
std::optional<Band> ParseBand(std::string_view text, std::string& why);

}  // namespace qyx

#endif  // QYX_FORMATS_FORMAT_READ_H_
