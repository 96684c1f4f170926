// Running nec2c on a deck: nec2c is looked up on PATH and started directly
// (posix_spawn, no shell), with the fixed arguments -i DECK -o OUTPUT on
// files that this code writes itself in a private temporary directory,
// which is removed afterwards. Nothing from the design reaches a command
// line: the design enters only the deck's contents.
#ifndef QYX_BATCH_NEC_RUNNER_H_
#define QYX_BATCH_NEC_RUNNER_H_

#include <optional>
#include <string>
#include <string_view>

#include "batch/nec_output.h"

namespace qyx {

inline constexpr const char* kNec2cName = "nec2c";
inline constexpr const char* kNec2cMissing =
    "nec2c is not installed (no nec2c on PATH); on Debian: apt-get install nec2c";

// The first absolute directory of `path_value` (a PATH-style list, entries
// separated by ':') holding an executable regular file `program`. Empty and
// relative entries, which would name the working directory, are skipped.
std::optional<std::string> FindOnPath(std::string_view program, std::string_view path_value);

// Runs nec2c, found on `path_value`, on `deck` and reads its output;
// `expected_points` frequencies must come back.
NecRun RunNec2c(const std::string& deck, std::string_view path_value,
                int expected_points = kSweepPoints);
// The same with the process's own PATH.
NecRun RunNec2c(const std::string& deck);

}  // namespace qyx

#endif  // QYX_BATCH_NEC_RUNNER_H_
