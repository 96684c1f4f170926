// The four units that carry every record of a run: the console (keyboard and
// screen, named "USER"), unit 1 the printer, unit 2 the design file, unit 3
// the pattern file. Opening by name (disk file or device), closing, the
// blank-name buffer and carriage control on devices.
//
// Names: trailing blanks are dropped; a name holding a blank, a control
// character, a code above 247 or one of " * + , ; = ? is refused ("File
// name", 1027). A name whose part before a trailing colon or before its
// extension is USER or CON (the console), LPT1 or PRN (the printer), LINE or
// ERR, in any case, is a device: "lpt1:", "Prn.txt". Any other name is a
// disk file; a slash or a backslash in it separates directories
// ("data/yagi.dat", "data\yagi.dat").
//
// Files store each record as built, followed by CR LF (none after a record
// left open by "\"). Devices take the first character of a record as
// carriage control and send its bytes before the text (blank: CR LF, "0":
// CR LF LF, "1": CR LF FF BS SP CR, "+": CR), so a line's end goes out only
// when the next record begins or the unit is closed. On the console at the
// start of a line (at start and after every input line) a blank sends
// nothing and "0" a single CR LF.
//
// The printer goes to Environment::printer, LINE to Environment::line_device:
// a file path that is appended to, or "|command", a pipe; each is opened at
// its first byte. ERR is Environment::error_output. Every record is handed
// to the system as it is written, so that a failure is the IoStatus of that
// write. A command must take its input and end with status 0: one that
// takes nothing for Environment::command_wait, ends early or ends with
// another status is a failure of the device ("Device offline"), seen at the
// record being sent or at EndRun.
#ifndef QYX_RECORDS_UNITS_H_
#define QYX_RECORDS_UNITS_H_

#include <chrono>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "records/format.h"
#include "records/io_status.h"

namespace qyx {

inline constexpr int kConsoleUnit = 0;
inline constexpr int kPrinterUnit = 1;
inline constexpr int kDesignUnit = 2;
inline constexpr int kPatternUnit = 3;

enum class OpenStatus { kOpenWrite, kOpenExisting };

// In the working directory.
inline constexpr const char* kDefaultPrinter = "qyx-printer.prn";
inline constexpr const char* kDefaultLineDevice = "qyx-line.txt";

// How long a printer (or LINE) command may go without taking any of its
// input, and may take to end once the run has ended its input.
inline constexpr std::chrono::milliseconds kDefaultCommandWait = std::chrono::seconds(30);

// What the outside world gives one run of the program.
struct Environment {
  std::istream* keyboard = nullptr;
  std::ostream* screen = nullptr;
  std::ostream* error_output = nullptr;  // the ERR device
  std::string command_line;  // the argument text after the program's name
  std::string printer;       // where LPT1/PRN go: a file path, or "|command";
                             // empty: kDefaultPrinter
  std::string line_device;   // where LINE goes, likewise; empty: kDefaultLineDevice
  std::chrono::milliseconds command_wait = kDefaultCommandWait;  // for "|command"
};

class Units {
 public:
  explicit Units(const Environment& env);
  // Releases the files and device streams (a pipe's command then gets the
  // end of its input); sends no bytes of its own: the run ends its lines
  // with Close.
  ~Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  // Connects `unit` to `name` (a device name or a disk file), first closing
  // it if connected: reconnecting the printer with a pending line thus ends
  // that line at once. kOpenWrite creates or empties a disk file; with
  // kOpenExisting it must exist and is left as it is. The console is always
  // connected: Open(kConsoleUnit, ...) changes nothing.
  //
  // A blank name is taken from the blank-name buffer: filled, the first time,
  // from Environment::command_line (when it has at most 80 characters), one
  // word per name, words ending at a blank or a comma. When it is empty the
  // screen shows "File name missing or blank - Please enter name" and the
  // prompt "UNIT 2? ", and the typed line becomes the buffer.
  IoStatus Open(int unit, std::string_view name, OpenStatus status);

  // The name Open would connect `unit` to for `name`: trailing blanks
  // removed, a blank name taken from the blank-name buffer as Open takes it
  // (asking for it on the screen when the buffer is empty). Lets the caller
  // look at the file before Open empties it.
  IoStatus ResolveName(int unit, std::string_view name, std::string& resolved);

  // Whether two names stand for one and the same existing disk file, by the
  // file itself, not its name: "same.yag", "./same.yag", a link to it.
  // Devices are never the same file.
  bool SameFile(std::string_view a, std::string_view b) const;

  // Ends a pending device line with CR LF and disconnects the unit; a disk
  // file stays as written. Closing an unconnected unit does nothing. The
  // console stays connected: Close(kConsoleUnit) only ends its pending line.
  IoStatus Close(int unit);

  IoStatus Write(int unit, FormatText format, std::initializer_list<WriteItem> items = {});
  IoStatus Read(int unit, FormatText format, std::initializer_list<ReadItem> items);

  // Reads the next line of `unit` as Read does (on the console: the line
  // end sent after a complete record, the line counted), without converting
  // it, line end removed. The keyboard dialogue converts a typed answer
  // itself (ConvertFields), so that an answer it refuses is asked again
  // instead of ending the run.
  IoStatus ReadLine(int unit, std::string& line);

  // The name the unit is connected to (a blank name resolved), as the error
  // report shows it; empty when it is not connected.
  std::string NameOf(int unit) const;

  // The end of the run's devices: a printer or LINE command gets the end of
  // its input and is waited for (no longer than Environment::command_wait);
  // an exit status other than 0 is the device's failure. Called once the
  // run's last record has been written.
  IoStatus EndRun();

  // Sends everything written so far to its files and devices; called before
  // the error report so that no record already written is lost.
  void FlushAll();

  // FlushAll, then the error report on the screen, and on the error output
  // too when the screen cannot be written.
  void ReportFailure(const IoStatus& failure);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qyx

#endif  // QYX_RECORDS_UNITS_H_
