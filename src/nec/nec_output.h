// nec2c's output read back: per frequency, the input impedance of the first
// source and the total gain in the plane of the elements and the boom,
// forward (+X, theta 90, phi 0) and rear (-X, theta 90, phi 180).
//
// Gains are nec2c's total power gain in dBi; with no losses in the deck it
// is the directivity, the quantity the program's GainDb estimates.
#ifndef QYX_NEC_NEC_OUTPUT_H_
#define QYX_NEC_NEC_OUTPUT_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace qyx {

// One frequency of nec2c's output.
struct NecPoint {
  float Freq = 0;     // MHz, as nec2c prints it (five significant digits)
  float GainDb = 0;   // dBi toward +X, the program's forward direction
  float RearDb = 0;   // dBi toward -X
  float FbDb = 0;     // GainDb - RearDb
  // dBi, the strongest direction of the rear half (more than 90 degrees off
  // +X) in the E-plane cut (theta 90) and the H-plane cut (phi 180), among
  // the directions the deck asked for; GainDb - RearMaxDb is the worst rear
  // ratio.
  float RearMaxDb = 0;
  Complex Zin{};      // ohms, the antenna input impedance at the source
};

enum class NecFault {
  kNone,
  kNotInstalled,  // no nec2c on PATH
  kNoWorkspace,   // the temporary directory or its files could not be made
  kCannotRun,     // nec2c was found but could not be started
  kFailed,        // nec2c ended with an error
  kBadOutput,     // its output is not what the deck asks for
  kTimedOut,      // nec2c ran past its time and was ended
  kInterrupted,   // qyx-batch was told to stop, and ended nec2c
};

struct NecRun {
  NecFault fault = NecFault::kNone;
  std::string message;  // empty when ok; one line otherwise
  std::vector<NecPoint> points;

  bool ok() const { return fault == NecFault::kNone; }
};

// A run that ended in `fault`, with its one-line message.
NecRun NecFailure(NecFault fault, std::string message);

// The points of nec2c's output text, in the order it computed them: per
// frequency the input impedance of the first source and the total gain at
// theta 90, phi 0 and 180. A frequency that lacks one of them, or a figure
// that is not a finite number, is kBadOutput.
NecRun ParseNecOutput(std::string_view text);
// The same read line by line from `in`: the output of a large deck runs to
// megabytes, and only a few numbers of each frequency are kept.
// The longest line read from nec2c's files: its own are under 140 bytes,
// so a longer one is not nec2c's output and is not held in memory.
inline constexpr std::size_t kMostNecLineBytes = 4096;

// The next line of `in` (without its LF) into `line`; false at the end, and
// false with `too_long` set at a line longer than kMostNecLineBytes.
bool NecLine(std::istream& in, std::string& line, bool& too_long);

NecRun ParseNecOutput(std::istream& in);

// nec2c's output taken one line at a time (without its line end), for
// readers that have the lines already; Finish gives the run.
class NecOutputReader {
 public:
  void Line(std::string_view line);
  NecRun Finish() const;

 private:
  struct Partial {
    NecPoint point;
    bool has_z = false;
    bool has_forward = false;
    bool has_rear = false;
    bool has_rear_max = false;
  };
  enum class Section { kOther, kInput, kPattern };

  std::vector<Partial> found_;
  Section section_ = Section::kOther;
  std::string error_;  // the first fault found; the rest of the text is skipped
};

}  // namespace qyx

#endif  // QYX_NEC_NEC_OUTPUT_H_
