// The outcome of a formatted read or write, of opening or closing a unit: ok,
// or the failure's status and code, the name of the unit's file and where in
// the run it arose. Only the driver decides that a failure ends the program.
#ifndef QYX_RECORDS_IO_STATUS_H_
#define QYX_RECORDS_IO_STATUS_H_

#include <string>

namespace qyx {

struct IoStatus {
  int status = 0;     // 1..18, the status number of the error report
  int code = 0;       // 0 when ok
  std::string file;   // the unit's file name, "USER" for the console
  std::string where;  // the fourth line of the report, e.g. "reading line 7 of unit 2"

  bool ok() const { return code == 0; }
};

// Status numbers of the failures the record engine reports.
inline constexpr int kStatusOperation = 3;
inline constexpr int kStatusFileSystem = 4;
inline constexpr int kStatusDeviceOffline = 5;
inline constexpr int kStatusFileName = 7;
inline constexpr int kStatusDeviceFull = 8;
inline constexpr int kStatusUnknownDevice = 9;
inline constexpr int kStatusFileNotFound = 10;
inline constexpr int kStatusProtectedFile = 11;
inline constexpr int kStatusDataFormat = 14;

// Error codes, one per cause.
inline constexpr int kCodeFileName = 1027;       // a character no file name may hold
inline constexpr int kCodeDeviceFull = 1028;     // the disk filled up
inline constexpr int kCodeSystemBase = 1030;     // + the system's error number
inline constexpr int kCodeFileNotFound = 1032;   // the file to be read does not exist
inline constexpr int kCodePathNotFound = 1033;   // a directory in the name does not exist
inline constexpr int kCodeProtectedFile = 1035;  // read-only, or the name of a directory
inline constexpr int kCodeUnknownDevice = 1045;  // a drive that does not exist
inline constexpr int kCodeRealField = 1236;      // a character that is no part of a number
inline constexpr int kCodeLineTooLong = 1273;    // an input line over 132 characters
inline constexpr int kCodeIntegerField = 1274;   // a character that is no digit or sign
inline constexpr int kCodeEndOfInput = 1298;     // end of the input while a line is expected

// Propagates a failed IoStatus to the caller.
#define QYX_RETURN_IF_ERROR(expr)           \
  do {                                      \
    ::qyx::IoStatus qyx_status_ = (expr);   \
    if (!qyx_status_.ok()) return qyx_status_; \
  } while (0)

// The text of a status number in the report ("Data format" for 14).
const char* StatusText(int status);

// The four-line report, each line ended by CR LF, that ends the program:
//
//   (empty line, ending any pending line)
//   ? Error: Data format error in file USER
//     Error Code 1236, Status  000E
//     In: reading line 3 of the console, columns 1-7 (F7.3)
std::string ErrorReport(const IoStatus& failure);

}  // namespace qyx

#endif  // QYX_RECORDS_IO_STATUS_H_
