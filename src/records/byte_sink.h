// The byte streams behind the printer and the LINE device, and the plain
// write of bytes to an open file descriptor that every disk file uses.
//
// A device stream is opened at its first byte, so that a run that never
// prints leaves the printer's file untouched. Its destination is a file
// path, appended to and never emptied (a printer is not a file that gets
// replaced), or "|command", a pipe into a spooler such as lp. Every Send goes
// straight to the system, unbuffered, so that a failure (a full disk, a
// spooler that has gone) belongs to the record that met it.
#ifndef QYX_RECORDS_BYTE_SINK_H_
#define QYX_RECORDS_BYTE_SINK_H_

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace qyx {

// The mode of every file the program creates, narrowed by the user's umask.
inline constexpr mode_t kNewFileMode = 0666;

// Writes all of `bytes` to `fd`, retrying after interruptions and short
// writes. Returns 0 or the system's error number.
int WriteAll(int fd, std::string_view bytes);

class ByteSink {
 public:
  explicit ByteSink(std::string destination);
  ~ByteSink();
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Returns 0 or the system's error number (of the opening, at first).
  int Send(std::string_view bytes);

  // The file path or "|command", for the report.
  const std::string& destination() const { return destination_; }

 private:
  int Start();

  std::string destination_;
  int fd_ = -1;
  std::FILE* pipe_ = nullptr;
};

}  // namespace qyx

#endif  // QYX_RECORDS_BYTE_SINK_H_
