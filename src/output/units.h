// The four units that carry every record of a run: the console (keyboard and
// screen, named "USER"), unit 1 the printer, unit 2 the design file, unit 3
// the pattern file. Opening by name (disk file or device), closing, the
// blank-name buffer, carriage control on devices and the page counter.
#ifndef QYX_OUTPUT_UNITS_H_
#define QYX_OUTPUT_UNITS_H_

#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "output/format.h"
#include "output/io_status.h"

namespace qyx {

inline constexpr int kConsoleUnit = 0;
inline constexpr int kPrinterUnit = 1;
inline constexpr int kDesignUnit = 2;
inline constexpr int kPatternUnit = 3;

enum class OpenStatus { kOpenWrite, kOpenExisting };

// What the outside world gives one run of the program.
struct Environment {
  std::istream* keyboard = nullptr;
  std::ostream* screen = nullptr;
  std::ostream* error_output = nullptr;  // the ERR device
  std::string command_line;  // the argument text after the program's name
  std::string printer;       // where LPT1/PRN go: a file path, or "|command"
  std::string line_device;   // where LINE goes: a file path
};

class Units {
 public:
  explicit Units(const Environment& env);
  ~Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  // Connects `unit` to `name` (a device name or a disk file), first closing
  // it if connected. A blank name is taken from the blank-name buffer.
  IoStatus Open(int unit, std::string_view name, OpenStatus status);
  IoStatus Close(int unit);

  IoStatus Write(int unit, std::string_view format,
                 std::initializer_list<WriteItem> items = {});
  IoStatus Read(int unit, std::string_view format,
                std::initializer_list<ReadItem> items);

  // Sends everything written so far to its files and devices; called before
  // the error report so that no record already written is lost.
  void FlushAll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Advances the printer line counter after a counted printer record and
// starts a new page ("(1H1)") when it passes 57.
IoStatus CountLine(int& LineCount, Units& units);

inline constexpr int kPageLines = 57;

}  // namespace qyx

#endif  // QYX_OUTPUT_UNITS_H_
