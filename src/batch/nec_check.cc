#include "batch/nec_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "array/far_field.h"
#include "array/feed_impedance.h"
#include "model/band_values.h"
#include "array/angle_tables.h"
#include "array/sweep_point.h"

extern char** environ;

namespace qyx {
namespace {

// nec2c's total gain toward theta 90 degrees (the plane of the elements and
// the boom) at phi 0 (+X, forward) and phi 180 (-X, rear).
constexpr double kBoomPlaneTheta = 90.0;
constexpr double kForwardPhi = 0.0;
constexpr double kRearPhi = 180.0;

// Columns of nec2c's output lines that this reader takes, counted from 0
// over the blank-separated fields.
constexpr std::size_t kInputFields = 8;   // TAG SEG V.re V.im I.re I.im Z.re Z.im ...
constexpr std::size_t kInputZRe = 6;
constexpr std::size_t kInputZIm = 7;
constexpr std::size_t kPatternFields = 5;  // THETA PHI VERTC HORIZ TOTAL ...
constexpr std::size_t kPatternTotal = 4;

constexpr const char* kFrequencyMark = "FREQUENCY :";
constexpr const char* kInputMark = "ANTENNA INPUT PARAMETERS";
constexpr const char* kPatternMark = "RADIATION PATTERNS";

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r", at);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// A whole field as a number, in the C locale's notation whatever the
// process locale is.
std::optional<double> Number(std::string_view field) {
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

std::string IntText(int value) { return std::to_string(value); }

NecRun Fault(NecFault fault, std::string message) {
  NecRun run;
  run.fault = fault;
  run.message = std::move(message);
  return run;
}

// What nec2c found wrong: the last line of its output file (it reports a
// deck error there and stops), else the last line it wrote to its terminal.
std::string LastLine(const std::string& text) {
  std::string_view rest(text);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ')) {
    rest.remove_suffix(1);
  }
  const std::size_t at = rest.find_last_of('\n');
  std::string_view line = at == std::string_view::npos ? rest : rest.substr(at + 1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return std::string(line);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The private directory of one run, removed with everything in it.
class Workspace {
 public:
  Workspace() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "qyx-nec-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      error_ = errno;
      return;
    }
    dir_ = pattern;
  }
  ~Workspace() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  bool ok() const { return !dir_.empty(); }
  int error() const { return error_; }
  std::filesystem::path File(const char* name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
  int error_ = 0;
};

// Starts `program` with `args` (argv[0] first), standard input from
// /dev/null, standard output and error to `log`; returns the wait status,
// or the error number of a failed start as a negative value.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -started;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -errno;
  }
  return status;
}

// A number in the C locale, `decimals` after the point, right-justified in
// `width` columns.
std::string Fixed(double value, int decimals, std::size_t width) {
  std::array<char, 64> buffer;
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
  std::string text = ec == std::errc() ? std::string(buffer.data(), end) : "*";
  // A value that rounds to zero reads 0.00, without a sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Right(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Columns of the check table: widths and the decimals of each kind of figure.
constexpr std::size_t kPointWidth = 5;
constexpr std::size_t kFreqWidth = 9;
constexpr std::size_t kDbWidth = 9;
constexpr std::size_t kDiffWidth = 7;
constexpr std::size_t kOhmsWidth = 7;  // each part of an impedance
constexpr std::size_t kImpedanceWidth = 2 + kOhmsWidth + 3 + kOhmsWidth;
constexpr int kFreqDecimals = 3;
constexpr int kDbDecimals = 2;
constexpr int kOhmsDecimals = 2;
constexpr const char* kMissing = "-";

std::string ImpedanceText(const Complex& z) {
  return Fixed(z.re, kOhmsDecimals, 2 + kOhmsWidth) + (z.im < 0 ? " -j" : " +j") +
         Fixed(std::fabs(double{z.im}), kOhmsDecimals, kOhmsWidth);
}

}  // namespace

std::optional<std::string> FindOnPath(std::string_view program, std::string_view path_value) {
  std::size_t at = 0;
  while (at <= path_value.size()) {
    std::size_t end = path_value.find(':', at);
    if (end == std::string_view::npos) end = path_value.size();
    const std::string_view dir = path_value.substr(at, end - at);
    at = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    const std::string candidate = (std::filesystem::path(dir) / program).string();
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

NecRun ParseNecOutput(std::string_view text) {
  struct Partial {
    NecPoint point;
    bool has_z = false;
    bool has_forward = false;
    bool has_rear = false;
  };
  enum class Section { kOther, kInput, kPattern };
  std::vector<Partial> found;
  Section section = Section::kOther;

  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;

    if (const std::size_t mark = line.find(kFrequencyMark); mark != std::string_view::npos) {
      const std::vector<std::string_view> f =
          Fields(line.substr(mark + std::strlen(kFrequencyMark)));
      const std::optional<double> mhz = f.empty() ? std::nullopt : Number(f[0]);
      if (!mhz) {
        return Fault(NecFault::kBadOutput, "nec2c output: unreadable frequency line");
      }
      found.push_back({});
      found.back().point.Freq = static_cast<float>(*mhz);
      section = Section::kOther;
      continue;
    }
    if (line.find(kInputMark) != std::string_view::npos) {
      section = Section::kInput;
      continue;
    }
    if (line.find(kPatternMark) != std::string_view::npos) {
      section = Section::kPattern;
      continue;
    }
    if (found.empty() || section == Section::kOther) continue;

    Partial& p = found.back();
    const std::vector<std::string_view> f = Fields(line);
    if (section == Section::kInput) {
      // The heading lines start with words; the first line that starts with
      // a tag number is the first source's.
      if (f.size() < kInputFields || !Number(f[0])) continue;
      const std::optional<double> re = Number(f[kInputZRe]);
      const std::optional<double> im = Number(f[kInputZIm]);
      if (!re || !im) return Fault(NecFault::kBadOutput, "nec2c output: unreadable input impedance");
      p.point.Zin = {static_cast<float>(*re), static_cast<float>(*im)};
      p.has_z = true;
      section = Section::kOther;
    } else {
      if (f.size() < kPatternFields) continue;
      const std::optional<double> theta = Number(f[0]);
      const std::optional<double> phi = Number(f[1]);
      const std::optional<double> total = Number(f[kPatternTotal]);
      if (!theta || !phi || !total || *theta != kBoomPlaneTheta) continue;
      if (*phi == kForwardPhi) {
        p.point.GainDb = static_cast<float>(*total);
        p.has_forward = true;
      } else if (*phi == kRearPhi) {
        p.point.RearDb = static_cast<float>(*total);
        p.has_rear = true;
      }
    }
  }

  if (found.empty()) return Fault(NecFault::kBadOutput, "nec2c output: no frequency");
  NecRun run;
  for (std::size_t n = 0; n < found.size(); ++n) {
    const Partial& p = found[n];
    const std::string which = "nec2c output: frequency " + IntText(static_cast<int>(n + 1));
    if (!p.has_z) return Fault(NecFault::kBadOutput, which + " has no input impedance");
    if (!p.has_forward || !p.has_rear) {
      return Fault(NecFault::kBadOutput, which + " has no gain at theta 90, phi 0 and 180");
    }
    NecPoint point = p.point;
    point.FbDb = static_cast<float>(double{point.GainDb} - point.RearDb);
    run.points.push_back(point);
  }
  return run;
}

NecRun RunNec2c(const std::string& deck, std::string_view path_value, int expected_points) {
  const std::optional<std::string> program = FindOnPath(kNec2cName, path_value);
  if (!program) return Fault(NecFault::kNotInstalled, kNec2cMissing);

  Workspace work;
  if (!work.ok()) {
    return Fault(NecFault::kNoWorkspace,
                 std::string("cannot make a temporary directory for nec2c: ") +
                     std::strerror(work.error()));
  }
  const std::filesystem::path deck_file = work.File("deck.nec");
  const std::filesystem::path out_file = work.File("deck.out");
  const std::filesystem::path log_file = work.File("nec2c.log");
  {
    std::ofstream out(deck_file, std::ios::binary);
    out << deck;
    out.close();
    if (!out) {
      return Fault(NecFault::kNoWorkspace, "cannot write the deck for nec2c: " + deck_file.string());
    }
  }

  const int status = RunProgram(*program,
                                {kNec2cName, "-i", deck_file.string(), "-o", out_file.string()},
                                log_file);
  if (status < 0) {
    return Fault(NecFault::kCannotRun, "cannot run " + *program + ": " + std::strerror(-status));
  }
  const std::string output = FileText(out_file);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string said = LastLine(output);
    if (said.empty()) said = LastLine(FileText(log_file));
    const std::string how = WIFEXITED(status)
                                ? "exit status " + IntText(WEXITSTATUS(status))
                                : "signal " + IntText(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return Fault(NecFault::kFailed, "nec2c failed (" + how + ")" + (said.empty() ? "" : ": " + said));
  }

  NecRun run = ParseNecOutput(output);
  if (run.ok() && static_cast<int>(run.points.size()) != expected_points) {
    return Fault(NecFault::kBadOutput,
                 "nec2c output: " + IntText(static_cast<int>(run.points.size())) +
                     " frequencies, not " + IntText(expected_points));
  }
  return run;
}

NecRun RunNec2c(const std::string& deck) {
  const char* path = std::getenv("PATH");
  return RunNec2c(deck, path == nullptr ? "" : path);
}

std::vector<NecCheckRow> NecCheckRows(const YagiDesign& design,
                                      const std::vector<NecPoint>& nec) {
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, band.FreqStep);
  // The far-field arrays are large for the stack.
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);

  std::vector<NecCheckRow> rows;
  for (int point = 1; point <= kSweepPoints && point <= static_cast<int>(nec.size()); ++point) {
    const PointOutcome outcome = RunSweepPoint(design, freq(point), *sweep);
    const CommonArea& c = sweep->common;
    NecCheckRow row;
    row.PointNo = point;
    row.Freq = freq(point);
    if (outcome == PointOutcome::kSolved) {
      row.QyxGainDb = c.GainDb;
      row.QyxFbDb = c.FbDb;
      row.QyxZfeed = FeedImpedance(sweep->Z, design.Numel, sweep->model.PhaseLen, design.TransZo);
    }
    const NecPoint& n = nec[static_cast<std::size_t>(point - 1)];
    row.NecGainDb = n.GainDb;
    row.NecFbDb = n.FbDb;
    row.NecZin = n.Zin;
    rows.push_back(row);
  }
  return rows;
}

NecCheck CheckAgainstNec(const YagiDesign& design, NecModel model) {
  NecCheck check;
  check.run = RunNec2c(NecDeck(design, model));
  if (check.run.ok()) check.rows = NecCheckRows(design, check.run.points);
  return check;
}

std::string NecCheckTable(const std::vector<NecCheckRow>& rows) {
  std::string table = Right("Point", kPointWidth) + Right("Freq MHz", kFreqWidth) +
                      Right("QYX dBi", kDbWidth) + Right("NEC dBi", kDbWidth) +
                      Right("Diff", kDiffWidth) + Right("QYX F/B", kDbWidth) +
                      Right("NEC F/B", kDbWidth) + Right("Diff", kDiffWidth) +
                      Right("QYX feed Z ohms", kImpedanceWidth) +
                      Right("NEC Z ohms", kImpedanceWidth) + "\n";
  for (const NecCheckRow& r : rows) {
    auto db = [](const std::optional<float>& v) {
      return v ? Fixed(*v, kDbDecimals, kDbWidth) : Right(kMissing, kDbWidth);
    };
    auto diff = [](const std::optional<float>& qyx, float nec) {
      return qyx ? Fixed(double{*qyx} - nec, kDbDecimals, kDiffWidth) : Right(kMissing, kDiffWidth);
    };
    table += Right(IntText(r.PointNo), kPointWidth) + Fixed(r.Freq, kFreqDecimals, kFreqWidth) +
             db(r.QyxGainDb) + Fixed(r.NecGainDb, kDbDecimals, kDbWidth) +
             diff(r.QyxGainDb, r.NecGainDb) + db(r.QyxFbDb) +
             Fixed(r.NecFbDb, kDbDecimals, kDbWidth) + diff(r.QyxFbDb, r.NecFbDb) +
             (r.QyxZfeed ? ImpedanceText(*r.QyxZfeed) : Right(kMissing, kImpedanceWidth)) +
             ImpedanceText(r.NecZin) + "\n";
  }
  return table;
}

}  // namespace qyx
