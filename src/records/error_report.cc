// The report that ends the program after an input or output failure.
#include <array>
#include <cstdio>
#include <string>

#include "records/io_status.h"

namespace qyx {

namespace {

constexpr const char* kLineEnd = "\r\n";

// Indexed by status number; entry 0 stands for a status outside the table.
constexpr std::array<const char*, 19> kStatusTexts = {
    "Run-time",       "Hard data",      "Device name",    "Operation",
    "File system",    "Device offline", "Lost file",      "File name",
    "Device full",    "Unknown device", "File not found", "Protected file",
    "File in use",    "File not open",  "Data format",    "Line too long",
    "Locking",        "List directed",  "Blocking",
};

constexpr int kCodeColumns = 5;
constexpr int kStatusHexDigits = 4;

}  // namespace

const char* StatusText(int status) {
  if (status < 1 || status >= static_cast<int>(kStatusTexts.size())) return kStatusTexts[0];
  return kStatusTexts[status];
}

std::string ErrorReport(const IoStatus& failure) {
  std::string report = kLineEnd;
  report += "? Error: ";
  report += StatusText(failure.status);
  report += " error in file ";
  report += failure.file;
  report += kLineEnd;

  char number[32];
  std::snprintf(number, sizeof number, "%*d", kCodeColumns, failure.code);
  report += "  Error Code";
  report += number;
  if (failure.status != 0) {
    // The status as a blank and four hexadecimal digits: 14 reads " 000E".
    std::snprintf(number, sizeof number, " %0*X", kStatusHexDigits,
                  static_cast<unsigned>(failure.status));
    report += ", Status ";
    report += number;
  }
  report += kLineEnd;

  report += "  In: ";
  report += failure.where.empty() ? "an unrecorded place in the run" : failure.where;
  report += kLineEnd;
  return report;
}

}  // namespace qyx
