// The outcome of a formatted read or write, of opening or closing a unit: ok,
// or the failure's status and code, the name of the unit's file and where in
// the run it arose. Only the driver decides that a failure ends the program.
#ifndef QYX_OUTPUT_IO_STATUS_H_
#define QYX_OUTPUT_IO_STATUS_H_

#include <string>

namespace qyx {

struct IoStatus {
  int status = 0;     // 1..18, the status number of the error report
  int code = 0;       // 0 when ok
  std::string file;   // the unit's file name, "USER" for the console
  std::string where;  // the fourth line of the report, e.g. "reading unit 2, line 7"

  bool ok() const { return code == 0; }
};

// Propagates a failed IoStatus to the caller.
#define QYX_RETURN_IF_ERROR(expr)           \
  do {                                      \
    ::qyx::IoStatus qyx_status_ = (expr);   \
    if (!qyx_status_.ok()) return qyx_status_; \
  } while (0)

// The four-line report, each line ended by CR LF, that ends the program.
std::string ErrorReport(const IoStatus& failure);

}  // namespace qyx

#endif  // QYX_OUTPUT_IO_STATUS_H_
