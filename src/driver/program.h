// One run of the interactive program: the angle tables, the dialogue, the
// 19-point sweep with its report, and the end of the run.
#ifndef QYX_DRIVER_PROGRAM_H_
#define QYX_DRIVER_PROGRAM_H_

#include "records/units.h"

namespace qyx {

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the error report, or a refused design

// Runs the program once against `env` and returns its exit status.
int RunProgram(const Environment& env);

}  // namespace qyx

#endif  // QYX_DRIVER_PROGRAM_H_
