// QYX beside NEC-2: a design's deck (output/nec_deck.h) run through nec2c,
// its output read back per sweep point, and the program's own figures set
// beside nec2c's.
//
// nec2c is looked up on PATH and started directly (posix_spawn, no shell),
// with the fixed arguments -i DECK -o OUTPUT on files that this code writes
// itself in a private temporary directory, which is removed afterwards.
// Nothing from the design reaches a command line: the design enters only the
// deck's contents.
//
// Gains are nec2c's total power gain in dBi; with no losses in the deck it
// is the directivity, the quantity the program's GainDb estimates. The
// front-to-back ratio is the gain toward +X (theta 90, phi 0) minus that
// toward -X (theta 90, phi 180).
#ifndef QYX_BATCH_NEC_CHECK_H_
#define QYX_BATCH_NEC_CHECK_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "batch/nec_deck.h"

namespace qyx {

// One frequency of nec2c's output.
struct NecPoint {
  float Freq = 0;     // MHz, as nec2c prints it (five significant digits)
  float GainDb = 0;   // dBi toward +X, the program's forward direction
  float RearDb = 0;   // dBi toward -X
  float FbDb = 0;     // GainDb - RearDb
  Complex Zin{};      // ohms, the antenna input impedance at the source
};

enum class NecFault {
  kNone,
  kNotInstalled,  // no nec2c on PATH
  kNoWorkspace,   // the temporary directory or its files could not be made
  kCannotRun,     // nec2c was found but could not be started
  kFailed,        // nec2c ended with an error
  kBadOutput,     // its output is not what the deck asks for
};

struct NecRun {
  NecFault fault = NecFault::kNone;
  std::string message;  // empty when ok; one line otherwise
  std::vector<NecPoint> points;

  bool ok() const { return fault == NecFault::kNone; }
};

inline constexpr const char* kNec2cName = "nec2c";
inline constexpr const char* kNec2cMissing =
    "nec2c is not installed (no nec2c on PATH); on Debian: apt-get install nec2c";

// The first absolute directory of `path_value` (a PATH-style list, entries
// separated by ':') holding an executable regular file `program`. Empty and
// relative entries, which would name the working directory, are skipped.
std::optional<std::string> FindOnPath(std::string_view program, std::string_view path_value);

// The points of nec2c's output text, in the order it computed them: per
// frequency the input impedance of the first source and the total gain at
// theta 90, phi 0 and 180. A frequency that lacks one of them is kBadOutput.
NecRun ParseNecOutput(std::string_view text);

// Runs nec2c, found on `path_value`, on `deck` and reads its output;
// `expected_points` frequencies must come back.
NecRun RunNec2c(const std::string& deck, std::string_view path_value,
                int expected_points = kSweepPoints);
// The same with the process's own PATH.
NecRun RunNec2c(const std::string& deck);

// One sweep point of the program beside nec2c's figures for the same
// frequency. The program's GainDb and FbDb are empty at a failed point (an
// element current exactly zero); its feed impedance also where it is not
// defined (no phasing line, cos PhaseLen = 0).
struct NecCheckRow {
  int PointNo = 0;
  float Freq = 0;  // MHz, the program's sweep frequency
  std::optional<float> QyxGainDb;
  float NecGainDb = 0;
  std::optional<float> QyxFbDb;
  float NecFbDb = 0;
  std::optional<Complex> QyxZfeed;
  Complex NecZin{};
};

// The program's 19-point sweep of `design` (within CheckDesignLimits),
// point by point beside `nec`, which holds nec2c's 19 points.
std::vector<NecCheckRow> NecCheckRows(const YagiDesign& design,
                                      const std::vector<NecPoint>& nec);

struct NecCheck {
  NecRun run;
  std::vector<NecCheckRow> rows;  // empty unless run.ok()

  bool ok() const { return run.ok(); }
};

// The deck of `design` in `model` through nec2c (on the process's PATH),
// then NecCheckRows.
NecCheck CheckAgainstNec(const YagiDesign& design, NecModel model);

// The rows as a plain-text table, a heading line and one line per point,
// each ended by LF; differences are QYX minus NEC; "-" stands for a figure
// the program does not have at that point.
std::string NecCheckTable(const std::vector<NecCheckRow>& rows);

}  // namespace qyx

#endif  // QYX_BATCH_NEC_CHECK_H_
