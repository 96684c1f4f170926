// qyx-batch run as a program: its output against the interactive program's
// screen on every example, many designs at once, exit statuses and options.
#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "../support/nec2c.h"
#include "model/model.h"
#include "export/json_report.h"

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

// The arguments are pasted into a shell command line as they stand, so a path that may hold blanks
// needs its own single quotes. The default directory is worked out anew at each call and so
// follows the current directory of the running test; examples named relative to the source tree
// need SourceDir() passed instead.
Ran Batch(const std::string& arguments, const fs::path& dir = fs::current_path()) {
  return RunCommand(dir, std::string(QYX_BATCH_BINARY) + " " + arguments);
}

// Splits at line feeds and drops one carriage return from each line's end, so CRLF design files
// and LF output compare alike. A final newline adds no empty line, and empty text gives no lines,
// which is why callers check the size before they index.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Splits at every comma and knows no quoting. An empty cell between commas is kept, but one after
// the last comma is lost: "a,,c" gives three fields and "a,b," only two. A check on the number of
// columns therefore also requires the last column to hold something.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// Searching backwards from position 0 can match only at the very start, so the rest of a long text
// is never scanned.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The interactive screen from the summary's label line (four blanks, then
// the 50 columns of the label) to the last sweep line, without the E-plane
// table that a full-pattern answer puts after every sweep line (its lines
// "G(...)" and the blank line that ends it).
std::string ScreenPart(const std::string& screen, const std::string& label) {
  // A label that is not found leaves first at the end of the lines, the backward search then stops
  // at once, and the result is empty. The caller must rule that out before comparing.
  const std::vector<std::string> lines = Lines(screen);
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != "    " + label) ++first;
  // One past the last sweep line: the search runs back from the end, so the prompts or text after
  // the sweep are cut off however many lines they take.
  std::size_t last = lines.size();
  while (last > first && !StartsWith(lines[last - 1], "    Freq.= ")) --last;
  std::string part;
  bool in_table = false;
  for (std::size_t i = first; i < last; ++i) {
    if (StartsWith(lines[i], "    G(")) {
      in_table = true;
      continue;
    }
    // Only a line of exactly one blank that follows G( lines is dropped. The same line elsewhere
    // belongs to the summary and stays, so the flag must be cleared here or later blank lines
    // would vanish too.
    if (in_table && lines[i] == " ") {
      in_table = false;
      continue;
    }
    // Lines are joined again with a bare line feed, so the text compared with the batch output
    // never holds a carriage return.
    part += lines[i] + "\n";
  }
  return part;
}

std::vector<fs::path> Examples(const char* extension) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& e : fs::directory_iterator(SourceDir() / "examples")) {
    if (e.path().extension() == extension) found.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting gives every run the same sequence of
  // designs.
  std::sort(found.begin(), found.end());
  return found;
}

// A file of fewer than two lines makes at() throw, which fails the test instead of reading past
// the end. The name returned is taken relative to the source directory, by the caller and by the
// program run there.
std::string DesignOf(const fs::path& answers) {
  // The answers of the disk path: "D", then the design file's name.
  return Lines(FileBytes(answers)).at(1);
}

using BatchRun = InTempDir;

TEST_F(BatchRun, PrintsWhatTheInteractiveScreenShowsForEveryExample) {
  const std::vector<fs::path> answers = Examples(".answers");
  // Without this an empty examples directory would let the loop, and so the test, pass with
  // nothing compared.
  ASSERT_FALSE(answers.empty());
  for (const fs::path& a : answers) {
    SCOPED_TRACE(a.filename().string());
    const std::string design = DesignOf(a);
    const std::string label = Lines(FileBytes(SourceDir() / design)).at(0);
    const Ran interactive = RunCommand(SourceDir(), QYX_BINARY, a.string());
    ASSERT_EQ(interactive.status, 0) << interactive.out;
    // The label is cut by column and keeps its padding blanks, because ScreenPart matches the
    // whole screen line, trailing blanks included.
    const std::string expected = ScreenPart(interactive.out, label.substr(0, kLabelWidth));
    // Guards against a comparison of nothing with nothing: ScreenPart returns an empty string when
    // it finds no label or no sweep line.
    ASSERT_NE(expected.find("    Freq.= "), std::string::npos) << interactive.out;
    const Ran batch = Batch(design, SourceDir());
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, expected);
    EXPECT_EQ(batch.err, "");
  }
}

TEST_F(BatchRun, DesignThatCannotBeReadLeavesTheOthersToRun) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  PutFile("c.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  // b.yag is never created. Its failure must set the exit status to 1 yet leave no row and no gap
  // in the CSV, even with three jobs at work.
  const Ran ran = Batch("a.yag b.yag c.yag --csv -j 3");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "qyx-batch: b.yag: File not found error (code 1032), opening unit 2 for reading\n");
  const std::vector<std::string> rows = Lines(ran.out);
  // One header and 19 rows for each of the two readable designs, 39 in all: rows 1 to 19 are
  // a.yag's and row 20 is c.yag's first.
  ASSERT_EQ(rows.size(), 1 + 2u * kSweepPoints);
  EXPECT_TRUE(StartsWith(rows[1], "a.yag,1,"));
  EXPECT_TRUE(StartsWith(rows[kSweepPoints], "a.yag,19,"));
  EXPECT_TRUE(StartsWith(rows[kSweepPoints + 1], "c.yag,1,"));
}

TEST_F(BatchRun, FieldThatCannotBeConvertedNamesItsLine) {
  std::string design = FileBytes(SourceDir() / "examples/3el-20m.yag");
  // The replacement is six characters like the original, so no later column of the fixed-column
  // line shifts and the x is the only thing wrong with it.
  design.replace(design.find("14.000"), 6, "14.0x0");
  PutFile("bad.yag", design);
  const Ran ran = Batch("bad.yag");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_TRUE(StartsWith(ran.err, "qyx-batch: bad.yag: Data format error (code 1236), "));
  EXPECT_NE(ran.err.find("line 3"), std::string::npos) << ran.err;
}

TEST_F(BatchRun, ParallelRunKeepsTheOrderGiven) {
  // Each example is named three times, which gives eight jobs enough designs of differing size to
  // finish out of turn. The output must still match the single-job run byte for byte.
  std::string designs;
  for (int round = 0; round < 3; ++round) {
    for (const fs::path& design : Examples(".yag")) designs += " '" + design.string() + "'";
  }
  const Ran serial = Batch(designs + " --csv -j 1");
  const Ran parallel = Batch(designs + " --csv -j 8");
  ASSERT_EQ(serial.status, 0) << serial.err;
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  EXPECT_EQ(parallel.out, serial.out);
  const Ran reports = Batch(designs + " -j 8");
  EXPECT_EQ(reports.out, Batch(designs + " -j 1").out);
}

TEST_F(BatchRun, CsvRowsHoldThirteenColumnsOfCNumbers) {
  // A user locale with a decimal comma changes nothing.
  const Ran ran = RunCommand(SourceDir(), "LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 " +
                                              std::string(QYX_BATCH_BINARY) +
                                              " examples/5el-20m.yag --csv");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = Lines(ran.out);
  ASSERT_EQ(rows.size(), 1u + kSweepPoints);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> fields = Fields(rows[r]);
    // A decimal comma would split a number into two fields and push the count past 13, so this
    // check catches a locale leak as well as a missing column.
    ASSERT_EQ(fields.size(), 13u) << rows[r];
    EXPECT_EQ(fields[0], "examples/5el-20m.yag");
    for (std::size_t f = 1; f < fields.size(); ++f) {
      double value = 0;
      // from_chars ignores the locale, and the parse must end exactly at the field's end. An empty
      // cell or a trailing unit fails here.
      const auto [end, ec] =
          std::from_chars(fields[f].data(), fields[f].data() + fields[f].size(), value);
      EXPECT_TRUE(ec == std::errc() && end == fields[f].data() + fields[f].size())
          << "column " << f << ": " << fields[f];
    }
  }
}

TEST_F(BatchRun, NoPhasingLineLeavesTheFeedCellsEmpty) {
  std::string design = FileBytes(SourceDir() / "examples/3el-20m.yag");
  // Both strings are ten characters, which keeps the columns in place. A Zo of zero is how a
  // design says it has no phasing line.
  design.replace(design.find("Zo =  50.0"), 10, "Zo =   0.0");
  PutFile("noline.yag", design);
  const Ran ran = Batch("noline.yag --csv");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = Lines(ran.out);
  ASSERT_EQ(rows.size(), 1u + kSweepPoints);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = Fields(rows[r]);
    ASSERT_EQ(f.size(), 13u);
    // Columns 9 to 11 are the feed resistance, the feed reactance and the SWR. They must be empty,
    // not zero, while the row keeps its 13 columns.
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[10], "");
    EXPECT_EQ(f[11], "");
    EXPECT_NE(f[3], "");  // the gain still is
  }
}

TEST_F(BatchRun, SwrIsTakenOnTheReferenceGiven) {
  // Float figures of a few ohms through the float SWR: a few parts in 1e6.
  constexpr double kRelTolerance = 1.0e-5;
  // Must equal the --z0 text in the command below. 12.5 is exact in binary, so the reference
  // itself adds no rounding error.
  const double z0 = 12.5;
  const Ran ran = Batch("'" + (SourceDir() / "examples/3el-20m.yag").string() + "' --csv --z0 12.5");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = Lines(ran.out);
  ASSERT_EQ(rows.size(), 1u + kSweepPoints);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = Fields(rows[r]);
    const double R = std::stod(f[9]), X = std::stod(f[10]);
    // The magnitude of the reflection coefficient, |Z - z0| / |Z + z0|. For R = 25 and X = 0 it is
    // 12.5 / 37.5 = 1/3, and the SWR is (4/3) / (2/3) = 2. A positive R keeps it below 1 and the
    // division below defined.
    const double gamma = std::hypot(R - z0, X) / std::hypot(R + z0, X);
    const double expected = (1 + gamma) / (1 - gamma);
    EXPECT_NEAR(std::stod(f[11]), expected, expected * kRelTolerance) << rows[r];
  }
}

TEST_F(BatchRun, JsonIsOneDocumentWithPatterns) {
  const Ran ran = Batch("'" + (SourceDir() / "examples/3el-20m.yag").string() +
                        "' absent.yag --json --patterns");
  // The absent design makes the status 1, yet standard output must still be one complete JSON
  // document, with that design's entry holding its error in the order given.
  EXPECT_EQ(ran.status, 1);
  const Json j = Json::parse(ran.out);
  EXPECT_EQ(j["program"], "qyx-batch");
  EXPECT_EQ(j["pattern_angles_deg"].size(), static_cast<std::size_t>(kAngleSteps));
  ASSERT_EQ(j["designs"].size(), 2u);
  const Json& design = j["designs"][0];
  EXPECT_EQ(design["design"]["Numel"], 3);
  EXPECT_EQ(design["centre_model"]["EqLen"].size(), 3u);
  ASSERT_EQ(design["points"].size(), static_cast<std::size_t>(kSweepPoints));
  // The array counts from 0 and the point numbers from 1, so index 18 is point 19, the last.
  EXPECT_EQ(design["points"][18]["point"], 19);
  EXPECT_EQ(design["points"][0]["e_plane_db"].size(), static_cast<std::size_t>(kAngleSteps));
  EXPECT_EQ(design["points"][0]["h_plane_db"][0], 0.0);  // the forward direction
  EXPECT_EQ(j["designs"][1]["file"], "absent.yag");
  EXPECT_TRUE(StartsWith(j["designs"][1]["error"], "absent.yag: File not found"));
}

TEST_F(BatchRun, PlotFilesForSeveralDesigns) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  PutFile("c.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  const Ran ran = Batch("a.yag c.yag --svg plot.svg --csv");
  ASSERT_EQ(ran.status, 0) << ran.err;
  // With several designs each one's stem goes before the extension: plot.svg and a.yag give
  // plot-a.svg, and plot.svg itself is not written. A single design, as below, uses the name
  // unchanged.
  EXPECT_TRUE(StartsWith(File("plot-a.svg"), "<?xml"));
  EXPECT_TRUE(StartsWith(File("plot-c.svg"), "<?xml"));
  EXPECT_EQ(File("plot.svg"), "<missing>");
  const Ran single = Batch("a.yag --svg one.svg");
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(StartsWith(File("one.svg"), "<?xml"));
}

TEST_F(BatchRun, PlotsThatWouldShareAFileAreBadUsage) {
  fs::create_directory("x");
  fs::create_directory("y");
  PutFile("x/a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  PutFile("y/a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  // Only the stem enters the plot's name, so both designs would be written to plot-a.svg. The
  // clash is bad usage, status 2, and no report goes out first.
  const Ran ran = Batch("x/a.yag y/a.yag --svg plot.svg");
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_NE(ran.err, "");
}

TEST_F(BatchRun, BadUsageExitsWith2) {
  // a.yag does not exist here, and the status must still be 2 rather than the 1 of an unreadable
  // design: the arguments are judged before any design is opened.
  for (const char* arguments :
       {"", "--frobnicate a.yag", "--patterns a.yag", "--csv --json a.yag", "--z0 0 a.yag",
        "--z0 fifty a.yag", "-j 0 a.yag", "--svg"}) {
    SCOPED_TRACE(arguments);
    const Ran ran = Batch(arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err, "");
  }
}

// nec2c is a test-time dependency that the set-up installs; the cross-check
// tests say so plainly when it is missing rather than failing obscurely.
TEST_F(BatchRun, CheckNecPrintsTheProgramBesideNec2cForEveryPoint) {
  SKIP_WITHOUT_NEC2C();
  PutFile("a.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  const Ran table = Batch("a.yag --check-nec");
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> lines = Lines(table.out);
  // The title, the column heading and one line for each sweep point.
  ASSERT_EQ(lines.size(), 2u + kSweepPoints);
  EXPECT_EQ(lines[0], "a.yag: QYX beside nec2c on the stepped deck (one wire per tube)");
  EXPECT_TRUE(StartsWith(lines[1], "Point Freq MHz  QYX dBi  NEC dBi   Diff"));
  EXPECT_TRUE(StartsWith(lines[2], "    1   14.000 ")) << lines[2];

  const Ran csv = Batch("a.yag --check-nec --csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> rows = Lines(csv.out);
  ASSERT_EQ(rows.size(), 1u + kSweepPoints);
  EXPECT_EQ(rows[0],
            "design,point,freq_mhz,qyx_gain_dbi,nec_gain_dbi,gain_diff_db,qyx_fb_db,nec_fb_db,"
            "fb_diff_db,qyx_feed_r_ohm,qyx_feed_x_ohm,nec_feed_r_ohm,nec_feed_x_ohm,nec_model,"
            "same_drive");
  // Starts at 1 to pass over the header, whose cells are not numbers. The 1e-5 margin below allows
  // for the rounding of the three printed figures.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = Fields(rows[i]);
    ASSERT_EQ(f.size(), 15u) << rows[i];
    EXPECT_EQ(f[13], "stepped");
    EXPECT_EQ(f[14], "1");
    // Each difference is the program's figure less nec2c's.
    EXPECT_NEAR(std::stod(f[5]), std::stod(f[3]) - std::stod(f[4]), 1e-5) << rows[i];
    EXPECT_NEAR(std::stod(f[8]), std::stod(f[6]) - std::stod(f[7]), 1e-5) << rows[i];
  }
  // Mid band the two methods agree on the gain of this HF beam.
  EXPECT_LT(std::fabs(std::stod(Fields(rows[10])[5])), 0.3) << rows[10];

  const Ran json = Batch("a.yag --check-nec --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const Json j = Json::parse(json.out);
  EXPECT_EQ(j["designs"][0]["nec_check"]["model"], "stepped");
  EXPECT_EQ(j["designs"][0]["nec_check"]["same_drive"], true);
  EXPECT_EQ(j["designs"][0]["nec_check"]["points"].size(), static_cast<std::size_t>(kSweepPoints));
}

TEST_F(BatchRun, CheckNecWithoutNec2cSaysSo) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  const Ran ran = RunCommand(fs::current_path(),
                             "PATH=/nonexistent " + std::string(QYX_BATCH_BINARY) +
                                 " a.yag --check-nec");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "qyx-batch: a.yag: nec2c is not installed (no nec2c on PATH); on Debian: "
            "apt-get install nec2c\n");
}

// Both failures of one design reach standard error: the plot's is not
// replaced by the check's.
TEST_F(BatchRun, PlotThatCannotBeWrittenAndCheckThatFailsAreBothReported) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  // The directory is absent and PATH holds no nec2c, so the plot and the check fail independently.
  // The exact text also fixes their order: plot first, then check.
  const Ran ran = RunCommand(fs::current_path(),
                             "PATH=/nonexistent " + std::string(QYX_BATCH_BINARY) +
                                 " a.yag --check-nec --svg no-such-dir/a.svg");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "qyx-batch: a.yag: the plot could not be written to no-such-dir/a.svg: No such file or "
            "directory\n"
            "qyx-batch: a.yag: nec2c is not installed (no nec2c on PATH); on Debian: "
            "apt-get install nec2c\n");
}

TEST_F(BatchRun, NecDeckFilesInEitherModel) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  PutFile("c.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  ASSERT_EQ(Batch("a.yag --nec a.nec --nec-model equivalent --csv").status, 0);
  ASSERT_EQ(Batch("a.yag --nec a-stepped.nec --csv").status, 0);  // the tubes, by default
  const std::string equivalent = File("a.nec");
  const std::string stepped = File("a-stepped.nec");
  EXPECT_TRUE(StartsWith(equivalent, "CM ")) << equivalent;
  EXPECT_NE(equivalent.find("\nEN"), std::string::npos);
  // Three wires in the equivalent model; four tubes an element, one wire
  // across the boom and three a side, in the stepped one.
  auto wires = [](const std::string& deck) {
    int n = 0;
    // A deck has one GW card for each wire, and the comparison adds 1 or 0 to the count.
    for (const std::string& line : Lines(deck)) n += StartsWith(line, "GW ");
    return n;
  };
  EXPECT_EQ(wires(equivalent), 3);
  // Three elements of 1 + 2 * 3 = 7 wires each, 21 in all.
  EXPECT_EQ(wires(stepped), 3 * 7);
  ASSERT_EQ(Batch("a.yag c.yag --nec deck.nec --csv").status, 0);
  EXPECT_TRUE(StartsWith(File("deck-a.nec"), "CM "));
  EXPECT_TRUE(StartsWith(File("deck-c.nec"), "CM "));
  EXPECT_EQ(Batch("a.yag --nec a.nec --nec-model thick").status, 2);
}

TEST_F(BatchRun, HelpNamesEveryOptionAndAnExample) {
  const Ran ran = Batch("--help");
  EXPECT_EQ(ran.status, 0);
  // The entries include the placeholder and the spelling of short and long forms, so a change to
  // how an option is shown in the help must be made here too.
  for (const char* option : {"--help", "--version", "--csv", "--json", "--patterns", "--svg FILE",
                             "--z0 OHMS", "-j,--jobs N", "--nec FILE", "--nec-model MODEL",
                             "--check-nec", "--nec-timeout SECONDS", "DESIGN", "Examples:",
                             "qyx-batch examples/*.yag --csv"}) {
    EXPECT_NE(ran.out.find(option), std::string::npos) << option;
  }
  const Ran version = Batch("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(StartsWith(version.out, "qyx-batch ")) << version.out;
}

}  // namespace
}  // namespace qyx::testing
