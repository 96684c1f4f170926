// qyx-opt run as a program: the design it writes loads in qyx and gives the
// figures the report printed, the input is never written, a seed repeats a
// run, Ctrl-C still writes the best so far, and bad input, a goal no design
// meets and a missing nec2c are told apart by message and exit status.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/millimetre_beam.h"
#include "../support/program_run.h"
#include "../support/nec2c.h"
#include "nec/nec_runner.h"
#include "opt/design_io.h"

extern char** environ;

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

Ran Opt(const std::string& arguments) {
  return RunCommand(std::string(QYX_OPT_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) { return (SourceDir() / "examples" / name).string(); }

// A quick search: few starts and sweeps, QYX's model only.
constexpr const char* kQuick = " --no-nec --evaluations 150";

// The number after `label` on the report's line that starts with `row`,
// in column `column` (0: start QYX, 1: start NEC, 2: result QYX, 3: result NEC).
double ReportFigure(const std::string& report, const std::string& row, int column) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(row, 0) != 0) continue;
    std::istringstream cells(line.substr(15));
    std::string cell;
    for (int c = 0; c <= column; ++c) cells >> cell;
    return cell == "-" ? NAN : std::stod(cell);
  }
  ADD_FAILURE() << "no row " << row << " in\n" << report;
  return NAN;
}

// The forward gain and F/B of each of qyx's 19 sweep lines, when it loads
// `design` from disk.
struct QyxSweep {
  std::vector<double> gain, fb;
};
QyxSweep RunQyxOn(const std::string& design) {
  WriteFileBytes("answers.txt", Answers({"D", design, "N", "S"}));
  const std::string line = std::string(QYX_BINARY) + " <answers.txt >stdout.txt 2>stderr.txt";
  EXPECT_EQ(std::system(line.c_str()), 0);
  QyxSweep s;
  std::istringstream in(FileBytes("stdout.txt"));
  for (std::string line; std::getline(in, line);) {
    const std::size_t g = line.find("Forward Gain =");
    const std::size_t f = line.find("F/B =");
    if (g == std::string::npos || f == std::string::npos) continue;
    s.gain.push_back(std::stod(line.substr(g + 14)));
    s.fb.push_back(std::stod(line.substr(f + 5)));
  }
  return s;
}

bool Nec2cInstalled() {
  const char* path = std::getenv("PATH");
  return FindOnPath(kNec2cName, path == nullptr ? "" : path).has_value();
}

// nec2c's forward gain at each of the 19 points of `design`, from
// qyx-batch's check (its deck of the whole sphere).
std::vector<double> NecGains(const std::string& design) {
  const Ran check = RunCommand(std::string(QYX_BATCH_BINARY) + " " + design +
                               " --check-nec --nec-model stepped --csv");
  EXPECT_EQ(check.status, 0) << check.err;
  std::istringstream in(check.out);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> names;
  {
    std::istringstream h(header);
    for (std::string f; std::getline(h, f, ',');) names.push_back(f);
  }
  const auto column = std::find(names.begin(), names.end(), "nec_gain_dbi");
  EXPECT_NE(column, names.end()) << header;
  std::vector<double> gains;
  if (column == names.end()) return gains;
  for (std::string row; std::getline(in, row);) {
    std::istringstream r(row);
    std::string f;
    for (int c = 0; c <= column - names.begin(); ++c) std::getline(r, f, ',');
    gains.push_back(std::stod(f));
  }
  return gains;
}

class OptProgram : public InTempDir {};

TEST_F(OptProgram, TheWrittenDesignLoadsInQyxWithTheReportedFigures) {
  fs::copy_file(Example("5el-20m.yag"), "start.yag");
  const std::string before = File("start.yag");
  const Ran ran =
      Opt(std::string("start.yag -o best.yag --fb 15 --step 0.0625 --starts 2") + kQuick);
  ASSERT_LE(ran.status, 1) << ran.err;
  EXPECT_EQ(File("start.yag"), before);
  ASSERT_NE(File("best.yag"), "<missing>");
  EXPECT_NE(File("best.yag"), before);

  const QyxSweep q = RunQyxOn("best.yag");
  ASSERT_EQ(q.gain.size(), 19u) << FileBytes("stdout.txt");
  // qyx prints two decimals, as the report does.
  EXPECT_NEAR(*std::min_element(q.gain.begin(), q.gain.end()),
              ReportFigure(ran.out, "min gain", 2), 0.0101);
  EXPECT_NEAR(*std::min_element(q.fb.begin(), q.fb.end()),
              ReportFigure(ran.out, "worst F/B", 2), 0.0101);
  EXPECT_GE(ReportFigure(ran.out, "worst F/B", 2), 15.0 - 0.005);
  // No temporary file is left beside BEST.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string().rfind(".best.yag", 0), 0u) << entry.path();
  }
}

TEST_F(OptProgram, TheSameSeedWritesTheSameBytes) {
  ASSERT_LE(Opt(Example("3el-20m.yag") + " -o a.yag --seed 9 --starts 3" + kQuick).status, 1);
  ASSERT_LE(Opt(Example("3el-20m.yag") + " -o b.yag --seed 9 --starts 3 -j 1" + kQuick).status, 1);
  EXPECT_EQ(File("a.yag"), File("b.yag"));
}

TEST_F(OptProgram, CtrlCWritesTheBestSoFar) {
  const std::string binary = QYX_OPT_BINARY;
  // A long beam and a budget no run reaches: the search is still going
  // when the signal comes.
  const std::string input = Example("35el-2m.yag");
  std::vector<std::string> args{binary, input, "-o", "best.yag", "--no-nec", "--starts", "2",
                                "--evaluations", "100000000", "-j", "2"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Standard error is a terminal, as where a user presses Ctrl-C: the
  // program shows its progress there, and the signal comes once that shows
  // a best design found.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string terminal_name = ::ptsname(terminal);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, terminal_name.c_str(), O_RDWR | O_NOCTTY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The terminal reads end (EIO) once the program has closed its side.
  std::string shown;
  auto read_more = [&] {
    char buffer[4096];
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  };
  while (shown.find("; best: ") == std::string::npos && read_more()) {
  }
  EXPECT_NE(shown.find("; best: "), std::string::npos) << shown;
  ASSERT_EQ(kill(pid, SIGINT), 0);
  while (read_more()) {
  }
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(File("stdout.txt").find("Interrupted"), std::string::npos) << File("stdout.txt");
  EXPECT_NE(shown.find("qyx-opt: interrupted"), std::string::npos) << shown;
  YagiDesign best;
  EXPECT_EQ(LoadDesign("best.yag", best), "");
  EXPECT_EQ(best.Numel, 35);
}

TEST_F(OptProgram, BadInputIsToldAndExitsTwo) {
  fs::copy_file(Example("3el-20m.yag"), "start.yag");
  struct Case {
    std::string args;
    std::string says;
  };
  const std::vector<Case> cases{
      {"absent.yag -o best.yag --no-nec", "absent.yag"},
      {"start.yag -o best.yag --no-nec --freeze 7", "element 7"},
      {"start.yag -o best.yag --no-nec --boom max", "--boom"},
      {"start.yag -o best.yag --no-nec --boom long", "--boom"},
      {"start.yag -o best.yag --no-nec --step 0", "step"},
      {"start.yag -o start.yag --no-nec", "never written"},
      {"start.yag --no-nec", "--output"},
      {"start.yag -o best.yag --no-nec --swr 2 --matchable", "--swr and --matchable exclude each other"},
  };
  const std::string before = File("start.yag");
  for (const Case& c : cases) {
    const Ran ran = Opt(c.args);
    EXPECT_EQ(ran.status, 2) << c.args;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << c.args << ": " << ran.err;
    EXPECT_EQ(File("best.yag"), "<missing>") << c.args;
  }
  EXPECT_EQ(File("start.yag"), before);
}

TEST_F(OptProgram, AGoalNoDesignMeetsExitsOneWithTheBestFound) {
  const Ran ran = Opt(Example("3el-20m.yag") + " -o best.yag --fb 80" + kQuick);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("no design found meets the goals"), std::string::npos) << ran.err;
  EXPECT_NE(ran.out.find("Goals met in QYX's model: NO"), std::string::npos) << ran.out;
  YagiDesign best;
  EXPECT_EQ(LoadDesign("best.yag", best), "");
}

TEST_F(OptProgram, AMissingNec2cIsAClearMessage) {
  const Ran ran = RunCommand("PATH=/nonexistent " + std::string(QYX_OPT_BINARY) + " " +
                             Example("3el-20m.yag") + " -o best.yag");
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("nec2c is not installed"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("--no-nec"), std::string::npos) << ran.err;
  EXPECT_EQ(File("best.yag"), "<missing>");
}

TEST_F(OptProgram, TheFrontWritesEachPointsDesignTheCsvAndTheSvg) {
  const Ran ran = Opt(Example("3el-20m.yag") + " --front tr --front-fb 8,14" + kQuick);
  ASSERT_LE(ran.status, 1) << ran.err;
  std::istringstream csv(File("tr.csv"));
  std::string header, row;
  std::getline(csv, header);
  EXPECT_EQ(header.rfind("fb_goal_db,goals_met,qyx_min_gain_dbi,qyx_worst_fb_db", 0), 0u);
  int rows = 0;
  double last_gain = 1e9;
  while (std::getline(csv, row)) {
    ++rows;
    std::vector<std::string> f;
    std::istringstream r(row);
    for (std::string cell; std::getline(r, cell, ',');) f.push_back(cell);
    ASSERT_EQ(f.size(), 11u) << row;
    EXPECT_EQ(f[10], "tr-" + std::to_string(rows) + ".yag");
    YagiDesign d;
    EXPECT_EQ(LoadDesign(f[10], d), "");
    // Goals met in QYX's model (no NEC here): the F/B at least the goal;
    // a stricter goal costs gain, never adds it.
    EXPECT_EQ(f[1], "yes") << row;
    EXPECT_GE(std::stod(f[3]), std::stod(f[0]) - 0.001) << row;
    EXPECT_LE(std::stod(f[2]), last_gain + 0.01) << row;
    last_gain = std::stod(f[2]);
  }
  EXPECT_EQ(rows, 2);
  EXPECT_NE(File("tr.svg").find("<svg"), std::string::npos);
}

// The start and the result drawn in one picture that rsvg renders, each
// named in the legend by design and model: as NEC sees them too when NEC
// ran, and only as QYX does without it; the picture may not take the place
// of BEST.
TEST_F(OptProgram, SvgDrawsTheStartBesideTheResult) {
  const Ran ran = Opt(Example("3el-20m.yag") + " -o best.yag --svg cmp.svg --starts 2" + kQuick);
  ASSERT_LE(ran.status, 1) << ran.err;
  const std::string svg = File("cmp.svg");
  EXPECT_NE(svg.find(">start, QYX<"), std::string::npos);
  EXPECT_NE(svg.find(">result, QYX<"), std::string::npos);
  EXPECT_EQ(svg.find(", NEC<"), std::string::npos);
  EXPECT_EQ(std::system((std::string(RSVG_CONVERT) + " cmp.svg -o cmp.png").c_str()), 0);

  if (Nec2cInstalled()) {
    const Ran nec = Opt(Example("3el-20m.yag") +
                        " -o nec.yag --svg nec.svg --starts 1 --evaluations 60 --nec-runs 4");
    ASSERT_LE(nec.status, 1) << nec.err;
    const std::string both = File("nec.svg");
    for (const char* name : {">start, QYX<", ">start, NEC<", ">result, QYX<", ">result, NEC<"}) {
      EXPECT_NE(both.find(name), std::string::npos) << name;
    }
    // NEC's mid-band gain of the start, as the report prints it, beside
    // its trace under the E-plane plot.
    char gain[96];
    const std::vector<double> gains = NecGains(Example("3el-20m.yag"));
    ASSERT_EQ(gains.size(), 19u);
    std::snprintf(gain, sizeof gain, "start, NEC, 14.175 MHz: %.2f dBi", gains[9]);
    EXPECT_NE(both.find(gain), std::string::npos) << gain;
    EXPECT_EQ(std::system((std::string(RSVG_CONVERT) + " nec.svg -o nec.png").c_str()), 0);
  }

  const Ran clash = Opt(Example("3el-20m.yag") + " -o b.yag --svg b.yag" + kQuick);
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "qyx-opt: BEST b.yag (-o) and the plot b.yag (--svg) are one file; nothing was "
            "written\n");
  EXPECT_EQ(File("b.yag"), "<missing>");
}

TEST_F(OptProgram, ASingleFedTomlDesignIsWrittenAsToml) {
  const Ran ran = Opt(Example("3el-20m-single.toml") + " -o best.toml" + kQuick);
  ASSERT_LE(ran.status, 1) << ran.err;
  YagiDesign best;
  ASSERT_EQ(LoadDesign("best.toml", best), "");
  EXPECT_EQ(best.Feed.kind, FeedKind::kSingle);
  EXPECT_EQ(best.Numel, 3);
  // The fixed-column file holds phased designs only: told, nothing written.
  const Ran fixed = Opt(Example("3el-20m-single.toml") + " -o best.yag" + kQuick);
  EXPECT_EQ(fixed.status, 2);
  EXPECT_NE(fixed.err.find(".toml"), std::string::npos) << fixed.err;
  EXPECT_EQ(File("best.yag"), "<missing>");
}

TEST_F(OptProgram, TheStartsNecFiguresAreNec2csOwn) {
  SKIP_WITHOUT_NEC2C();
  const Ran ran = Opt(Example("3el-20m.yag") +
                      " -o best.yag --starts 1 --evaluations 60 --nec-runs 4");
  ASSERT_LE(ran.status, 1) << ran.err;
  // The forward gain of the start beside nec2c's, through qyx-batch's own
  // deck of the whole sphere: its band minimum is the report's.
  const std::vector<double> gains = NecGains(Example("3el-20m.yag"));
  ASSERT_EQ(gains.size(), 19u);
  const double least = *std::min_element(gains.begin(), gains.end());
  EXPECT_NEAR(ReportFigure(ran.out, "min gain", 1), least, 0.0051);
  EXPECT_FALSE(std::isnan(ReportFigure(ran.out, "min gain", 3)));
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

TEST_F(OptProgram, ADesignInMillimetresComesBackInMillimetresOnItsGrid) {
  WriteFileBytes("start.toml", kMillimetreBeam);
  // A 1 mm build step and a cap on the boom of 1 m (the start's is 830 mm).
  const Ran ran = Opt("start.toml -o best.toml --step 1mm --boom max 1m --seed 3" +
                      std::string(kQuick));
  ASSERT_TRUE(ran.status == 0 || ran.status == 1) << ran.err;
  const std::string best = FileBytes("best.toml");
  EXPECT_NE(best.find("units = \"mm\""), std::string::npos) << best;
  EXPECT_NE(best.find("[boom]"), std::string::npos) << best;
  EXPECT_NE(best.find("\ndiameter = 20\nmounting = \"insulated\"\n"), std::string::npos) << best;
  EXPECT_NE(ran.out.find("outer tube, mm"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find(" mm\n"), std::string::npos) << ran.out;  // the boom line
  // The lengths are the design's, not those to cut through the boom.
  EXPECT_NE(ran.out.find("(lengths in free space, as the design holds them; its elements pass "
                         "through a metal boom, insulated from it: qyx-batch --cut-sheet gives "
                         "the lengths to cut, the boom correction added)\n"),
            std::string::npos)
      << ran.out;
  // Every length and spacing the search moved lies on the 1 mm grid, so it is
  // written as a whole number of millimetres; the diameters stay 6 mm.
  YagiDesign design;
  DesignDetails details;
  ASSERT_EQ(LoadDesign("best.toml", design, &details), "");
  double boom = 0;
  for (int i = 1; i <= design.Numel; ++i) {
    const double length = InUnit(design.SegLen(i, 1), *details.unit);
    EXPECT_NEAR(length, std::round(length), 1e-3) << "element " << i;
    EXPECT_NEAR(InUnit(design.SegDia(i, 1), *details.unit), 6.0, 1e-5);
    if (i < design.Numel) {
      const double spacing = InUnit(design.ElSpace(i), *details.unit);
      EXPECT_NEAR(spacing, std::round(spacing), 1e-3) << "spacing " << i;
      boom += spacing;
    }
  }
  EXPECT_LE(boom, 1000.0 + 1e-3);
}

TEST_F(OptProgram, ALengthOptionTakesItsUnitAndABareNumberKeepsItsMeaning) {
  fs::copy_file(Example("3el-20m.yag"), "start.yag");
  // 2 m is 78.740 in, 6.561680 ft: too short for the start's elements, so
  // the message names the cap in feet; a bare number is feet, as before.
  const Ran metres = Opt("start.yag -o best.yag --boom max 2m" + std::string(kQuick));
  const Ran feet = Opt("start.yag -o best.yag --boom max 6.56168" + std::string(kQuick));
  EXPECT_EQ(metres.status, 2);
  EXPECT_NE(metres.err.find("a boom of at most 6.561680 feet"), std::string::npos) << metres.err;
  EXPECT_EQ(metres.err, feet.err);
  const Ran parsecs = Opt("start.yag -o best.yag --step 2pc" + std::string(kQuick));
  EXPECT_EQ(parsecs.status, 2);
  EXPECT_NE(parsecs.err.find("--step must be a number of inches or a length with its unit"),
            std::string::npos)
      << parsecs.err;
  EXPECT_EQ(File("best.yag"), "<missing>");
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

// A gamma's rod and capacitor are sized for the driven element as it
// stands; a search that moves the element would leave them wrong, so such
// a design is refused before any search, and nothing is written.
TEST_F(OptProgram, AGammaMatchedDesignIsRefused) {
  std::string design = FileBytes(Example("3el-20m-single.toml"));
  design.insert(design.find("[[element]]"),
                "[match]\nkind = \"gamma\"\nz0 = 50\nrod_diameter = 0.5\nrod_spacing = 6\n"
                "rod_length = 26\ncapacitance = 124\nstep_up = 8.3\nshunt_nh = 1300\n\n");
  WriteFileBytes("gamma.toml", design);
  const Ran ran = Opt("gamma.toml -o best.toml --no-nec");
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("the design's gamma match is sized in nec2c for its driven element as it "
                         "stands: optimise the design without the [match]"),
            std::string::npos) << ran.err;
  EXPECT_EQ(File("best.toml"), "<missing>");
}

TEST_F(OptProgram, AMatchedDesignIsJudgedAtTheLine) {
  const std::string start = Example("3el-20m-single.toml");
  const Ran match = RunCommand(std::string(QYX_BATCH_BINARY) +
                               " --match hairpin matched.toml --size-in qyx --hairpin-wire 0.25in "
                               "--hairpin-spacing 3in " + start);
  ASSERT_EQ(match.status, 0) << match.err;
  // The worst SWR at the line, as qyx-batch's analysis gives it.
  const Ran csv = RunCommand(std::string(QYX_BATCH_BINARY) + " --csv matched.toml");
  ASSERT_EQ(csv.status, 0) << csv.err;
  double worst = 0;
  std::istringstream rows(csv.out);
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) {
    std::vector<std::string> cells;
    std::istringstream fields(row);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 12u) << row;
    worst = std::max(worst, std::stod(cells[11]));  // swr
  }
  ASSERT_LT(worst, 2.0);  // the hairpin did its work across the band
  const Ran ran = Opt("matched.toml -o best.toml" + std::string(kQuick));
  ASSERT_TRUE(ran.status == 0 || ran.status == 1) << ran.err;
  EXPECT_NEAR(ReportFigure(ran.out, "worst SWR", 0), worst, 0.006) << ran.out;
  // The result keeps its match.
  EXPECT_NE(FileBytes("best.toml").find("[match]\nkind = \"hairpin\""), std::string::npos);
}

}  // namespace
}  // namespace qyx::testing
