// qyx-opt's catalogue of bad input and hostile surroundings, run as the real
// program on real files, pipes, terminals and signals: outputs onto the
// input or onto each other, outputs that are no regular file or that cannot
// be written, goals that are no number, a nec2c that fails or counts its
// processes, Ctrl-C and SIGTERM at every stage, and names that would
// command a terminal. Every run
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
#include <cmath>
#include <filesystem>
#include <sstream>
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
  // A stand-in nec2c that hands its first `real` runs to the real nec2c and
  // then runs the shell line `after`, counting its runs in $n. With
  // --nec-runs 0 and -j 1 they come one at a time: the start's check, the
  // result's, then each build of the tolerance run in nec2c.
  void NecThenOther(int real, const std::string& after) const {
    const std::string count = (dir_ / "count").string();
    FakeNec2c("n=$(( $(cat '" + count + "' 2>/dev/null || echo 0) + 1 ))\necho $n >'" + count +
              "'\nif [ $n -le " + std::to_string(real) + " ]; then exec '" + *Nec2cPath() +
              "' \"$@\"; fi\n" + after + "\n");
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
// counts the same (with -j 1 each deck is one nec2c process, which the
// stand-in counts). Below what two polishes need there is one polish of the
// search's answer, and below what one needs with its check, the check alone.
TEST_F(OptBadInput, NecRunsKeepToTheirBudget) {
  SKIP_WITHOUT_NEC2C();
  const fs::path runs = dir_ / "runs";
  FakeNec2c("echo run >>'" + runs.string() + "'\nexec '" + *Nec2cPath() + "' \"$@\"\n");
  struct Case {
    int budget;
    long most;            // nec2c runs at most, the start's check included
    const char* polish;   // the report's line on the polish
    const char* search = " --starts 2 --evaluations 100 -j 1";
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
      // Room for three polishes, but not for ranking a hundred and twenty
      // answers besides: two, with no ranking.
      {100, 101, "NEC polish: 2 from different points at once",
       " --starts 120 --evaluations 30 -j 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    fs::remove(runs);
    const HostileRan ran =
        Opt("in.yag -o best.yag" + std::string(c.search) + " --nec-runs " +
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

// With more than one thread every deck runs as one nec2c process per
// frequency, each of the band's own, and the report counts decks: at least
// 7 processes a deck (the polish's), at most 19 (a check). With -j 1 each
// deck is one process of all its frequencies, as many as the report counts.
TEST_F(OptBadInput, EachDeckRunsOneProcessPerFrequencyWhenThreadsAllow) {
  SKIP_WITHOUT_NEC2C();
  const fs::path cards = dir_ / "cards";
  FakeNec2c("grep '^FR ' \"$2\" >>'" + cards.string() + "'\nexec '" + *Nec2cPath() +
            "' \"$@\"\n");
  for (const char* jobs : {"4", "1"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    fs::remove(cards);
    const HostileRan ran = Opt(std::string("in.yag -o best.yag --starts 1 --evaluations 50 ") +
                                   "--nec-runs 12 -j " + jobs,
                               {"best.yag"});
    ASSERT_LE(ran.status, 1) << ran.err;
    const std::size_t at = ran.out.find(" nec2c runs, ");
    ASSERT_NE(at, std::string::npos) << ran.out;
    const long decks = std::stol(ran.out.substr(ran.out.rfind(", ", at - 1) + 2));
    ASSERT_GE(decks, 3);  // the start's check, a polish, the result's check
    std::istringstream lines(FileBytes(cards));
    long processes = 0;
    for (std::string line; std::getline(lines, line); ++processes) {
      std::istringstream card(line.substr(3));
      int kind = -1, points = 0;
      card >> kind >> points;
      if (std::string(jobs) == "1") {
        EXPECT_TRUE(points == 19 || points == 7) << line;
      } else {
        EXPECT_EQ(points, 1) << line;
      }
    }
    if (std::string(jobs) == "1") {
      EXPECT_EQ(processes, decks);
    } else {
      EXPECT_GE(processes, 7 * decks);
      EXPECT_LE(processes, 19 * decks);
    }
    fs::remove(work_ / "best.yag");
  }
}

// A phased NEC-2 deck in metres, one wire per element of 1-inch tube: its
// lengths and spacings are on no grid of inches. RADIUS is replaced.
constexpr const char* kMetricDeck =
    "CM a 3-element 20 m beam in metres\nCE\n"
    "GW 1 21 0 -5.3 0 0 5.3 0 RADIUS\n"
    "GW 2 21 1.7 -5.1 0 1.7 5.1 0 RADIUS\n"
    "GW 3 21 3.1 -4.9 0 3.1 4.9 0 RADIUS\n"
    "GE 0\nEX 0 3 11 0 1 0\nTL 3 11 2 11 -50 0 0 0 0 0\nFR 0 19 0 0 14 0.019444466\nEN\n";

std::string MetricDeck(const std::string& radius) {
  std::string deck = kMetricDeck;
  for (std::size_t at; (at = deck.find("RADIUS")) != std::string::npos;) {
    deck.replace(at, 6, radius);
  }
  return deck;
}

// BEST's name decides before the search: a fixed-column file gets the moved
// values on its 0.001 inch, so a metric deck's result is written there; a
// value the search keeps that the file cannot hold, and a name of another
// format, are refused at once with the name that would do.
TEST_F(OptBadInput, BestsNameIsDecidedBeforeTheSearch) {
  Put("deck.nec", MetricDeck("0.0127"));
  Put("thin.nec", MetricDeck("0.006"));
  for (const char* name : {"best.yag", "best.txt", "best"}) {
    SCOPED_TRACE(name);
    const HostileRan ran = Opt(std::string("deck.nec -o ") + name + kQuick, {name});
    ASSERT_LE(ran.status, 1) << ran.err;
    EXPECT_NE(ran.out.find("Goals met in QYX's model"), std::string::npos) << ran.out;
    const YagiDesign d = Written(name);
    ASSERT_EQ(d.Numel, 3);
    // The fixed-column file: the label's 50 columns, then the count.
    EXPECT_EQ(Got(name).find(" Numel =  3\r\n"), 52u);
    for (int i = 1; i <= 3; ++i) {
      // Each length and spacing a whole number of thousandths of an inch.
      EXPECT_NEAR(d.SegLen(i, 1) * 1000, std::round(d.SegLen(i, 1) * 1000), 0.02) << i;
      if (i < 3) {
        EXPECT_NEAR(d.ElSpace(i) * 1000, std::round(d.ElSpace(i) * 1000), 0.02) << i;
      }
    }
  }
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"deck.nec -o best.nec",
       "best.nec: qyx-opt writes its result as a fixed-column design file, or as TOML, never as "
       "a NEC-2 deck: name it best.yag for the fixed-column file or best.toml for TOML"},
      {"deck.nec -o best.maa",
       "best.maa: qyx-opt writes its result as a fixed-column design file, or as TOML, never as "
       "a .maa file: name it best.yag for the fixed-column file or best.toml for TOML"},
      // 12 mm is 0.472441 inch, and stays as it is.
      {"thin.nec -o best.yag",
       "best.yag: a fixed-column design file cannot hold this design as it is, its columns "
       "holding 0.001 inch (element 1's tube 1 diameter 0.472441 in would read back as 0.472 "
       "in); name it best.toml to write it as TOML"},
      // A frozen element keeps its 5.3 m, 208.6614 inches.
      {"deck.nec -o best.yag --freeze 1",
       "best.yag: a fixed-column design file cannot hold this design as it is, its columns "
       "holding 0.001 inch (element 1's tube 1 length 208.6614 in would read back as 208.661 "
       "in); name it best.toml to write it as TOML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const HostileRan ran = Opt(c.arguments + kQuick);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "qyx-opt: " + c.err + "\n");
  }
  // The name it gives does.
  const HostileRan toml = Opt(std::string("thin.nec -o best.toml") + kQuick, {"best.toml"});
  EXPECT_LE(toml.status, 1) << toml.err;
  EXPECT_EQ(Written("best.toml").Numel, 3);

  // --front chooses its designs' kind by the same rule: a TOML design in
  // inches whose diameters the fixed-column file cannot hold gets TOML.
  std::string inches = FileBytes(SourceDir() / "examples" / "3el-20m.toml");
  for (std::size_t at; (at = inches.find("diameter = 1.25,")) != std::string::npos;) {
    inches.replace(at, 16, "diameter = 1.2505,");
  }
  Put("odd.toml", inches);
  const HostileRan front = Opt(std::string("odd.toml --front f --front-fb 5,6") + kQuick,
                               {"f-1.toml", "f-2.toml", "f.csv", "f.svg"});
  EXPECT_LE(front.status, 1) << front.err;
  EXPECT_EQ(Written("f-2.toml").SegDia(1, 1), 1.2505f);
}

// A result that cannot be written (a full disk, a file-size limit) is not
// lost: the report goes out and ends with the design as TOML, which reads
// back as the design the same run writes where it can, and the exit status
// is 4. A report that cannot be written is told too (exit status 5), as is
// a plot; the design is written all the same.
TEST_F(OptBadInput, AResultOrReportThatCannotBeWrittenIsToldAndNothingIsLost) {
  const std::string run = std::string(" --fb 1") + kQuick;
  const HostileRan plain = Opt("in.yag -o plain.yag" + run, {"plain.yag"});
  ASSERT_EQ(plain.status, 0) << plain.err;

  const HostileRan full = Opt("in.yag -o /dev/full" + run);
  EXPECT_EQ(full.status, 4);
  EXPECT_EQ(full.err, "qyx-opt: the result could not be written: /dev/full: No space left on "
                      "device\n");
  EXPECT_EQ(full.out.rfind("qyx-opt: in.yag -> /dev/full (could not be written)\n", 0), 0u)
      << full.out;
  const std::string kept = "\nThe result could not be written (/dev/full: No space left on "
                           "device).\nHere it is as a TOML design: save the lines below as a "
                           ".toml file.\n\n";
  const std::size_t at = full.out.find(kept);
  ASSERT_NE(at, std::string::npos) << full.out;
  Put("kept.toml", full.out.substr(at + kept.size()));
  EXPECT_TRUE(SameDesign(Written("kept.toml"), Written("plain.yag")));
  fs::remove(work_ / "kept.toml");

  // Under a file-size limit of 1 KiB the 12-element design (1428 bytes)
  // cannot be written, and the old file stays; the report goes through a
  // pipe, which the limit does not touch.
  Put("12.yag", FileBytes(SourceDir() / "examples" / "12el-2m.yag"));
  Put("old.yag", "the old result\n");
  const HostileRan limited =
      Shell("(trap '' XFSZ; ulimit -f 1; $QO 12.yag -o old.yag --no-nec --starts 1 "
            "--evaluations 60) | cat");
  EXPECT_EQ(limited.status, 0) << "the pipe's status is cat's";
  EXPECT_NE(limited.err.find("qyx-opt: the result could not be written: old.yag: "),
            std::string::npos)
      << limited.err;
  EXPECT_NE(limited.out.find("Here it is as a TOML design"), std::string::npos) << limited.out;
  EXPECT_EQ(Got("old.yag"), "the old result\n");
  const HostileRan limited_status = Shell(
      "trap '' XFSZ; ulimit -f 1; $QO 12.yag -o old.yag --no-nec --starts 1 --evaluations 60 "
      ">/dev/null");
  EXPECT_EQ(limited_status.status, 4) << limited_status.err;

  struct Case {
    std::string arguments;
    std::vector<std::string> written;
    std::string err;
  };
  const Case cases[] = {
      {"in.yag -o best.yag" + run + " >/dev/full", {"best.yag"},
       "qyx-opt: the report could not be written to standard output: No space left on device\n"},
      {"in.yag -o best.yag --svg /dev/full" + run, {"best.yag"},
       "qyx-opt: the plot could not be written: /dev/full: No space left on device\n"},
      {"in.yag --front tr --front-fb 5,6" + std::string(kQuick) + " >/dev/full",
       {"tr-1.yag", "tr-2.yag", "tr.csv", "tr.svg"},
       "qyx-opt: the CSV could not be written to standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const HostileRan ran = Opt(c.arguments, c.written);
    EXPECT_EQ(ran.status, 5);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(Written(c.written[0]).Numel, 3);
    for (const std::string& name : c.written) fs::remove(work_ / name);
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
  // The report says so: the spread of the builds swept so far, or that
  // none was.
  const std::string report = FileBytes(out);
  EXPECT_TRUE(report.find(" of the 1000000 builds: the spread is that of those swept.\n") !=
                  std::string::npos ||
              report.find("Tolerance in QYX's model: interrupted before a build was swept; no "
                          "spread\n") != std::string::npos)
      << report;
  EXPECT_EQ(Written("best.yag").Numel, 3);
}

TEST_F(OptBadInput, AStopDuringTheToleranceRunInNecIsToldInTheReport) {
  SKIP_WITHOUT_NEC2C();
  const fs::path pid_file = dir_ / "nec.pid";
  NecThenOther(3, "echo $$ >'" + pid_file.string() + "'\nexec sleep 600");
  const std::string out = (dir_ / "out.txt").string();
  const pid_t opt = Start(QYX_OPT_BINARY,
                          {"in.yag", "-o", "best.yag", "--starts", "1", "--evaluations", "60",
                           "--nec-runs", "0", "-j", "1", "--tolerance", "5", "--tolerance-trials",
                           "4", "--tolerance-nec", "3"},
                          -1, out);
  ASSERT_GT(opt, 0);
  const pid_t nec = PidIn(pid_file);
  ASSERT_GT(nec, 0) << "the second build never reached nec2c";
  ASSERT_EQ(::kill(opt, SIGINT), 0);
  EXPECT_EQ(ExitOf(opt), 130);
  EXPECT_TRUE(ChildProgram::WaitFor([&] { return ProcessEnded(nec); }));
  const std::string report = FileBytes(out);
  EXPECT_NE(report.find("\nTolerance: 1 build with errors of 5.00 mm (standard deviation) on "
                        "every outer tube and element position, in nec2c (the first builds of "
                        "the same seed, all 19 points)\nInterrupted after 1 of the 3 builds: the "
                        "spread is that of those run.\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(FileBytes(dir_ / "err.txt"),
            "qyx-opt: interrupted during the tolerance run; the result is in best.yag\n");
  EXPECT_EQ(Written("best.yag").Numel, 3);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// A tolerance spread leaves out the builds that could not be swept, says
// how many, and prints no figure that is no number; with none swept it
// says so in place of a table, and the run is no success.
TEST_F(OptBadInput, AToleranceSpreadLeavesOutFailedBuildsAndSaysWhenNoneCouldBeSwept) {
  // 200 mm errors on a 5-element 20 m beam: two of the first 100 builds of
  // seed 1 give a feed resistance below 0 in QYX's model, which has no SWR.
  Put("5.yag", FileBytes(SourceDir() / "examples" / "5el-20m.yag"));
  const HostileRan wild = Opt("5.yag -o best.yag --no-nec --starts 1 --evaluations 20 "
                              "--tolerance 200 --tolerance-trials 100",
                              {"best.yag"});
  ASSERT_LE(wild.status, 1) << wild.err;
  const std::size_t table = wild.out.find("\nTolerance: ");
  ASSERT_NE(table, std::string::npos) << wild.out;
  const std::string spread = wild.out.substr(table);
  EXPECT_NE(spread.find(" more left out: a sweep point failed, or the model gave a feed "
                        "resistance of 0 ohms or less)\n"),
            std::string::npos)
      << spread;
  const int swept = std::stoi(spread.substr(12));
  const std::size_t more = spread.find(" more left out");
  ASSERT_NE(more, std::string::npos);
  EXPECT_EQ(swept + std::stoi(spread.substr(spread.rfind('(', more) + 1)), 100) << spread;
  for (const char* word : {"nan", "inf"}) EXPECT_EQ(spread.find(word), std::string::npos) << spread;

  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  struct Case {
    const char* what;
    int real;          // nec2c's runs that are made; the later ones fail
    bool none;         // no build runs
    std::string line;  // the spread's first line
  };
  const std::string errors =
      " with errors of 1.00 mm (standard deviation) on every outer tube and element position";
  const Case cases[] = {
      {"every build fails", 2, true,
       "Tolerance: none of the 3 builds" + errors +
           " could be run in nec2c (nec2c failed, or gave a feed resistance of 0 ohms or less); "
           "no spread\n"},
      {"the first build alone runs", 3, false,
       "Tolerance: 1 build" + errors + ", in nec2c (the first builds of the same seed, all 19 "
           "points) (2 more left out: nec2c failed on them, or gave a feed resistance of 0 ohms "
           "or less)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "count");
    // The stand-in counts its runs: the start's check, the result's, then the builds.
    NecThenOther(c.real, "exit 3");
    const HostileRan ran = Opt("in.yag -o best.yag --starts 1 --evaluations 60 --nec-runs 0 -j 1 "
                               "--tolerance 1 --tolerance-trials 2 --tolerance-nec 3",
                               {"best.yag"});
    if (c.none) {
      EXPECT_EQ(ran.status, 5) << ran.err;
    } else {
      EXPECT_LE(ran.status, 1) << ran.err;
    }
    const std::size_t at = ran.out.find("\nTolerance: ", ran.out.find("in QYX's model\n"));
    ASSERT_NE(at, std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.substr(at + 1, c.line.size()), c.line) << ran.out;
    for (const char* word : {"nan", "inf"}) {
      EXPECT_EQ(ran.out.find(word), std::string::npos) << ran.out;
    }
    if (c.none) {
      EXPECT_EQ(ran.out.find("mean", at), std::string::npos) << "a table of nothing";
      EXPECT_EQ(ran.err.rfind("qyx-opt: no build of the tolerance run could be run in nec2c, so "
                              "it gives no spread\n",
                              0),
                0u)
          << ran.err;
    }
    EXPECT_EQ(Written("best.yag").Numel, 3);
  }
}

}  // namespace
}  // namespace qyx::testing
