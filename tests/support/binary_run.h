// Runs the built program itself (build/qyx or build/qyx-batch) as a child
// process in the current directory: its keyboard a real pipe that the test
// types into and may leave open, its screen and error output captured in
// files outside that directory (or the screen sent to a path such as
// /dev/full), its environment the test's own with the QYX_ variables given.
// The test may send it a signal while it waits for input.
#ifndef QYX_TESTS_SUPPORT_BINARY_RUN_H_
#define QYX_TESTS_SUPPORT_BINARY_RUN_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_run.h"

extern char** environ;

namespace qyx::testing {

struct Ended {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string screen;
  std::string errors;
  bool timed_out = false;
};

class ChildProgram {
 public:
  // `variables` are NAME=value entries added to the environment, from which
  // every QYX_ variable of the test's own is first removed. `screen_path`
  // empty: the screen is captured.
  ChildProgram(const std::string& binary, const std::vector<std::string>& arguments,
               const std::vector<std::string>& variables = {}, const std::string& screen_path = "") {
    std::string pattern = (std::filesystem::temp_directory_path() / "qyx-child-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    outside_ = pattern;
    screen_captured_ = screen_path.empty();
    screen_file_ = screen_captured_ ? (outside_ / "screen").string() : screen_path;

    int keyboard[2];
    if (::pipe2(keyboard, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, keyboard[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, screen_file_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string errors = (outside_ / "errors").string();
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("QYX_", 0) != 0) env.emplace_back(*e);
    }
    env.insert(env.end(), variables.begin(), variables.end());
    std::vector<std::string> argv_text = {binary};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(keyboard[0]);
    keyboard_ = keyboard[1];
  }

  ~ChildProgram() {
    if (keyboard_ >= 0) ::close(keyboard_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!outside_.empty()) std::filesystem::remove_all(outside_);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool started() const { return pid_ > 0; }

  // Types `bytes` at the keyboard; the child need not have read them yet.
  // A child that has ended takes no more: the write fails, without the
  // signal that would end the test.
  void Type(const std::string& bytes) {
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved);
    std::size_t done = 0;
    while (keyboard_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(keyboard_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    sigaction(SIGPIPE, &saved, nullptr);
  }
  void EndInput() {
    if (keyboard_ >= 0) ::close(keyboard_);
    keyboard_ = -1;
  }
  void Signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
  }

  // The screen so far (captured screens only).
  std::string Screen() const { return screen_captured_ ? FileBytes(screen_file_) : ""; }

  // Waits up to `limit` until `done()` holds; false when it never did.
  template <typename Done>
  static bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Ends the input and waits for the child to end, killing it after `limit`.
  Ended Wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    EndInput();
    Ended ended;
    if (pid_ <= 0) return ended;
    int raw = 0;
    const bool ended_in_time = WaitFor(
        [&] { return ::waitpid(pid_, &raw, WNOHANG) == pid_; }, limit);
    if (!ended_in_time) {
      ended.timed_out = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
    }
    pid_ = -1;
    if (WIFEXITED(raw)) ended.exit_status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) ended.signal = WTERMSIG(raw);
    if (screen_captured_) ended.screen = FileBytes(screen_file_);
    ended.errors = FileBytes(outside_ / "errors");
    return ended;
  }

 private:
  std::filesystem::path outside_;
  std::string screen_file_;
  bool screen_captured_ = true;
  pid_t pid_ = -1;
  int keyboard_ = -1;
};

// One whole run of build/qyx with `keyboard` typed and the input then ended.
inline Ended RunQyx(const std::string& keyboard, const std::vector<std::string>& variables = {},
                    const std::string& screen_path = "",
                    const std::vector<std::string>& arguments = {}) {
  ChildProgram child(QYX_BINARY, arguments, variables, screen_path);
  EXPECT_TRUE(child.started());
  child.Type(keyboard);
  return child.Wait();
}

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_BINARY_RUN_H_
