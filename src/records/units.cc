// The units: connections by name, delivery of records to files and devices
// with their carriage control, line input from the keyboard and from files,
// the blank-name buffer and the printer page counter.
//
// Each connection keeps its own LinePending and OpenRecord states. The
// console's AtLineStart, and whether it has been written since the last
// input line, belong to the screen itself, which the console unit shares
// with any other unit connected to CON or USER.
#include "records/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "records/byte_sink.h"
#include "records/system_failure.h"

namespace qyx {

namespace {

constexpr int kUnitCount = 4;
constexpr const char* kConsoleName = "USER";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kDeviceNameLength = 4;
constexpr std::size_t kCommandLineLimit = 80;  // longer argument texts are not used
constexpr std::size_t kNameReplyLength = 80;
constexpr unsigned char kHighestNameCode = 247;
// The slash is this system's own directory separator, so it is accepted
// beside the backslash.
constexpr std::string_view kRefusedNameCharacters = " \"*+,;=?";
constexpr std::size_t kReadChunk = 4096;

enum class Channel { kNone, kConsole, kPrinter, kLine, kErr, kFile };

struct Connection {
  Channel channel = Channel::kNone;
  std::string name;  // as opened, trailing blanks removed
  std::string path;  // disk files: the name in this system's notation
  bool writing = false;
  bool line_pending = false;  // a device line whose end has not been sent
  bool open_record = false;   // the last record was left open by "\"
  int lines_read = 0;
  int lines_written = 0;
  // Disk files only.
  int fd = -1;
  std::string read_ahead;
  std::size_t read_next = 0;
  off_t consumed = 0;  // bytes of the file taken as lines so far

  bool device() const { return channel != Channel::kNone && channel != Channel::kFile; }
};

struct ConsoleState {
  bool at_line_start = true;
  bool written_since_input = false;
  bool last_record_open = false;
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// The device a name stands for, or kFile.
Channel DeviceOf(std::string_view name) {
  std::string_view base = name;
  if (!base.empty() && base.back() == ':') {
    base.remove_suffix(1);
  } else if (const std::size_t dot = base.find('.'); dot != std::string_view::npos) {
    base = base.substr(0, dot);
  }
  if (base.empty() || base.size() > kDeviceNameLength) return Channel::kFile;
  if (SameLetters(base, "USER") || SameLetters(base, "CON")) return Channel::kConsole;
  if (SameLetters(base, "LPT1") || SameLetters(base, "PRN")) return Channel::kPrinter;
  if (SameLetters(base, "LINE")) return Channel::kLine;
  if (SameLetters(base, "ERR")) return Channel::kErr;
  return Channel::kFile;
}

bool AcceptableName(std::string_view name) {
  for (const char ch : name) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 0x20 || code == 0x7F || code > kHighestNameCode) return false;
    if (kRefusedNameCharacters.find(ch) != std::string_view::npos) return false;
  }
  return true;
}

// Names may use the backslash between directories; this system uses the slash.
std::string NativePath(std::string_view name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string_view WithoutTrailingBlanks(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// The bytes a device sends before a record's text, for its first character.
std::string_view CarriageControl(char control, bool console_at_line_start) {
  if (console_at_line_start && control == ' ') return "";
  if (console_at_line_start && control == '0') return "\r\n";
  switch (control) {
    case '0':
      return "\r\n\n";
    case '1':
      return "\r\n\f\b \r";
    case '+':
      return "\r";
    default:
      return "\r\n";
  }
}

std::string UnitLabel(int unit) {
  return unit == kConsoleUnit ? "the console" : "unit " + std::to_string(unit);
}

IoStatus Failed(int status, int code, std::string file, std::string where) {
  return IoStatus{status, code, std::move(file), std::move(where)};
}

IoStatus Located(IoStatus s, const std::string& file, std::string where) {
  s.file = file;
  s.where = std::move(where);
  return s;
}

enum class LineResult { kLine, kTooLong, kEnd, kError };
constexpr int kEndOfData = -1;
constexpr int kReadError = -2;

// One line up to LF; a CR before the LF (or before the end of the data) is
// part of the line end. `next` yields bytes, kEndOfData or kReadError.
//
// Reading stops at the first byte that no line within the limit can hold:
// an over-long line ends the run anyway, and a source that never ends its
// line (/dev/zero, a file without line feeds) must not be read for ever.
template <typename Next>
LineResult ReadLine(Next next, std::string& line) {
  line.clear();
  int c = next();
  if (c == kEndOfData) return LineResult::kEnd;
  while (c >= 0 && c != '\n') {
    // One more than the limit: room for a CR that turns out to end the line.
    if (line.size() > kInputLineLength) return LineResult::kTooLong;
    line.push_back(static_cast<char>(c));
    c = next();
  }
  if (c == kReadError) return LineResult::kError;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kInputLineLength) return LineResult::kTooLong;
  return LineResult::kLine;
}

}  // namespace

struct Units::State {
  explicit State(const Environment& e)
      : env(e),
        printer(e.printer.empty() ? kDefaultPrinter : e.printer),
        line(e.line_device.empty() ? kDefaultLineDevice : e.line_device) {
    Connection& console = units[kConsoleUnit];
    console.channel = Channel::kConsole;
    console.name = kConsoleName;
    console.writing = true;
  }

  ~State() {
    for (Connection& c : units) {
      if (c.fd >= 0) ::close(c.fd);
    }
    FlushAll();
  }

  Environment env;
  std::array<Connection, kUnitCount> units;
  ConsoleState console;
  ByteSink printer;
  ByteSink line;
  std::string name_buffer;
  bool command_line_taken = false;

  static bool Valid(int unit) { return unit >= 0 && unit < kUnitCount; }

  IoStatus Open(int unit, std::string_view name, OpenStatus status);
  IoStatus Close(int unit);
  IoStatus Write(int unit, const Format& format, std::span<const WriteItem> items);
  IoStatus Read(int unit, const Format& format, std::span<const ReadItem> items);

  IoStatus Deliver(int unit, const std::string& record, bool leave_open);
  IoStatus SendToDevice(int unit, std::string_view bytes);
  std::string DeviceWhere(int unit) const;
  IoStatus TurnToWrite(int unit);
  IoStatus TurnToRead(int unit);
  IoStatus ReadLineFrom(int unit, std::string& text);
  IoStatus ReadConsoleLine(std::string& text, const std::string& file, const std::string& where);
  IoStatus NextBufferedName(int unit, std::string& name);
  int ScreenSend(std::string_view bytes);
  void FlushAll();
};

void Units::State::FlushAll() {
  if (env.screen != nullptr) env.screen->flush();
  if (env.error_output != nullptr) env.error_output->flush();
}

int Units::State::ScreenSend(std::string_view bytes) {
  if (env.screen == nullptr || bytes.empty()) return 0;
  env.screen->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return env.screen->good() ? 0 : EIO;
}

std::string Units::State::DeviceWhere(int unit) const {
  const std::string label = "writing " + UnitLabel(unit);
  switch (units[unit].channel) {
    case Channel::kPrinter:
      return label + " (printer output " + printer.destination() + ")";
    case Channel::kLine:
      return label + " (LINE output " + line.destination() + ")";
    case Channel::kErr:
      return label + " (the error output)";
    default:
      return unit == kConsoleUnit ? label : label + " (the screen)";
  }
}

IoStatus Units::State::SendToDevice(int unit, std::string_view bytes) {
  int e = 0;
  switch (units[unit].channel) {
    case Channel::kConsole:
      e = ScreenSend(bytes);
      break;
    case Channel::kPrinter:
      e = printer.Send(bytes);
      break;
    case Channel::kLine:
      e = line.Send(bytes);
      break;
    case Channel::kErr:
      if (env.error_output != nullptr && !bytes.empty()) {
        env.error_output->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!env.error_output->good()) e = EIO;
      }
      break;
    default:
      assert(false && "not a device");
  }
  if (e == 0) return {};
  const std::string& target = units[unit].channel == Channel::kPrinter ? printer.destination()
                              : units[unit].channel == Channel::kLine  ? line.destination()
                                                                       : std::string();
  return Located(SystemFailure(e, target), units[unit].name, DeviceWhere(unit));
}

IoStatus Units::State::Open(int unit, std::string_view name, OpenStatus status) {
  assert(Valid(unit));
  if (!Valid(unit)) return Failed(kStatusFileSystem, kCodeSystemBase + EBADF, "", "opening a unit");
  if (unit == kConsoleUnit) return {};  // always connected, to the keyboard and screen
  QYX_RETURN_IF_ERROR(Close(unit));

  const bool writing = status == OpenStatus::kOpenWrite;
  const std::string where =
      "opening " + UnitLabel(unit) + (writing ? " for writing" : " for reading");
  std::string chosen(WithoutTrailingBlanks(name));
  if (chosen.empty()) QYX_RETURN_IF_ERROR(NextBufferedName(unit, chosen));
  if (!AcceptableName(chosen)) return Failed(kStatusFileName, kCodeFileName, chosen, where);

  Connection c;
  c.name = chosen;
  c.writing = writing;
  c.channel = DeviceOf(chosen);
  if (c.channel == Channel::kFile) {
    c.path = NativePath(chosen);
    if (writing) {
      c.fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    } else {
      c.fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (c.fd < 0) return Located(SystemFailure(errno, c.path), chosen, where);
    struct stat info;
    if (::fstat(c.fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      // A directory opens for reading on this system but holds no lines.
      ::close(c.fd);
      return Located(SystemFailure(EISDIR, c.path), chosen, where + ": it is a directory");
    }
  }
  units[unit] = std::move(c);
  return {};
}

IoStatus Units::State::Close(int unit) {
  assert(Valid(unit));
  if (!Valid(unit)) return {};
  Connection& c = units[unit];
  IoStatus result;
  if (c.device() && c.writing && c.line_pending) {
    result = SendToDevice(unit, kLineEnd);
    c.line_pending = false;
    c.open_record = false;
  }
  if (unit == kConsoleUnit) return result;
  if (c.fd >= 0 && ::close(c.fd) != 0 && result.ok()) {
    result = Located(SystemFailure(errno, c.path), c.name, "closing " + UnitLabel(unit));
  }
  units[unit] = Connection{};
  return result;
}

IoStatus Units::State::TurnToWrite(int unit) {
  Connection& c = units[unit];
  c.writing = true;
  if (c.channel != Channel::kFile) return {};
  // A file read so far ends after its last line read; writing continues there.
  const std::string where = "writing " + UnitLabel(unit);
  ::close(c.fd);
  c.fd = ::open(c.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (c.fd < 0) return Located(SystemFailure(errno, c.path), c.name, where);
  struct stat info;
  if (::fstat(c.fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (::ftruncate(c.fd, c.consumed) != 0 || ::lseek(c.fd, c.consumed, SEEK_SET) < 0) {
      return Located(SystemFailure(errno, c.path), c.name, where);
    }
  }
  c.read_ahead.clear();
  c.read_next = 0;
  c.lines_written = c.lines_read;
  return {};
}

IoStatus Units::State::TurnToRead(int unit) {
  Connection& c = units[unit];
  c.writing = false;
  if (c.channel != Channel::kFile) return {};
  // Reading after writing finds the end of the file.
  const std::string where = "reading " + UnitLabel(unit);
  ::close(c.fd);
  c.fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (c.fd < 0) return Located(SystemFailure(errno, c.path), c.name, where);
  const off_t end = ::lseek(c.fd, 0, SEEK_END);
  c.consumed = end < 0 ? 0 : end;
  c.read_ahead.clear();
  c.read_next = 0;
  c.lines_read = c.lines_written;
  return {};
}

IoStatus Units::State::Deliver(int unit, const std::string& record, bool leave_open) {
  Connection& c = units[unit];
  if (c.channel == Channel::kFile) {
    const std::string where =
        "writing line " + std::to_string(c.lines_written + 1) + " of " + UnitLabel(unit);
    std::string bytes = record;
    if (!leave_open) bytes += kLineEnd;
    if (const int e = WriteAll(c.fd, bytes); e != 0) {
      return Located(SystemFailure(e, c.path), c.name, where);
    }
    if (!leave_open) ++c.lines_written;
    c.open_record = leave_open;
    return {};
  }

  std::string bytes;
  if (c.open_record) {
    bytes = record;  // continues the open line, first character included
  } else {
    const bool at_line_start = c.channel == Channel::kConsole && console.at_line_start;
    const char control = record.empty() ? ' ' : record[0];
    bytes = CarriageControl(control, at_line_start);
    if (!record.empty()) bytes.append(record, 1);
  }
  QYX_RETURN_IF_ERROR(SendToDevice(unit, bytes));
  c.line_pending = true;
  c.open_record = leave_open;
  if (!leave_open) ++c.lines_written;
  if (c.channel == Channel::kConsole) {
    console.at_line_start = false;
    console.written_since_input = true;
    console.last_record_open = leave_open;
  }
  return {};
}

IoStatus Units::State::Write(int unit, const Format& format, std::span<const WriteItem> items) {
  assert(Valid(unit));
  if (!Valid(unit)) return Failed(kStatusFileSystem, kCodeSystemBase + EBADF, "", "writing a unit");
  if (units[unit].channel == Channel::kNone) {
    QYX_RETURN_IF_ERROR(Open(unit, "", OpenStatus::kOpenWrite));
  }
  if (!units[unit].writing) QYX_RETURN_IF_ERROR(TurnToWrite(unit));
  const Records records = BuildRecords(format, items);
  for (std::size_t r = 0; r < records.lines.size(); ++r) {
    const bool last = r + 1 == records.lines.size();
    QYX_RETURN_IF_ERROR(Deliver(unit, records.lines[r], last && records.leave_open));
  }
  return {};
}

IoStatus Units::State::ReadConsoleLine(std::string& text, const std::string& file,
                                       const std::string& where) {
  // After a complete record the input starts on a line of its own; after a
  // prompt left open the user types right behind it.
  if (console.written_since_input && !console.last_record_open) {
    if (const int e = ScreenSend(kLineEnd); e != 0) {
      return Located(SystemFailure(e, ""), file, where);
    }
  }
  if (env.screen != nullptr) env.screen->flush();
  std::istream* keyboard = env.keyboard;
  auto next = [keyboard]() -> int {
    if (keyboard == nullptr) return kEndOfData;
    const std::istream::int_type c = keyboard->get();
    if (c == std::istream::traits_type::eof()) return kEndOfData;
    return static_cast<unsigned char>(std::istream::traits_type::to_char_type(c));
  };
  const LineResult result = ReadLine(next, text);

  // The typed line end, echoed by the console, has ended every open line.
  console.at_line_start = true;
  console.written_since_input = false;
  console.last_record_open = false;
  for (Connection& c : units) {
    if (c.channel == Channel::kConsole) {
      c.line_pending = false;
      c.open_record = false;
    }
  }
  switch (result) {
    case LineResult::kLine:
      return {};
    case LineResult::kTooLong:
      return Failed(kStatusDataFormat, kCodeLineTooLong, file, where);
    case LineResult::kEnd:
    case LineResult::kError:
      break;
  }
  return Failed(kStatusOperation, kCodeEndOfInput, file, where);
}

IoStatus Units::State::ReadLineFrom(int unit, std::string& text) {
  Connection& c = units[unit];
  const std::string where =
      "reading line " + std::to_string(c.lines_read + 1) + " of " + UnitLabel(unit);
  if (c.channel == Channel::kConsole) return ReadConsoleLine(text, c.name, where);
  if (c.channel != Channel::kFile) {
    // The printer, LINE and ERR only take output.
    return Located(SystemFailure(EBADF, ""), c.name, where);
  }
  int error = 0;
  auto next = [&c, &error]() -> int {
    if (c.read_next == c.read_ahead.size()) {
      char chunk[kReadChunk];
      ssize_t n;
      do {
        n = ::read(c.fd, chunk, sizeof chunk);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        error = errno;
        return kReadError;
      }
      if (n == 0) return kEndOfData;
      c.read_ahead.assign(chunk, static_cast<std::size_t>(n));
      c.read_next = 0;
    }
    ++c.consumed;
    return static_cast<unsigned char>(c.read_ahead[c.read_next++]);
  };
  switch (ReadLine(next, text)) {
    case LineResult::kLine:
      return {};
    case LineResult::kTooLong:
      return Failed(kStatusDataFormat, kCodeLineTooLong, c.name, where);
    case LineResult::kEnd:
      return Failed(kStatusOperation, kCodeEndOfInput, c.name, where);
    case LineResult::kError:
      break;
  }
  return Located(SystemFailure(error, c.path), c.name, where);
}

IoStatus Units::State::Read(int unit, const Format& format, std::span<const ReadItem> items) {
  assert(Valid(unit));
  if (!Valid(unit)) return Failed(kStatusFileSystem, kCodeSystemBase + EBADF, "", "reading a unit");
  if (units[unit].channel == Channel::kNone) {
    QYX_RETURN_IF_ERROR(Open(unit, "", OpenStatus::kOpenExisting));
  }
  if (units[unit].writing && units[unit].channel != Channel::kConsole) {
    QYX_RETURN_IF_ERROR(TurnToRead(unit));
  }
  assert(static_cast<int>(items.size()) == ItemCount(format));
  std::size_t first_item = 0;
  for (const Format& record : SplitRecords(format)) {
    std::string text;
    QYX_RETURN_IF_ERROR(ReadLineFrom(unit, text));
    Connection& c = units[unit];
    ++c.lines_read;
    const std::size_t count = std::min<std::size_t>(ItemCount(record), items.size() - first_item);
    IoStatus s = ConvertFields(record, text, items.subspan(first_item, count));
    if (!s.ok()) {
      return Located(s, c.name,
                     "reading line " + std::to_string(c.lines_read) + " of " + UnitLabel(unit) +
                         ", " + s.where);
    }
    first_item += count;
  }
  return {};
}

IoStatus Units::State::NextBufferedName(int unit, std::string& name) {
  if (!command_line_taken) {
    command_line_taken = true;
    if (env.command_line.size() <= kCommandLineLimit) name_buffer = env.command_line;
  }
  for (;;) {
    // The next word ends at a blank or a comma; a comma after it, directly
    // or after blanks, goes with it. A comma with no word before it is
    // passed over like a blank.
    std::size_t start = name_buffer.find_first_not_of(" ,");
    if (start != std::string::npos) {
      std::size_t end = name_buffer.find_first_of(" ,", start);
      if (end == std::string::npos) end = name_buffer.size();
      name = name_buffer.substr(start, end - start);
      std::size_t rest = name_buffer.find_first_not_of(' ', end);
      if (rest != std::string::npos && name_buffer[rest] == ',') ++rest;
      name_buffer.erase(0, rest == std::string::npos ? name_buffer.size() : rest);
      return {};
    }
    name_buffer.clear();

    const std::string where = "reading the file name for " + UnitLabel(unit);
    std::string ask;
    if (console.written_since_input) ask += kLineEnd;
    ask += "File name missing or blank - Please enter name";
    ask += kLineEnd;
    ask += "UNIT " + std::to_string(unit) + "? ";
    if (const int e = ScreenSend(ask); e != 0) {
      return Located(SystemFailure(e, ""), kConsoleName, "writing the console");
    }
    // The prompt is an open record: the reply is typed right behind it.
    console.at_line_start = false;
    console.written_since_input = true;
    console.last_record_open = true;
    units[kConsoleUnit].line_pending = true;
    units[kConsoleUnit].open_record = true;

    std::string reply;
    QYX_RETURN_IF_ERROR(ReadConsoleLine(reply, kConsoleName, where));
    ++units[kConsoleUnit].lines_read;
    name_buffer = reply.substr(0, kNameReplyLength);
  }
}

Units::Units(const Environment& env) : state_(std::make_unique<State>(env)) {}

Units::~Units() = default;

IoStatus Units::Open(int unit, std::string_view name, OpenStatus status) {
  return state_->Open(unit, name, status);
}

IoStatus Units::Close(int unit) { return state_->Close(unit); }

IoStatus Units::Write(int unit, FormatText format, std::initializer_list<WriteItem> items) {
  return state_->Write(unit, CompiledFormat(format),
                       std::span<const WriteItem>(items.begin(), items.size()));
}

IoStatus Units::Read(int unit, FormatText format, std::initializer_list<ReadItem> items) {
  return state_->Read(unit, CompiledFormat(format),
                      std::span<const ReadItem>(items.begin(), items.size()));
}

std::string Units::NameOf(int unit) const {
  if (!State::Valid(unit)) return {};
  return state_->units[unit].name;
}

void Units::FlushAll() { state_->FlushAll(); }

void Units::ReportFailure(const IoStatus& failure) {
  state_->FlushAll();
  state_->ScreenSend(ErrorReport(failure));
  state_->FlushAll();
  // The report's lines are complete; nothing is pending on the screen now.
  for (Connection& c : state_->units) {
    if (c.channel == Channel::kConsole) {
      c.line_pending = false;
      c.open_record = false;
    }
  }
  state_->console.written_since_input = false;
  state_->console.last_record_open = false;
}

}  // namespace qyx
