// The byte streams behind the printer and the LINE device, and the plain
// write of bytes to an open file descriptor that every disk file uses.
//
// A device stream is opened at its first byte, so that a run that never
// prints leaves the printer's file untouched. Its destination is a file
// path, appended to and never emptied (a printer is not a file that gets
// replaced), or "|command", a pipe into a spooler such as lp, run by the
// shell as a pipe to a command always is. Every Send goes straight to the
// system, unbuffered, so that a failure (a full disk, a spooler that has
// gone) belongs to the record that met it.
//
// A command is watched: a command that takes nothing of its input for the
// wait (a spooler that hangs, a command that never reads) fails the Send
// with ETIMEDOUT instead of holding the run for ever; one that ends before
// it has taken everything fails it with EPIPE. Finish ends the command's
// input, waits for it (no longer than the wait; then it is ended) and
// fails on any exit status but 0. trouble() then says what the command did.
#ifndef QYX_RECORDS_BYTE_SINK_H_
#define QYX_RECORDS_BYTE_SINK_H_

#include <sys/types.h>

#include <chrono>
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
  // `wait`: how long a command may go without taking any of its input, and
  // may take to end once its input has ended.
  ByteSink(std::string destination, std::chrono::milliseconds wait);
  // Ends a command that is still running as Finish does, without a word.
  ~ByteSink();
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Returns 0 or the system's error number (of the opening, at first).
  int Send(std::string_view bytes);

  // For a command: ends its input and waits for it to end. Returns 0, EPIPE
  // for an exit status other than 0 or an end by a signal, or ETIMEDOUT
  // when it did not end within the wait (it is then ended). Nothing to do
  // for a file, or when nothing was ever sent.
  int Finish();

  // The file path or "|command", for the report.
  const std::string& destination() const { return destination_; }

  // After a failure of the command: what it did ("the command ended with
  // status 3"); empty for a failure of the system.
  const std::string& trouble() const { return trouble_; }
  // Whether trouble() tells how the command ended, which does not depend
  // on which record was being sent when that was seen.
  bool ended() const { return ended_; }

 private:
  int Start();
  int SendToCommand(std::string_view bytes);
  // The command's input is closed; waits for its end up to `wait`.
  // Returns 0 or the failure as Finish does.
  int AwaitCommand(std::chrono::milliseconds wait, const char* late);
  bool command() const { return destination_.starts_with('|'); }

  std::string destination_;
  std::chrono::milliseconds wait_;
  int fd_ = -1;
  pid_t child_ = -1;
  std::string trouble_;
  bool ended_ = false;
  int broken_ = 0;  // the failure of a command, kept for every later Send
};

}  // namespace qyx

#endif  // QYX_RECORDS_BYTE_SINK_H_
