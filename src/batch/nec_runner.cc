/*
 * Runs nec2c as a child process and turns whatever happens into a NecRun. RunNec2c finds the
 * program, makes a Workspace, writes the deck there, waits for the child and passes its output
 * file to ParseNecOutput. Each step that fails returns at once with its own NecFault, and the
 * Workspace destructor then clears the directory, so all files must be read before the function
 * returns.
 */
#include "batch/nec_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

// POSIX leaves this declaration to the program; it is passed on so that the child gets the same
// environment.
extern char** environ;

namespace qyx {
namespace {

// What nec2c found wrong: the last line of its output file (it reports a
// deck error there and stops), else the last line it wrote to its terminal.
std::string LastLine(const std::string& text) {
  std::string_view rest(text);
  // Trailing line ends and blanks go first; otherwise a text ending in LF would yield an empty
  // last line. "a\nbad card\n\n" gives "bad card", and a blank text gives an empty string.
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ')) {
    rest.remove_suffix(1);
  }
  const std::size_t at = rest.find_last_of('\n');
  std::string_view line = at == std::string_view::npos ? rest : rest.substr(at + 1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return std::string(line);
}

// A file that cannot be opened reads as an empty string, which lets RunNec2c fall back to the log
// when nec2c left no output file.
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
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string, and it
    // holds the real name afterwards. /tmp serves when the system names no usable temporary
    // directory.
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "qyx-nec-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      // Kept at once, since later calls may change errno before the message is built.
      error_ = errno;
      return;
    }
    dir_ = pattern;
  }
  ~Workspace() {
    // An empty dir_ means that nothing was created, so there is nothing to remove.
    if (dir_.empty()) return;
    std::error_code ec;
    // The error_code overload reports a failed removal through ec, which is ignored here, instead
    // of throwing from a destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would remove the directory while the first object still uses it.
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
int SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  // File actions run in the order they were added: standard output must already point to the log
  // when it is duplicated, or errors would go to the parent's output.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  // posix_spawn wants non-const pointers; they point into `args`, which outlives the call, and the
  // list must end with a null pointer.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number rather than setting errno; negating it keeps it apart
  // from a wait status.
  if (started != 0) return -started;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -errno;
  }
  return status;
}

}  // namespace

std::optional<std::string> FindOnPath(std::string_view program, std::string_view path_value) {
  std::size_t at = 0;
  while (at <= path_value.size()) {
    std::size_t end = path_value.find(':', at);
    if (end == std::string_view::npos) end = path_value.size();
    const std::string_view dir = path_value.substr(at, end - at);
    // Advanced before the checks, so that `continue` moves on to the next entry. For
    // "/usr/bin:/bin" (13 characters) `at` goes 0, 9, 14, and 14 ends the loop.
    at = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    const std::string candidate = (std::filesystem::path(dir) / program).string();
    struct stat info;
    // A directory can have execute permission too, hence the test for a regular file.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

NecRun RunNec2c(const std::string& deck, std::string_view path_value, int expected_points) {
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
    // Closing flushes the deck before nec2c opens it, and lets the test below catch a write that
    // fails only at the flush.
    out.close();
    if (!out) {
      return NecFailure(NecFault::kNoWorkspace, "cannot write the deck for nec2c: " + deck_file.string());
    }
  }

  const int status = SpawnAndWait(*program,
                                {kNec2cName, "-i", deck_file.string(), "-o", out_file.string()},
                                log_file);
  if (status < 0) {
    return NecFailure(NecFault::kCannotRun, "cannot run " + *program + ": " + std::strerror(-status));
  }
  const std::string output = FileText(out_file);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string said = LastLine(output);
    if (said.empty()) said = LastLine(FileText(log_file));
    const std::string how = WIFEXITED(status)
                                ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return NecFailure(NecFault::kFailed, "nec2c failed (" + how + ")" + (said.empty() ? "" : ": " + said));
  }

  NecRun run = ParseNecOutput(output);
  // Counted only when parsing succeeded, so that a parser's fault keeps its own message.
  if (run.ok() && static_cast<int>(run.points.size()) != expected_points) {
    return NecFailure(NecFault::kBadOutput,
                 "nec2c output: " + std::to_string(static_cast<int>(run.points.size())) +
                     " frequencies, not " + std::to_string(expected_points));
  }
  return run;
}

NecRun RunNec2c(const std::string& deck) {
  const char* path = std::getenv("PATH");
  // An unset PATH counts as an empty list, which ends in kNotInstalled.
  return RunNec2c(deck, path == nullptr ? "" : path);
}

}  // namespace qyx
