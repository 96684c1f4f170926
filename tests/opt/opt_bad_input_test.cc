// qyx-opt's catalogue of bad input and hostile surroundings, run as the real
// program on real files, pipes, terminals and signals: outputs onto the
// input or onto each other, outputs that are no regular file or that cannot
// be written, goals that are no number, a nec2c that fails, Ctrl-C and
// SIGTERM at every stage, and names that would command a terminal. Every run
// is checked to have created, changed or removed no file but the ones it was
// asked to write.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/binary_run.h"
#include "../support/hostile_run.h"
#include "opt/design_io.h"

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

// A quick search on QYX's model alone.
constexpr const char* kQuick = " --no-nec --starts 2 --evaluations 150";

class OptBadInput : public HostileDir {
 protected:
  void SetUp() override {
    HostileDir::SetUp();
    Put("in.yag", FileBytes(SourceDir() / "examples" / "3el-20m.yag"));
  }
  HostileRan Opt(const std::string& arguments, const std::vector<std::string>& named = {}) {
    return Shell("$QO " + arguments, named);
  }
  // The design a run wrote, which must read back.
  YagiDesign Written(const std::string& name) const {
    YagiDesign d;
    EXPECT_EQ(LoadDesign((work_ / name).string(), d), "");
    return d;
  }
};

TEST_F(OptBadInput, AnOutputOnTheInputOrOnAnotherOrWhereItCannotBeWrittenIsRefusedFirst) {
  Put("best.yag", "an old result\n");
  Put("p.csv", FileBytes(SourceDir() / "examples" / "3el-20m.yag"));
  fs::create_symlink("in.yag", work_ / "f.csv");
  fs::create_symlink("best.yag", work_ / "link.svg");
  const std::string nothing = "; nothing was written\n";
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"in.yag --front f --front-fb 5",
       "the front's CSV f.csv (--front) is the design file in.yag, which is never written to"},
      {"p.csv --front p --front-fb 5",
       "the front's CSV p.csv (--front) is the design file p.csv, which is never written to"},
      {"in.yag -o ./in.yag", "BEST ./in.yag (-o) is the design file in.yag, which is never written to"},
      {"in.yag -o best.yag --svg ./best.yag",
       "BEST best.yag (-o) and the plot ./best.yag (--svg) are one file"},
      {"in.yag -o best.yag --svg link.svg",
       "BEST best.yag (-o) and the plot link.svg (--svg) are one file"},
      {"in.yag -o best.yag >>in.yag",
       "standard output, where the report goes, is the design file in.yag, which is never "
       "written to"},
      {"in.yag -o missing/best.yag",
       "BEST missing/best.yag (-o) cannot be written: its directory missing cannot take it: No "
       "such file or directory"},
      {"in.yag -o missing/best.toml",
       "BEST missing/best.toml (-o) cannot be written: its directory missing cannot take it: No "
       "such file or directory"},
      {"in.yag --front missing/p --front-fb 5,7",
       "the point's design missing/p-1.yag (--front) cannot be written: its directory missing "
       "cannot take it: No such file or directory"},
      {"in.yag -o work", "BEST work (-o) cannot be written: Is a directory"},
  };
  fs::create_directory(work_ / "work");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const HostileRan ran = Opt(c.arguments + kQuick);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "qyx-opt: " + c.err + nothing);
  }
  EXPECT_EQ(Got("best.yag"), "an old result\n");
}

TEST_F(OptBadInput, BestFollowsTheOutputRulesOfEveryOtherOutput) {
  // The bytes a run writes to a plain new file, to compare the others with
  // (the same seed repeats a run exactly).
  const HostileRan plain = Opt(std::string("in.yag -o plain.yag") + kQuick, {"plain.yag"});
  ASSERT_LE(plain.status, 1) << plain.err;
  const std::string bytes = Got("plain.yag");
  Written("plain.yag");

  // A symbolic link stays, and the file it names is replaced.
  Put("target.yag", "old\n");
  fs::create_symlink("target.yag", work_ / "link.yag");
  EXPECT_LE(Opt(std::string("in.yag -o link.yag") + kQuick, {"target.yag"}).status, 1);
  EXPECT_TRUE(fs::is_symlink(work_ / "link.yag"));
  EXPECT_EQ(Got("target.yag"), bytes);

  // An existing file keeps its permissions.
  Put("private.yag", "old\n");
  ASSERT_EQ(::chmod((work_ / "private.yag").c_str(), 0600), 0);
  EXPECT_LE(Opt(std::string("in.yag -o private.yag") + kQuick, {"private.yag"}).status, 1);
  struct stat info;
  ASSERT_EQ(::stat((work_ / "private.yag").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Got("private.yag"), bytes);

  // A named pipe and the null device are written in place and stay what
  // they are. The pipe lives outside the working directory, whose snapshot
  // would open it.
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const HostileRan piped = Shell("cat '" + pipe.string() + "' >'" + (dir_ / "piped").string() +
                                 "' & $QO in.yag -o '" + pipe.string() + "'" + kQuick + "; wait");
  EXPECT_LE(piped.status, 1) << piped.err;
  EXPECT_EQ(FileBytes(dir_ / "piped"), bytes);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_LE(Opt(std::string("in.yag -o /dev/null") + kQuick).status, 1);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(OptBadInput, GoalsThatAreNoNumberAreRefused) {
  for (const char* list : {"nan", "5,nan", "inf"}) {
    SCOPED_TRACE(list);
    const HostileRan ran = Opt(std::string("in.yag --front p --front-fb ") + list + kQuick);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, "qyx-opt: --front-fb must be numbers of dB\n");
  }
}

TEST_F(OptBadInput, ADirectoryAsTheDesignIsRefused) {
  fs::create_directory(work_ / "somedir");
  const HostileRan ran = Opt(std::string("somedir -o best.yag") + kQuick);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "qyx-opt: somedir: is a directory, not a design file\n");
}

TEST_F(OptBadInput, ANecCheckThatCouldNotBeMadeIsNoSuccess) {
  struct Case {
    const char* what;
    std::string nec2c;
    std::string cause;
  };
  const Case cases[] = {
      {"fails", "exit 3\n", "nec2c failed (exit status 3)"},
      {"writes garbage", "echo garbage >\"$4\"\n", "nec2c output: no frequency"},
      {"writes nothing", ": >\"$4\"\n", "nec2c output: no frequency"},
      {"writes one endless line", "head -c 5000 /dev/zero | tr '\\000' x >\"$4\"\n",
       "nec2c output: a line of more than 4096 bytes, which nec2c never writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNec2c(c.nec2c);
    const HostileRan ran = Opt("in.yag -o best.yag --starts 2 --evaluations 150", {"best.yag"});
    EXPECT_EQ(ran.status, 3);
    EXPECT_EQ(ran.err, "qyx-opt: the NEC check could not be made (NEC check skipped: " + c.cause +
                           "); the best design in QYX's model is in best.yag\n");
    EXPECT_NE(ran.out.find("NEC check skipped: " + c.cause + "\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("The NEC check asked for could not be made"), std::string::npos);
    EXPECT_EQ(Written("best.yag").Numel, 3);
  }
}

TEST_F(OptBadInput, FileNamesAreShownEscaped) {
  const std::string name = "b\033]0;owned\007.yag";
  const HostileRan ran = Opt("in.yag -o '" + name + "' --fb 80" + kQuick, {name});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "qyx-opt: no design found meets the goals; the best found is in "
                     "b\\x1B]0;owned\\x07.yag\n");
  EXPECT_EQ(ran.out.find('\033'), std::string::npos);
}

// nec2c's runs counted by a stand-in on PATH that notes each and hands it to
// the real nec2c: after the start's own check a run makes at most
// --nec-runs of them (0 and -1: the result's check alone), and the report
// counts the same. Below what two polishes need there is one polish of the
// search's answer, and below what one needs with its check, the check alone.
TEST_F(OptBadInput, NecRunsKeepToTheirBudget) {
  SKIP_WITHOUT_NEC2C();
  const fs::path runs = dir_ / "runs";
  FakeNec2c("echo run >>'" + runs.string() + "'\nexec '" + *Nec2cPath() + "' \"$@\"\n");
  struct Case {
    int budget;
    long most;            // nec2c runs at most, the start's check included
    const char* polish;   // the report's line on the polish
  };
  const Case cases[] = {
      {-1, 2, "NEC polish: none (checked only)"},
      {0, 2, "NEC polish: none (checked only)"},
      {1, 2, "NEC polish: none (checked only)"},
      {2, 3, "NEC polish: none (checked only)"},
      {3, 4, "NEC polish: one; the result is the polish of the search's answer"},
      {7, 8, "NEC polish: one; the result is the polish of the search's answer"},
      {8, 9, "NEC polish: 2 from different points at once"},
      {30, 31, "NEC polish: 2 from different points at once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    fs::remove(runs);
    const HostileRan ran = Opt("in.yag -o best.yag --starts 2 --evaluations 100 --nec-runs " +
                                   std::to_string(c.budget),
                               {"best.yag"});
    ASSERT_LE(ran.status, 1) << ran.err;
    const std::string noted = FileBytes(runs);
    const long made = static_cast<long>(std::count(noted.begin(), noted.end(), '\n'));
    EXPECT_LE(made, c.most);
    EXPECT_GE(made, 2);  // the start's check and the result's
    EXPECT_NE(ran.out.find(", " + std::to_string(made) + " nec2c runs, "), std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find(c.polish), std::string::npos) << ran.out;
    fs::remove(work_ / "best.yag");
  }
}

// --- Signals ------------------------------------------------------------------

// Waits for qyx-opt (`pid`) to end; its exit status, or -1 for a signal.
int ExitOf(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OptBadInput, AStopDuringTheStartsNecCheckWritesTheStartAndSaysInterrupted) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const fs::path pid_file = dir_ / ("nec-" + std::to_string(signal) + ".pid");
    FakeNec2c("echo $$ >'" + pid_file.string() + "'\nexec sleep 600\n");
    const Tree before = Snapshot();
    const std::string out = (dir_ / "out.txt").string();
    const pid_t opt = Start(QYX_OPT_BINARY, {"in.yag", "-o", "best.yag"}, -1, out);
    ASSERT_GT(opt, 0);
    const pid_t nec = PidIn(pid_file);
    ASSERT_GT(nec, 0) << "the stand-in nec2c never started";
    ASSERT_EQ(::kill(opt, signal), 0);
    EXPECT_EQ(ExitOf(opt), 130);
    EXPECT_TRUE(ChildProgram::WaitFor([&] { return ProcessEnded(nec); }));
    EXPECT_NE(FileBytes(out).find("Interrupted: the best design found so far was written."),
              std::string::npos)
        << FileBytes(out);
    EXPECT_EQ(FileBytes(dir_ / "err.txt"),
              "qyx-opt: interrupted; the best design found so far is in best.yag\n");
    EXPECT_EQ(Written("best.yag").Numel, 3);
    ExpectOnlyNamedChanged(before, Snapshot(), {"best.yag"});
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    fs::remove(work_ / "best.yag");
  }
}

// Runs qyx-opt with a terminal for its standard output and error (so that it
// shows its progress there), sends `signal` once the progress of `stage`
// shows, and returns everything the terminal got and the exit status.
struct OnTerminal {
  int status = -1;
  std::string shown;
};
OnTerminal SignalOnTerminal(const fs::path& work, const std::vector<std::string>& args,
                            const std::string& stage, int signal) {
  std::vector<std::string> argv_text = {QYX_OPT_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  OnTerminal result;
  if (pid < 0) return result;
  bool sent = false;
  char buffer[4096];
  while (true) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 20000) <= 0) break;  // nothing for 20 s: give up
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // the program has ended (EIO once the terminal closes)
    result.shown.append(buffer, static_cast<std::size_t>(n));
    if (!sent && result.shown.find("[" + stage + "]") != std::string::npos) {
      ::kill(pid, signal);
      sent = true;
    }
  }
  ::close(terminal);
  if (!sent) ::kill(pid, SIGKILL);
  result.status = ExitOf(pid);
  return result;
}

TEST_F(OptBadInput, AStopDuringTheSearchWritesTheBestSoFar) {
  // A long beam, many starts on two threads, a budget no run reaches: the
  // signal comes while starts are still waiting to begin.
  Put("35.yag", FileBytes(SourceDir() / "examples" / "35el-2m.yag"));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const Tree before = Snapshot();
    const OnTerminal run = SignalOnTerminal(
        work_,
        {"35.yag", "-o", "best.yag", "--no-nec", "--starts", "100", "-j", "2", "--evaluations",
         "100000000"},
        "search", signal);
    EXPECT_EQ(run.status, 130) << run.shown;
    EXPECT_NE(run.shown.find("Interrupted: the best design found so far was written."),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(Written("best.yag").Numel, 35);
    ExpectOnlyNamedChanged(before, Snapshot(), {"best.yag"});
    fs::remove(work_ / "best.yag");
  }
}

TEST_F(OptBadInput, AStopDuringTheToleranceRunEndsIt) {
  const std::string out = (dir_ / "out.txt").string();
  const pid_t opt = Start(QYX_OPT_BINARY,
                          {"in.yag", "-o", "best.yag", "--no-nec", "--starts", "2", "--evaluations",
                           "150", "--tolerance", "1", "--tolerance-trials", "1000000"},
                          -1, out);
  ASSERT_GT(opt, 0);
  // The report is out before the tolerance run begins.
  ASSERT_TRUE(ChildProgram::WaitFor(
      [&] { return FileBytes(out).find("Goals met") != std::string::npos; }));
  ASSERT_EQ(::kill(opt, SIGINT), 0);
  EXPECT_EQ(ExitOf(opt), 130);
  EXPECT_EQ(FileBytes(dir_ / "err.txt"),
            "qyx-opt: interrupted during the tolerance run; the result is in best.yag\n");
  EXPECT_EQ(FileBytes(out).find("Tolerance:"), std::string::npos);
  EXPECT_EQ(Written("best.yag").Numel, 3);
}

}  // namespace
}  // namespace qyx::testing
