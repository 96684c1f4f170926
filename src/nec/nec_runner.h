// Running nec2c on a deck: nec2c is looked up on PATH and started directly
// (posix_spawn, no shell), with the fixed arguments -i DECK -o OUTPUT on
// files that this code writes itself in a private temporary directory,
// which is removed afterwards. Nothing from the design reaches a command
// line: the design enters only the deck's contents.
//
// A run has a time limit: nec2c is ended (SIGKILL) when it runs past it, or
// when the caller's stop flag is raised (qyx-batch told to stop), and its
// directory is removed either way.
#ifndef QYX_NEC_NEC_RUNNER_H_
#define QYX_NEC_NEC_RUNNER_H_

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "nec/nec_output.h"

namespace qyx {

inline constexpr const char* kNec2cName = "nec2c";
inline constexpr const char* kNec2cMissing =
    "nec2c is not installed (no nec2c on PATH); on Debian: apt-get install nec2c";

// The first absolute directory of `path_value` (a PATH-style list, entries
// separated by ':') holding an executable regular file `program`. Empty and
// relative entries, which would name the working directory, are skipped.
std::optional<std::string> FindOnPath(std::string_view program, std::string_view path_value);

// How long nec2c may take on `deck` when no limit is given: its matrix
// factorisation grows with the cube of the segment count (the GW cards'
// segments summed) and runs once per frequency of the FR card. The
// allowance is about twenty times what a free machine needs, so that a
// heavily loaded one still finishes.
double DefaultNecTimeoutSeconds(std::string_view deck);

struct NecLimits {
  std::optional<double> timeout_seconds;     // empty: DefaultNecTimeoutSeconds
  const std::atomic<bool>* stop = nullptr;   // raised: end nec2c now
};

// Runs nec2c, found on `path_value`, on `deck` and reads its output;
// `expected_points` frequencies must come back.
NecRun RunNec2c(const std::string& deck, std::string_view path_value,
                int expected_points = kSweepPoints, const NecLimits& limits = {});
// The same with the process's own PATH.
NecRun RunNec2c(const std::string& deck, const NecLimits& limits = {});

}  // namespace qyx

#endif  // QYX_NEC_NEC_RUNNER_H_
