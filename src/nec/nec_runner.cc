#include "nec/nec_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "io/shown_text.h"

extern char** environ;

namespace qyx {
namespace {

// What nec2c found wrong: the last line of its output file (it reports a
// deck error there and stops), else the last line it wrote to its terminal;
// read line by line, its control characters escaped.
std::string LastLine(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string last;
  bool too_long = false;
  for (std::string line; NecLine(in, line, too_long);) {
    const std::size_t end = line.find_last_not_of(" \r");
    if (end == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(' ');
    last = line.substr(start, end + 1 - start);
  }
  if (too_long) return "a line of more than " + std::to_string(kMostNecLineBytes) + " bytes";
  return ShownText(last);
}

// The time allowance of DefaultNecTimeoutSeconds: a floor for starting and
// writing, and seconds per frequency for each cube of a thousand segments
// (a free machine takes about one second there).
constexpr double kNecTimeoutFloorSeconds = 60.0;
constexpr double kNecSecondsPerKiloSegmentCubed = 20.0;
// How often a running nec2c is looked at for its time or a stop; its end
// wakes the wait at once (through a process descriptor), or within this
// interval where the kernel has none.
constexpr std::chrono::milliseconds kNecPollInterval{20};
// No wait is longer than a week: a time point that far ahead is still one
// the clock can hold.
constexpr double kNecLongestTimeoutSeconds = 7 * 24 * 3600.0;

// The blank-separated field `index` (from 0) of a card, as a whole number.
std::optional<long> CardField(std::string_view card, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t n = 0;; ++n) {
    at = card.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = card.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = card.size();
    if (n == index) {
      long value = 0;
      const auto [ptr, ec] = std::from_chars(card.data() + at, card.data() + end, value);
      if (ec != std::errc() || ptr != card.data() + end) return std::nullopt;
      return value;
    }
    at = end;
  }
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

// How a started child ended: its wait status, or that it was ended for
// running too long or for a stop.
struct ChildEnd {
  int status = 0;  // the wait status, or the error number of a failed start as a negative value
  NecFault ended = NecFault::kNone;  // kTimedOut or kInterrupted when it was ended
};

// Starts `program` with `args` (argv[0] first), standard input from
// /dev/null, standard output and error to `log`, with the signals in their
// default state whatever this process blocks, in a process group of its
// own; waits for it to end, ending it and everything in its group (SIGKILL)
// at `deadline` or when `stop` is raised.
ChildEnd SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& log,
                      std::chrono::steady_clock::time_point deadline,
                      const std::atomic<bool>* stop) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &stops);
  // A process group of its own, so that ending it ends whatever it started.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ChildEnd end;
  if (started != 0) {
    end.status = -started;
    return end;
  }
  // A descriptor that becomes readable when the child ends.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  while (true) {
    const pid_t done = waitpid(pid, &end.status, WNOHANG);
    if (done == pid) {
      if (pidfd >= 0) ::close(pidfd);
      return end;
    }
    if (done < 0 && errno != EINTR) {
      end.status = -errno;
      if (pidfd >= 0) ::close(pidfd);
      return end;
    }
    if (end.ended == NecFault::kNone) {
      if (stop != nullptr && stop->load()) {
        end.ended = NecFault::kInterrupted;
      } else if (std::chrono::steady_clock::now() >= deadline) {
        end.ended = NecFault::kTimedOut;
      }
      if (end.ended != NecFault::kNone) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        continue;  // reap it
      }
    }
    if (pidfd >= 0) {
      pollfd ended{pidfd, POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(kNecPollInterval.count()));
    } else {
      std::this_thread::sleep_for(kNecPollInterval);
    }
  }
}

std::string SecondsText(double seconds) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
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

double DefaultNecTimeoutSeconds(std::string_view deck) {
  long segments = 0;
  long frequencies = 1;
  std::size_t at = 0;
  while (at < deck.size()) {
    std::size_t end = deck.find('\n', at);
    if (end == std::string_view::npos) end = deck.size();
    const std::string_view card = deck.substr(at, end - at);
    at = end + 1;
    if (card.starts_with("GW")) segments += CardField(card, 2).value_or(0);
    // A GM card that copies the structure (a stack of beams) multiplies it.
    if (card.starts_with("GM")) {
      const long copies = CardField(card, 2).value_or(0);
      if (copies > 0 && copies < 1000) segments *= copies + 1;
    }
    if (card.starts_with("FR")) frequencies = std::max(1L, CardField(card, 2).value_or(1));
  }
  const double kilo = static_cast<double>(segments) / 1000.0;
  return kNecTimeoutFloorSeconds +
         kNecSecondsPerKiloSegmentCubed * static_cast<double>(frequencies) * kilo * kilo * kilo;
}

NecRun RunNec2c(const std::string& deck, std::string_view path_value, int expected_points,
                const NecLimits& limits) {
  const std::optional<std::string> program = FindOnPath(kNec2cName, path_value);
  if (!program) return NecFailure(NecFault::kNotInstalled, kNec2cMissing);

  Workspace work;
  if (!work.ok()) {
    return NecFailure(NecFault::kNoWorkspace,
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
      return NecFailure(NecFault::kNoWorkspace,
                        "cannot write the deck for nec2c: " + ShownText(deck_file.string()));
    }
  }

  const double timeout = limits.timeout_seconds.value_or(DefaultNecTimeoutSeconds(deck));
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(std::min(timeout, kNecLongestTimeoutSeconds)));
  const ChildEnd end = SpawnAndWait(
      *program, {kNec2cName, "-i", deck_file.string(), "-o", out_file.string()}, log_file,
      deadline, limits.stop);
  if (end.ended == NecFault::kTimedOut) {
    return NecFailure(NecFault::kTimedOut, "nec2c did not finish within " + SecondsText(timeout) +
                                               " s and was ended (--nec-timeout allows longer)");
  }
  if (end.ended == NecFault::kInterrupted) {
    return NecFailure(NecFault::kInterrupted, "nec2c was ended: qyx-batch was told to stop");
  }
  const int status = end.status;
  if (status < 0) {
    return NecFailure(NecFault::kCannotRun,
                      "cannot run " + ShownText(*program) + ": " + std::strerror(-status));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string said = LastLine(out_file);
    if (said.empty()) said = LastLine(log_file);
    const std::string how = WIFEXITED(status)
                                ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return NecFailure(NecFault::kFailed, "nec2c failed (" + how + ")" + (said.empty() ? "" : ": " + said));
  }

  std::ifstream output(out_file, std::ios::binary);
  NecRun run = ParseNecOutput(output);
  if (run.ok() && static_cast<int>(run.points.size()) != expected_points) {
    return NecFailure(NecFault::kBadOutput,
                 "nec2c output: " + std::to_string(static_cast<int>(run.points.size())) +
                     " frequencies, not " + std::to_string(expected_points));
  }
  return run;
}

NecRun RunNec2c(const std::string& deck, const NecLimits& limits) {
  const char* path = std::getenv("PATH");
  return RunNec2c(deck, path == nullptr ? "" : path, kSweepPoints, limits);
}

}  // namespace qyx
