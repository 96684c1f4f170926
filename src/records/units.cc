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
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
// The new file written beside an existing one: its name and six characters
// that make it unique.
constexpr const char* kFreshSuffix = ".new-XXXXXX";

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
  // Writing a new file beside an existing one: the file it replaces at
  // Close; `path` is then the new file.
  std::string replaces;
  // The new file's bytes are copied into `replaces` in place at Close
  // instead of the new file taking its place: a file with other hard links
  // (every name of it then sees the new records) or one whose owner and
  // group the new file could not take.
  bool copy_back = false;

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
LineResult TakeLine(Next next, std::string& line) {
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

// While a file is being replaced, an interrupt (Ctrl-C), a hang-up or a
// request to terminate ends the run as it always would, but first says on
// the error output where the new file's records are; the old file stays as
// it was. The note is built beforehand: a signal handler may only write.
class InterruptNote {
 public:
  static void Set(const std::string& note) {
    length_ = 0;
    const std::size_t n = std::min(note.size(), kRoom);
    std::memcpy(text_, note.data(), n);
    length_ = static_cast<sig_atomic_t>(n);
    if (n > 0 && !installed_) Install();
    if (n == 0 && installed_) Remove();
  }

 private:
  static constexpr std::size_t kRoom = 2048;
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

  static void Say(int signal_number) {
    if (length_ > 0 && ::write(STDERR_FILENO, text_, static_cast<std::size_t>(length_)) < 0) {
      // Nothing more can be done from here.
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }

  static void Install() {
    installed_ = true;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction say = {};
      say.sa_handler = Say;
      sigemptyset(&say.sa_mask);
      sigaction(kSignals[i], nullptr, &saved_[i]);
      // A signal the run was started to ignore (nohup, a background job)
      // stays ignored.
      if (saved_[i].sa_handler == SIG_DFL) sigaction(kSignals[i], &say, nullptr);
    }
  }
  static void Remove() {
    installed_ = false;
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

  static inline char text_[kRoom];
  static inline volatile sig_atomic_t length_ = 0;
  static inline bool installed_ = false;
  static inline struct sigaction saved_[kSignals.size()] = {};
};

}  // namespace

struct Units::State {
  explicit State(const Environment& e)
      : env(e),
        printer(e.printer.empty() ? kDefaultPrinter : e.printer, e.command_wait),
        line(e.line_device.empty() ? kDefaultLineDevice : e.line_device, e.command_wait) {
    Connection& console = units[kConsoleUnit];
    console.channel = Channel::kConsole;
    console.name = kConsoleName;
    console.writing = true;
  }

  ~State() {
    for (Connection& c : units) {
      if (c.fd >= 0) ::close(c.fd);
    }
    // Units that never replaced a file (qyx-batch reads designs with many
    // at once) leave the process's signal handling alone.
    if (interrupt_note_set) InterruptNote::Set("");
    FlushAll();
  }

  // The interrupt note for every file being replaced now.
  void UpdateInterruptNote() {
    std::string note;
    for (const Connection& c : units) {
      if (!c.replaces.empty()) note += "\r\n" + KeptNote(c) + "\r\n";
    }
    InterruptNote::Set(note);
    interrupt_note_set = !note.empty();
  }

  Environment env;
  std::array<Connection, kUnitCount> units;
  ConsoleState console;
  ByteSink printer;
  ByteSink line;
  // The names the printer and LINE were last reached by, for a failure seen
  // at the end of the run.
  std::string printer_name = "LPT1:";
  std::string line_name = "LINE";
  std::string name_buffer;
  bool command_line_taken = false;
  bool interrupt_note_set = false;

  static bool Valid(int unit) { return unit >= 0 && unit < kUnitCount; }

  IoStatus Open(int unit, std::string_view name, OpenStatus status);
  IoStatus OpenForWriting(Connection& c, const std::string& where);
  static std::string KeptNote(const Connection& c);
  IoStatus Close(int unit);
  IoStatus Write(int unit, const Format& format, std::span<const WriteItem> items);
  IoStatus Read(int unit, const Format& format, std::span<const ReadItem> items);
  IoStatus ReadWholeLine(int unit, std::string& line);

  IoStatus Deliver(int unit, const std::string& record, bool leave_open);
  IoStatus SendToDevice(int unit, std::string_view bytes);
  std::string DeviceWhere(int unit) const;
  static std::string CommandWhere(const ByteSink& sink, Channel channel);
  IoStatus EndRun();
  IoStatus TurnToWrite(int unit);
  IoStatus TurnToRead(int unit);
  IoStatus ReadLineFrom(int unit, std::string& text);
  IoStatus ReadConsoleLine(std::string& text, const std::string& file, const std::string& where);
  IoStatus NextBufferedName(int unit, std::string& name);
  int ScreenSend(std::string_view bytes);
  int ScreenFlush();
  void FlushAll();
};

void Units::State::FlushAll() {
  if (env.screen != nullptr) env.screen->flush();
  if (env.error_output != nullptr) env.error_output->flush();
}

namespace {

// The system's own error number when the screen's stream has one (a full
// disk behind a redirected screen is ENOSPC), EIO otherwise.
int ScreenError() { return errno != 0 ? errno : EIO; }

}  // namespace

int Units::State::ScreenSend(std::string_view bytes) {
  if (env.screen == nullptr || bytes.empty()) return 0;
  errno = 0;
  env.screen->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return env.screen->good() ? 0 : ScreenError();
}

int Units::State::ScreenFlush() {
  if (env.screen == nullptr) return 0;
  errno = 0;
  env.screen->flush();
  return env.screen->good() ? 0 : ScreenError();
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
  const Channel channel = units[unit].channel;
  if (channel == Channel::kPrinter || channel == Channel::kLine) {
    const ByteSink& sink = channel == Channel::kPrinter ? printer : line;
    if (sink.ended()) {
      // How the command ended, the same whichever record met it.
      return Located(SystemFailure(e, ""), units[unit].name, CommandWhere(sink, channel));
    }
    std::string where = DeviceWhere(unit);
    if (!sink.trouble().empty()) where += ": " + sink.trouble();
    return Located(SystemFailure(e, sink.destination()), units[unit].name, where);
  }
  return Located(SystemFailure(e, ""), units[unit].name, DeviceWhere(unit));
}

std::string Units::State::CommandWhere(const ByteSink& sink, Channel channel) {
  return std::string(channel == Channel::kPrinter ? "printer" : "LINE") + " output " +
         sink.destination() + ": " + sink.trouble();
}

IoStatus Units::State::EndRun() {
  IoStatus result;
  for (const Channel channel : {Channel::kPrinter, Channel::kLine}) {
    ByteSink& sink = channel == Channel::kPrinter ? printer : line;
    const int e = sink.Finish();
    if (e != 0 && result.ok()) {
      result = Located(SystemFailure(e, ""),
                       channel == Channel::kPrinter ? printer_name : line_name,
                       CommandWhere(sink, channel));
    }
  }
  return result;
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
      QYX_RETURN_IF_ERROR(OpenForWriting(c, where));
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
  if (c.channel == Channel::kPrinter) printer_name = c.name;
  if (c.channel == Channel::kLine) line_name = c.name;
  units[unit] = std::move(c);
  if (!units[unit].replaces.empty()) UpdateInterruptNote();
  return {};
}

// A file that exists is not emptied when it is opened for writing: the new
// records go to a file of its own beside it, which Close puts in its place
// once it is complete. Until then the old file stays as it was, whatever
// ends the run; the new file keeps what was written, and the report names
// it. Anything that is not a plain file (a device such as /dev/null, a pipe)
// is opened and written as it stands.
IoStatus Units::State::OpenForWriting(Connection& c, const std::string& where) {
  struct stat existing;
  if (::stat(c.path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
    c.fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    return {};
  }
  // A file that may not be written is refused as opening it would be.
  const int probe = ::open(c.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe < 0) return Located(SystemFailure(errno, c.path), c.name, where);
  ::close(probe);

  // Through a link, the file it leads to is replaced and the link stays.
  std::string target = c.path;
  struct stat link;
  if (::lstat(c.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(c.path.c_str(), nullptr); real != nullptr) {
      target = real;
      std::free(real);
    }
  }
  std::string fresh = target + kFreshSuffix;
  const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
  if (fd < 0) {
    return Located(SystemFailure(errno, fresh), c.name,
                   where + ": creating " + fresh + " to replace it");
  }
  // The new file takes the old one's owner and group where it can (only
  // root can give a file away), then its permissions, which a change of
  // owner may clear.
  struct stat made;
  const bool owner_kept =
      (::fstat(fd, &made) == 0 && made.st_uid == existing.st_uid &&
       made.st_gid == existing.st_gid) ||
      ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
  ::fchmod(fd, existing.st_mode & 07777);
  c.copy_back = !owner_kept || existing.st_nlink > 1;
  c.fd = fd;
  c.path = fresh;
  c.replaces = target;
  return {};
}

namespace {

// Copies the bytes of the file `from` over those of `to`, which is emptied
// first and keeps its identity (its links, owner and group); the error
// number, or 0.
int CopyInPlace(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int e = 0;
  char chunk[kReadChunk];
  for (ssize_t n; e == 0 && (n = ::read(in, chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      if (errno != EINTR) e = errno;
      continue;
    }
    for (ssize_t done = 0; e == 0 && done < n;) {
      const ssize_t w = ::write(out, chunk + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno != EINTR) e = errno;
      } else {
        done += w;
      }
    }
  }
  if (e == 0 && ::fsync(out) != 0) e = errno;
  if (::close(out) != 0 && e == 0) e = errno;
  ::close(in);
  return e;
}

}  // namespace

std::string Units::State::KeptNote(const Connection& c) {
  return c.name + " is as it was; what was written is in " + c.path;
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
  if (!c.replaces.empty()) {
    // The new file is complete: it takes the old one's place.
    const std::string where = "closing " + UnitLabel(unit);
    int e = 0;
    if (::fsync(c.fd) != 0) e = errno;
    if (::close(c.fd) != 0 && e == 0) e = errno;
    c.fd = -1;
    if (e == 0 && c.copy_back) {
      e = CopyInPlace(c.path, c.replaces);
      if (e == 0) {
        ::unlink(c.path.c_str());
      } else if (result.ok()) {
        result = Located(SystemFailure(e, c.replaces), c.name,
                         where + " (" + c.name + " could not be rewritten in place; what was " +
                             "written is in " + c.path + ")");
      }
    } else if (e == 0 && ::rename(c.path.c_str(), c.replaces.c_str()) != 0) {
      e = errno;
    }
    if (e != 0 && result.ok()) {
      result = Located(SystemFailure(e, c.path), c.name, where + " (" + KeptNote(c) + ")");
    }
  }
  if (c.fd >= 0 && ::close(c.fd) != 0 && result.ok()) {
    result = Located(SystemFailure(errno, c.path), c.name, "closing " + UnitLabel(unit));
  }
  const bool replaced = !c.replaces.empty();
  units[unit] = Connection{};
  if (replaced) UpdateInterruptNote();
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
  // The question must be on the screen before the answer is awaited; a
  // screen that cannot show it ends the run here.
  if (const int e = ScreenFlush(); e != 0) {
    return Located(SystemFailure(e, ""), kConsoleName, DeviceWhere(kConsoleUnit));
  }
  std::istream* keyboard = env.keyboard;
  auto next = [keyboard]() -> int {
    if (keyboard == nullptr) return kEndOfData;
    const std::istream::int_type c = keyboard->get();
    if (c == std::istream::traits_type::eof()) return kEndOfData;
    return static_cast<unsigned char>(std::istream::traits_type::to_char_type(c));
  };
  const LineResult result = TakeLine(next, text);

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
  switch (TakeLine(next, text)) {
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

IoStatus Units::State::ReadWholeLine(int unit, std::string& line) {
  assert(Valid(unit));
  if (!Valid(unit)) return Failed(kStatusFileSystem, kCodeSystemBase + EBADF, "", "reading a unit");
  if (units[unit].channel == Channel::kNone) {
    QYX_RETURN_IF_ERROR(Open(unit, "", OpenStatus::kOpenExisting));
  }
  if (units[unit].writing && units[unit].channel != Channel::kConsole) {
    QYX_RETURN_IF_ERROR(TurnToRead(unit));
  }
  QYX_RETURN_IF_ERROR(ReadLineFrom(unit, line));
  ++units[unit].lines_read;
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

IoStatus Units::ResolveName(int unit, std::string_view name, std::string& resolved) {
  resolved = std::string(WithoutTrailingBlanks(name));
  if (resolved.empty()) return state_->NextBufferedName(unit, resolved);
  return {};
}

bool Units::SameFile(std::string_view a, std::string_view b) const {
  const std::string_view names[] = {WithoutTrailingBlanks(a), WithoutTrailingBlanks(b)};
  struct stat info[2];
  for (int i = 0; i < 2; ++i) {
    if (names[i].empty() || DeviceOf(names[i]) != Channel::kFile) return false;
    if (::stat(NativePath(names[i]).c_str(), &info[i]) != 0) return false;
  }
  return info[0].st_dev == info[1].st_dev && info[0].st_ino == info[1].st_ino;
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

IoStatus Units::ReadLine(int unit, std::string& line) { return state_->ReadWholeLine(unit, line); }

std::string Units::NameOf(int unit) const {
  if (!State::Valid(unit)) return {};
  return state_->units[unit].name;
}

IoStatus Units::EndRun() { return state_->EndRun(); }

void Units::FlushAll() { state_->FlushAll(); }

void Units::ReportFailure(const IoStatus& failure) {
  state_->FlushAll();
  // A file being replaced is left as it was: the report says where the new
  // one's records are.
  IoStatus reported = failure;
  for (const Connection& c : state_->units) {
    if (!c.replaces.empty()) reported.where += " (" + State::KeptNote(c) + ")";
  }
  const std::string report = ErrorReport(reported);
  state_->ScreenSend(report);
  state_->FlushAll();
  // A screen that cannot be written (a full disk behind it, a terminal that
  // has gone) would swallow the report: it goes to the error output then.
  std::ostream* screen = state_->env.screen;
  std::ostream* errors = state_->env.error_output;
  if (screen != nullptr && !screen->good() && errors != nullptr) {
    errors->write(report.data(), static_cast<std::streamsize>(report.size()));
    errors->flush();
  }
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
