// The surroundings of the bad-input catalogues of qyx-batch and qyx-opt: a
// working directory whose every file is compared before and after a run, a
// bin directory first on PATH for stand-ins of nec2c, and a private TMPDIR
// that must be left empty. Runs go through the shell ($QB is qyx-batch, $QO
// qyx-opt) or are started as child processes that a test may signal.
#ifndef QYX_TESTS_SUPPORT_HOSTILE_RUN_H_
#define QYX_TESTS_SUPPORT_HOSTILE_RUN_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "file_tree.h"
#include "nec2c.h"
#include "program_run.h"

extern char** environ;

namespace qyx::testing {

struct HostileRan {
  int status = -1;  // the exit status, or -1 when a signal ended it
  std::string out;
  std::string err;
};

class HostileDir : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    work_ = dir_ / "work";
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "bin");
  }

  // Every file, directory and link under the working directory.
  Tree Snapshot() const { return SnapshotOf(work_); }

  void Put(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(work_ / name, bytes);
  }
  std::string Got(const std::string& name) const { return FileBytes(work_ / name); }

  // Runs `shell_line` in the working directory with the test's bin
  // directory first on PATH and TMPDIR private; standard output and error
  // are captured outside the working directory unless the line redirects
  // them itself. Checks that no file but `named` changed.
  HostileRan Shell(const std::string& shell_line, const std::vector<std::string>& named = {}) {
    const Tree before = Snapshot();
    const std::string line = "cd '" + work_.string() + "' && export QB='" + QYX_BATCH_BINARY +
                             "' QO='" + QYX_OPT_BINARY + "' PATH='" + (dir_ / "bin").string() +
                             ":" + ProcessPath() + "' TMPDIR='" + (dir_ / "tmp").string() +
                             "' && { " + shell_line + "; } </dev/null >'" +
                             (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() +
                             "'";
    const int raw = std::system(line.c_str());
    HostileRan ran;
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.out = FileBytes(dir_ / "out.txt");
    ran.err = FileBytes(dir_ / "err.txt");
    ExpectOnlyNamedChanged(before, Snapshot(), named);
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp")) << "nec2c's directory is left behind";
    return ran;
  }

  // A stand-in for nec2c on the test's PATH: a shell script.
  void FakeNec2c(const std::string& body) const {
    const std::filesystem::path path = dir_ / "bin" / "nec2c";
    WriteFileBytes(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }

  // Starts `binary` with `args` in the working directory, standard output
  // to `out_fd` (or to the file `out_path`, or /dev/null), standard error
  // to err.txt beside the working directory.
  pid_t Start(const std::string& binary, const std::vector<std::string>& args, int out_fd = -1,
              const std::string& out_path = "") {
    std::vector<std::string> env = {"PATH=" + (dir_ / "bin").string() + ":" + ProcessPath(),
                                    "TMPDIR=" + (dir_ / "tmp").string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {binary};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    } else if (!out_path.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const std::string err = (dir_ / "err.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::filesystem::path work_;
};

// Waits up to 20 s for `path` to hold a line; its number, or -1.
inline pid_t PidIn(const std::filesystem::path& path) {
  for (int tries = 0; tries < 2000; ++tries) {
    const std::string text = FileBytes(path);
    if (text != "<missing>" && text.find('\n') != std::string::npos) return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

inline bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// True once `pid` has ended: gone, or a zombie no one has reaped yet.
inline bool ProcessEnded(pid_t pid) {
  if (ProcessGone(pid)) return true;
  const std::string stat = FileBytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
}

}  // namespace qyx::testing

#endif  // QYX_TESTS_SUPPORT_HOSTILE_RUN_H_
