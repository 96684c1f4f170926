// The status and code of the report for an error number of the operating
// system, met while a file was opened, read, written or closed.
#ifndef QYX_RECORDS_SYSTEM_FAILURE_H_
#define QYX_RECORDS_SYSTEM_FAILURE_H_

#include <string_view>

#include "records/io_status.h"

namespace qyx {

// The causes the report names get their own status and code: a missing file
// (1032) or a missing directory on its path (1033, decided by looking for
// the directory of `path`), a file that may not be written, created or read
// or is a directory (1035), a full disk or quota (1028), a name the file
// system refuses (1027), a pipe whose reader has gone or that took nothing
// for too long (status 5, "Device offline", 1030 + e). Any other error number e gives 1030 + e, with
// status 3 for e = 1, 14 for e = 11 and 13, and 4 for all others. File and
// where are left to the caller.
IoStatus SystemFailure(int error_number, std::string_view path);

}  // namespace qyx

#endif  // QYX_RECORDS_SYSTEM_FAILURE_H_
