// qyx-batch's views for a person and for network tools, run as a program:
// the terminal table, the Touchstone file read back against the CSV's own
// figures, the overlay plot and the usage they refuse.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/millimetre_beam.h"
#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "../support/rendered_picture.h"
#include "model/model.h"

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

// `arguments` goes into the command line as it stands, so options, file names and any quoting are
// the caller's. The run's exit status, standard output and standard error come back in the Ran.
Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

// Empty parts in the middle are kept, so "a,,b" gives three and CSV columns hold their place. A
// trailing separator adds no part: "a\nb\n" gives two lines, not three.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

// Runs of blanks count as one separator, so the padded columns of a table row come out as plain
// words; a blank line gives none.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

using BatchViews = InTempDir;

// The CSV's rows of `design`, split into fields.
std::vector<std::vector<std::string>> CsvOf(const std::string& design, const std::string& extra = "") {
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and so cannot stand
  // in a function that returns rows.
  const Ran csv = Batch(design + " --csv " + extra);
  EXPECT_EQ(csv.status, 0) << csv.err;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : Split(csv.out, '\n')) rows.push_back(Split(row, ','));
  // Without the header line, index n is sweep point n + 1. The guard matters because erasing from
  // an empty vector is undefined.
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

TEST_F(BatchViews, TableRowsAgreeWithTheCsvFigures) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  const auto csv = CsvOf("a.yag");
  // Stops here on a short CSV, since the loop below indexes csv[n] without looking.
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(kSweepPoints));
  const Ran ran = Batch("a.yag --table");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> lines = Split(ran.out, '\n');
  // Five lines stand above the first sweep point, and at least one must follow the last. This
  // keeps lines[5 + n] in range.
  ASSERT_GT(lines.size(), 5u + kSweepPoints);
  EXPECT_EQ(lines[0], "a.yag: 5-element 20 m beam, phased driven pair");
  bool swr_under_2 = false;
  for (int n = 0; n < kSweepPoints; ++n) {
    const std::vector<std::string> w = Words(lines[5 + n]);
    const std::vector<std::string>& row = csv[n];
    ASSERT_EQ(w.size(), 10u) << lines[5 + n];
    // Freq, gain dBi, dBd, F/B, F/R, R, X, SWR, BW E, BW H, rounded.
    const int csv_column[10] = {2, 3, 4, 5, 6, 9, 10, 11, 7, 8};
    // Half a unit of the last place the table prints: a frequency with three decimals may differ
    // from the CSV by 0.0005, a bandwidth with one decimal by 0.05. The factor 1.0001 below leaves
    // room for floating-point error when a figure lies right on a rounding edge.
    const double half_unit[10] = {5e-4, 5e-3, 5e-3, 5e-3, 5e-3, 5e-3, 5e-3, 5e-3, 5e-2, 5e-2};
    for (int c = 0; c < 10; ++c) {
      EXPECT_NEAR(std::stod(w[c]), std::stod(row[csv_column[c]]), half_unit[c] * 1.0001)
          << "point " << n + 1 << " column " << c;
    }
    // Judged on the CSV's SWR rather than the table's rounded one, so a value such as 2.004 is not
    // taken for 2.
    swr_under_2 = swr_under_2 || std::stod(row[11]) <= 2;
  }
  // Checks the premise of the two "none" lines below. If the example ever reached SWR 2, the test
  // would stop here instead of blaming the table. With no point at or below 2, none can be at or
  // below 1.5 either.
  ASSERT_FALSE(swr_under_2);  // this beam's feed is far from 50 ohms
  EXPECT_NE(ran.out.find("\n  SWR <= 2          none\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("\n  SWR <= 1.5        none\n"), std::string::npos);
}

TEST_F(BatchViews, TouchstoneFileReadsBackAsTheCsvSwr) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  // The second value has a fraction, so the option line must carry it unrounded. Both passes write
  // a.s1p, so the second also needs --s1p to replace the file the first one left.
  for (const char* z0 : {"50", "12.5"}) {
    SCOPED_TRACE(z0);
    const auto csv = CsvOf("a.yag", std::string("--z0 ") + z0);
    const Ran ran = Batch(std::string("a.yag --s1p a.s1p --z0 ") + z0);
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::vector<std::vector<std::string>> data;
    std::string option;
    for (const std::string& line : Split(FileBytes("a.s1p"), '\n')) {
      // In a Touchstone file "!" starts a comment line. Blank lines are dropped too, or they would
      // count as data rows without words.
      if (line.empty() || line[0] == '!') continue;
      if (line[0] == '#') {
        option = line;
        continue;
      }
      data.push_back(Words(line));
    }
    // The option line fixes how the rows are read: frequency in MHz, then S11 as real and
    // imaginary part, referred to a resistance of z0 ohms.
    EXPECT_EQ(option, std::string("# MHz S RI R ") + z0);
    ASSERT_EQ(data.size(), static_cast<std::size_t>(kSweepPoints));
    for (int n = 0; n < kSweepPoints; ++n) {
      ASSERT_EQ(data[n].size(), 3u);
      EXPECT_EQ(std::stod(data[n][0]), std::stod(csv[n][2]));
      // |S11| = (SWR - 1) / (SWR + 1).
      const double swr = std::stod(csv[n][11]);
      // SWR carries no phase, so the magnitude of S11 is what can be compared: an SWR of 3 must
      // give (3 - 1) / (3 + 1) = 0.5.
      EXPECT_NEAR(std::hypot(std::stod(data[n][1]), std::stod(data[n][2])), (swr - 1) / (swr + 1), 1e-5);
    }
  }
}

TEST_F(BatchViews, TouchstoneWithoutAPhasingLineIsAFailureAndNoFile) {
  std::string design = FileBytes(SourceDir() / "examples/3el-20m.yag");
  // Ten characters replace ten, so the columns after them in the fixed-column file do not shift.
  // If the text were not in the example, find would give npos and replace would throw.
  design.replace(design.find("Zo =  50.0"), 10, "Zo =   0.0");
  PutFile("noline.yag", design);
  const Ran ran = Batch("noline.yag --s1p noline.s1p --csv");
  // Status 1 is for a sound command line whose design cannot give what was asked; bad usage ends
  // with 2 in the tests below.
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "qyx-batch: noline.yag: no sweep point has a feed impedance, so no Touchstone file was "
            "written to noline.s1p\n");
  EXPECT_FALSE(fs::exists("noline.s1p"));
}

TEST_F(BatchViews, OverlayDrawsEveryDesignInOnePicture) {
  PutFile("three.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  PutFile("five.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  const Ran ran = Batch("three.yag five.yag --svg cmp.svg --overlay --scale arrl --table");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::string svg = FileBytes("cmp.svg");
  // The angle brackets pin the words as the whole text of one SVG element, where a bare search
  // would also match part of a longer text.
  EXPECT_NE(svg.find(">2 designs compared<"), std::string::npos);
  EXPECT_NE(svg.find(">three: 3-element 20 m beam"), std::string::npos);
  EXPECT_NE(svg.find(">five: 5-element 20 m beam"), std::string::npos);
  EXPECT_NE(svg.find("ARRL log scale"), std::string::npos);
  // With --overlay the picture goes to the name given, and no file per design may appear beside
  // it.
  EXPECT_FALSE(fs::exists("cmp-three.svg"));
  EXPECT_FALSE(fs::exists("cmp-five.svg"));
  // Rendering the file shows that it is a picture an SVG reader accepts, which the text searches
  // above cannot tell.
  EXPECT_EQ(std::system((std::string(RSVG_CONVERT) + " cmp.svg -o cmp.png").c_str()), 0);
}

TEST_F(BatchViews, PlotOfADesignWhereNothingCouldBeComputedSaysSoAndFails) {
  // A band of 0.001 MHz, where the model marks every sweep point failed.
  std::string design = FileBytes(SourceDir() / "examples/3el-20m.yag");
  // Both replacements keep the length of the text they replace, 18 and 19 characters, so the fixed
  // columns stay aligned.
  design.replace(design.find(" FreqLow =  14.000"), 18, " FreqLow =    .001");
  design.replace(design.find(" FreqHigh =  14.350"), 19, " FreqHigh =    .001");
  PutFile("tiny.yag", design);
  const Ran ran = Batch("tiny.yag --svg tiny.svg --csv");
  EXPECT_EQ(ran.status, 1);
  // After the warnings that every element is far from resonance.
  const std::string last = "qyx-batch: tiny.yag: no sweep point could be computed; the plot shows "
                           "the design without figures\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap round and
  // substr would throw.
  ASSERT_GE(ran.err.size(), last.size());
  EXPECT_EQ(ran.err.substr(ran.err.size() - last.size()), last) << ran.err;
  // The plot is written even though the run fails, and it states the failure itself.
  EXPECT_NE(FileBytes("tiny.svg").find(">Nothing could be computed: "), std::string::npos);
}

TEST_F(BatchViews, NewOutputsKeepToTheOutputRules) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  PutFile("b.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  // The bytes from before the run, to show afterwards that the refused command left the input
  // alone.
  const std::string design = FileBytes("a.yag");
  // Never over an input or another output; nothing written then.
  const Ran onto_input = Batch("a.yag --s1p a.yag");
  EXPECT_EQ(onto_input.status, 2);
  EXPECT_EQ(onto_input.err,
            "qyx-batch: the Touchstone 1-port file a.yag (--s1p) is the design file a.yag, which is "
            "never written to; nothing was written\n");
  EXPECT_EQ(FileBytes("a.yag"), design);
  const Ran overlay_onto_input = Batch("a.yag b.yag --svg b.yag --overlay");
  EXPECT_EQ(overlay_onto_input.status, 2);
  EXPECT_EQ(FileBytes("b.yag"), FileBytes(SourceDir() / "examples/5el-20m.yag"));
  // Two outputs under one name: neither may be written, so the file must not exist afterwards.
  const Ran shared = Batch("a.yag --s1p x.out --svg x.out");
  EXPECT_EQ(shared.status, 2);
  EXPECT_FALSE(fs::exists("x.out"));
  // "-" is standard output, in place of the report.
  const Ran s1p = Batch("a.yag --s1p -");
  ASSERT_EQ(s1p.status, 0) << s1p.err;
  // The line breaks on both sides pin the option line as a whole line, with 50 ohms when --z0 is
  // not given.
  EXPECT_NE(s1p.out.find("\n# MHz S RI R 50\n"), std::string::npos) << s1p.out;
  EXPECT_EQ(s1p.out.find("Freq.="), std::string::npos);
  const Ran overlay = Batch("a.yag b.yag --svg - --overlay");
  ASSERT_EQ(overlay.status, 0) << overlay.err;
  // rfind from position 0 can match only at the very start, so nothing may come out ahead of the
  // XML declaration.
  EXPECT_EQ(overlay.out.rfind("<?xml", 0), 0u);
  EXPECT_NE(overlay.out.find(">2 designs compared<"), std::string::npos);
  // Two designs' Touchstone data, or a plot and a table, would both claim the one standard output,
  // so each is bad usage.
  EXPECT_EQ(Batch("a.yag b.yag --s1p -").status, 2);
  EXPECT_EQ(Batch("a.yag --svg - --table").status, 2);
}

TEST_F(BatchViews, HelpNamesTheViews) {
  const Ran ran = Batch("--help");
  EXPECT_EQ(ran.status, 0);
  for (const char* option : {"--table", "--svg FILE", "--overlay", "--scale SCALE", "--s1p FILE",
                             "--svg cmp.svg --overlay"}) {
    EXPECT_NE(ran.out.find(option), std::string::npos) << option;
  }
}

TEST_F(BatchViews, OptionsThatCannotWorkTogetherAreBadUsage) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  std::string seven;
  // Seven real, valid designs, so that the refusal comes from their number and not from a missing
  // file. Two are accepted in the overlay test above.
  for (int i = 0; i < 7; ++i) {
    PutFile("d" + std::to_string(i) + ".yag", FileBytes("a.yag"));
    seven += " d" + std::to_string(i) + ".yag";
  }
  for (const std::string& arguments :
       {std::string("a.yag --overlay"), std::string("a.yag --scale arrl"),
        std::string("a.yag --svg x.svg --scale log"), std::string("a.yag --table --csv"),
        std::string("a.yag --table --json"), std::string("a.yag --table --check-nec"),
        seven + " --svg x.svg --overlay"}) {
    SCOPED_TRACE(arguments);
    const Ran ran = Batch(arguments);
    EXPECT_EQ(ran.status, 2);
    // Refused before any work: no report on standard output, a reason on standard error and no
    // plot file.
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err, "");
    EXPECT_FALSE(fs::exists("x.svg"));
  }
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

class CutSheetProgram : public InTempDir {};

TEST_F(CutSheetProgram, PrintsEachElementAsCutInTheDesignsUnit) {
  WriteFileBytes("beam.toml", kMillimetreBeam);
  const Ran text = Batch("--cut-sheet beam.toml");
  ASSERT_EQ(text.status, 0) << text.err;
  // C = 2.2229 mm (20 mm boom at 144.997 MHz), added once: 1042.2229 mm,
  // cut to the nearest 0.5 mm by default, 1042.0; to each tip 521.111, and
  // so the one tube's exposed length, 521.0. The boom's ends are not given:
  // twice its 20 mm diameter beyond each end element, so element 1 is
  // drilled 40 mm from the rear end, and the boom is 40 + 830 + 40 mm.
  EXPECT_NE(text.out.find("boom correction 2.2 mm once per element"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nLengths to cut rounded to the nearest 0.5 mm; diameters and the boom "
                          "correction as worked\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("       1       40.0       1042.0         2.2   521.0     1       6.0     521.0\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("boom of 910.0 mm, rear end to front end\nElement 1 40.0 mm from the "
                          "rear end, element 3 40.0 mm from the front end, 830.0 mm apart (the "
                          "overhangs twice the boom's diameter, none being given)\n"),
            std::string::npos)
      << text.out;
  const Ran csv = Batch("--cut-sheet --csv beam.toml");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "element,position,full_length,boom_correction,tube,diameter,length,mounting,"
            "from_rear_end,centre_to_tip,exposed_length,half_length,gap,boom_length");
  EXPECT_NE(csv.out.find("\n3,830,942.22"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",2.22"), std::string::npos) << csv.out;

  // Bonded, of 6.35 mm rod: the fed element 2 cannot be bonded, so its row in
  // the text, the CSV and the picture holds its length insulated, 990 mm +
  // 2.2229 once, and says so; the others take it twice (1040 + 4.4457 mm).
  // Cut to the nearest 0.5 mm: 992.2229 is 1984.4 steps, 992.0; 1044.4457 is
  // 2088.9, 1044.5. 6.35 mm reads 6.4 as a builder rounds it (the float
  // holds 6.3499...), a diameter, not rounded to the step. The fed element
  // is cut in two: the band's default gap is 0.005 of the 2067.58 mm
  // wavelength, 10.338 mm, to the whole millimetre 10 mm, and each half
  // 496.111 - 5 = 491.11 mm, 491.0 cut.
  std::string bonded = kMillimetreBeam;
  bonded.replace(bonded.find("\"insulated\""), 11, "\"bonded\"");
  for (std::size_t at; (at = bonded.find("diameter = 6,")) != std::string::npos;) {
    bonded.replace(at, 13, "diameter = 6.35,");
  }
  WriteFileBytes("bonded.toml", bonded);
  const Ran sheet = Batch("--cut-sheet --svg bonded.svg bonded.toml");
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("       1       40.0       1044.5         4.4   522.0     1       6.4     522.0\n"
                           "       2      460.0        992.0         2.2   496.0     1       6.4     491.0"
                           "  insulated\n"
                           "         fed: two halves of 491.0 mm, each from the gap to the tip, "
                           "with 10.0 mm between them\n"),
            std::string::npos)
      << sheet.out;
  const std::string svg = FileBytes("bonded.svg");
  EXPECT_NE(svg.find("Element 2 at 460.0 mm from the rear end: 992.0 mm tip to tip, 496.0 mm "
                     "centre to each tip (boom correction 2.2), insulated from the boom: it is fed"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("491.0 of 6.4; fed: two halves of 491.0 mm, 10.0 mm apart"), std::string::npos);
  const Ran rows = Batch("--cut-sheet --csv bonded.toml");
  ASSERT_EQ(rows.status, 0) << rows.err;
  EXPECT_NE(rows.out.find("\n1,0,1044.44"), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find("\n2,420,992.22"), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find(",1,6.35,495,insulated,460,496.111"), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find(",491.11145,491.11145,10,910\n"), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find(",910\n3,830,944.44"), std::string::npos) << rows.out;

  // A boom too thick for the published correction: refused, no sheet.
  std::string thick = kMillimetreBeam;
  thick.replace(thick.find("diameter = 20"), 13, "diameter = 150");
  WriteFileBytes("thick.toml", thick);
  const Ran refused = Batch("--cut-sheet thick.toml");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("thick.toml: no cut sheet: the boom is 0.073 wavelength across"),
            std::string::npos)
      << refused.err;
}

// --cut-step rounds what is cut to the step asked for, and says so; a step
// that is none, or one without --cut-sheet, is bad usage.
TEST_F(CutSheetProgram, TheCutStepAskedForIsTheOneCutTo) {
  WriteFileBytes("beam.toml", kMillimetreBeam);
  // 1042.2229 mm to 1/16 in (1.5875 mm): 656.52 steps, 657,
  // 1042.9875 mm, shown at the tenth as 1043.0; 830 mm is 522.8 steps, 523,
  // 830.2625 mm, 830.3. To the tip, 521.111 mm, is 328.26 steps, 328,
  // 520.7; the rear overhang of 40 mm 25.2 steps, 25, 39.7; the boom of 910
  // mm 573.2 steps, 573, 909.6.
  const Ran sixteenth = Batch("--cut-sheet --cut-step 1/16in beam.toml");
  ASSERT_EQ(sixteenth.status, 0) << sixteenth.err;
  EXPECT_NE(sixteenth.out.find("\nLengths to cut rounded to the nearest 1/16 in; diameters and the "
                               "boom correction as worked\n"),
            std::string::npos)
      << sixteenth.out;
  EXPECT_NE(sixteenth.out.find("boom of 909.6 mm"), std::string::npos) << sixteenth.out;
  EXPECT_NE(sixteenth.out.find(", 830.3 mm apart"), std::string::npos) << sixteenth.out;
  EXPECT_NE(sixteenth.out.find("       1       39.7       1043.0         2.2   520.7     1       6.0     520.7\n"),
            std::string::npos)
      << sixteenth.out;
  const Ran none = Batch("--cut-sheet --cut-step none beam.toml");
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("\nLengths to cut not rounded to a step: as worked, to a builder's "
                          "decimals in millimetres\n"),
            std::string::npos)
      << none.out;
  EXPECT_NE(none.out.find("       1       40.0       1042.2         2.2"), std::string::npos) << none.out;
  // The CSV is a program's to read: the same whatever the step.
  const Ran csv = Batch("--cut-sheet --csv beam.toml");
  EXPECT_EQ(Batch("--cut-sheet --csv --cut-step 1cm beam.toml").out, csv.out);
  for (const std::string& arguments : {std::string("--cut-sheet --cut-step 0mm beam.toml"),
                                       std::string("--cut-sheet --cut-step 1furlong beam.toml"),
                                       std::string("--cut-sheet --cut-step 11cm beam.toml"),
                                       std::string("--cut-step 1mm beam.toml")}) {
    SCOPED_TRACE(arguments);
    const Ran bad = Batch(arguments);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("--cut-step"), std::string::npos) << bad.err;
  }
}

// Of several designs, the CSV's tube rows come first under their one header,
// then the matched ones' match rows, each naming its design by its place on
// the command line; the text sheet of a matched one ends with its match.
TEST_F(CutSheetProgram, AMatchedDesignsMatchFollowsEveryTubeRow) {
  std::string matched = kMillimetreBeam;
  matched.insert(matched.find("[[element]]"),
                 "[match]\nkind = \"hairpin\"\nz0 = 50\nwire = 2\nspacing = 20\nlength = 60\n");
  WriteFileBytes("beam.toml", kMillimetreBeam);
  WriteFileBytes("matched.toml", matched);
  const Ran one = Batch("--cut-sheet --csv beam.toml");
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string tubes = one.out.substr(one.out.find('\n') + 1);
  const Ran csv = Batch("--cut-sheet --csv beam.toml matched.toml beam.toml");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, one.out + tubes + tubes +
                         "\ndesign,match,fed_element,z0,wire_diameter,spacing,length,ratio\n"
                         "2,hairpin,2,50,2,20,60,\n");
  const Ran text = Batch("--cut-sheet matched.toml");
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string line =
      "into the next larger one.\nMatch at element 2's feed: hairpin of 2.0 mm wire at 20.0 mm "
      "centres, 60.0 mm from the feed to the short, for a 50.0 ohm line\n";
  ASSERT_GE(text.out.size(), line.size());
  EXPECT_EQ(text.out.substr(text.out.size() - line.size()), line) << text.out;
}

// The trial beam: a 7-element 70 cm beam of 6 mm rod through a 20 mm boom,
// bonded, its ends 30 mm beyond the end elements, the driven element 2 fed
// with a 10 mm gap.
std::string TrialBeam() { return FileBytes(SourceDir() / "examples" / "7el-70cm-bonded.toml"); }

// The whitespace-separated words of `text`, for text taken out of a page
// whose spacing the extractor chooses.
std::vector<std::string> WordsOf(const std::string& text) { return Words(text); }

bool HasWords(const std::vector<std::string>& words, const std::vector<std::string>& run) {
  return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

TEST_F(CutSheetProgram, TheTrialBeamIsDrilledFromTheBoomsRearEnd) {
  WriteFileBytes("trial.toml", TrialBeam());
  const Ran text = Batch("--cut-sheet trial.toml");
  ASSERT_EQ(text.status, 0) << text.err;
  // By hand: 30 mm of boom behind the reflector, then the positions 0, 140,
  // 195, 305, 440, 595 and 760 mm: holes at 30, 170, 225, 335, 470, 625 and
  // 790 mm from the rear end, and a boom of 30 + 760 + 30 = 820 mm. The
  // correction at the 434.97 MHz centre (wavelength 689.23 mm) is
  // 20 (12.5975 b - 114.5 b^2), b = 0.029018: 5.3828 mm. The driven
  // element, 2 x 165.3 mm, is cut insulated, once: 335.98, 336.0 to the
  // half millimetre; to each tip 167.99, 168.0; each half (335.98 - 10) / 2
  // = 162.99, 163.0. The reflector, bonded, takes it twice: 350.77, 351.0.
  EXPECT_NE(text.out.find("7 elements on a boom of 820.0 mm, rear end to front end\n"
                          "Element 1 30.0 mm from the rear end, element 7 30.0 mm from the front "
                          "end, 760.0 mm apart\n"),
            std::string::npos)
      << text.out;
  const std::vector<std::string> rows[] = {
      {"1", "30.0", "351.0", "10.8", "175.5", "1", "6.0", "175.5"},
      {"2", "170.0", "336.0", "5.4", "168.0", "1", "6.0", "163.0", "insulated"},
      {"fed:", "two", "halves", "of", "163.0", "mm,"},
      {"3", "225.0", "321.0"}, {"4", "335.0", "316.0"}, {"5", "470.0", "313.0"},
      {"6", "625.0", "311.0"}, {"7", "790.0", "307.0", "10.8", "153.5"},
  };
  const std::vector<std::string> words = WordsOf(text.out);
  for (const auto& row : rows) EXPECT_TRUE(HasWords(words, row)) << row[0] << " " << row[1];
  // The CSV gives the same figures in full.
  const Ran csv = Batch("--cut-sheet --csv trial.toml");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("\n2,140,335.98"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",1,6,165.3,insulated,170,167.99"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",10,820\n3,195,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\n7,760,306.76"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",bonded,790,153.38"), std::string::npos) << csv.out;
}

TEST_F(CutSheetProgram, ThePdfPageIsTheBeamToScaleAndTheSheet) {
  WriteFileBytes("trial.toml", TrialBeam());
  const Ran ran = Batch("--cut-sheet --pdf trial.pdf trial.toml");
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The sheet is printed as ever beside the page.
  EXPECT_EQ(ran.out, Batch("--cut-sheet trial.toml").out);
  const std::string pdf = FileBytes("trial.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  const Ran info = RunCommand(std::string(PDFINFO) + " trial.pdf");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info.out;
  // Its text, as a reader takes it off the page.
  const Ran extracted = RunCommand(std::string(PDFTOTEXT) + " -layout trial.pdf -");
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const std::vector<std::string> words = WordsOf(extracted.out);
  for (const std::vector<std::string>& run : std::vector<std::vector<std::string>>{
           {"7-element", "70", "cm,", "6", "mm", "rod", "on", "a", "20", "mm", "bonded", "boom"},
           {"drawn", "to", "scale", "1:5:"},
           {"front", "end,", "820.0", "mm"},
           {"2", "170.0", "336.0", "5.4", "168.0", "1", "6.0", "163.0", "insulated"},
           {"7", "790.0", "307.0", "10.8", "153.5", "1", "6.0", "153.5"},
           {"Cut", "each", "tube", "longer"}}) {
    EXPECT_TRUE(HasWords(words, run)) << run[0] << " " << run[1] << "\n" << extracted.out;
  }
  // The drawing as a person sees it, rendered at 50 dots an inch: at 1:5
  // the 820 mm boom is 164 mm long on paper, 322.8 dots, and the 351 mm
  // reflector 70.2 mm, 138.2 dots.
  const Ran rendered = RunCommand(std::string(PDFTOPPM) + " -r 50 -png trial.pdf page");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const Picture p = ReadPng("page-1.png");
  ASSERT_GT(p.width, 0u);
  EXPECT_NEAR(p.width, 595.276 / 72 * 50, 1.0);
  const Rgb grey = ColourOf("#808080"), blue = ColourOf("#1f4f99");
  unsigned most = 0, left = 0, right = 0;
  for (unsigned y = 0; y < p.height; ++y) {
    unsigned count = 0, first = p.width, last = 0;
    for (unsigned x = 0; x < p.width; ++x) {
      if (Near(p, (std::size_t{y} * p.width + x) * 3, grey)) {
        ++count;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    if (count > most) std::tie(most, left, right) = std::tuple{count, first, last};
  }
  EXPECT_NEAR(right + 1 - left, 164 / 25.4 * 50, 2.0);
  // The columns of the element colour: seven, the first as tall as the
  // reflector, the first 30 mm (6 on paper, 11.8 dots) in from the rear end.
  std::vector<std::pair<unsigned, unsigned>> columns;  // x, height
  for (unsigned x = 0; x < p.width; ++x) {
    unsigned top = p.height, bottom = 0;
    for (unsigned y = 0; y < p.height; ++y) {
      if (Near(p, (std::size_t{y} * p.width + x) * 3, blue)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (bottom > top + 40 && (columns.empty() || x > columns.back().first + 1)) {
      columns.push_back({x, bottom + 1 - top});
    } else if (bottom > top + 40) {
      columns.back().first = x;  // the same element, a column further
    }
  }
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_NEAR(columns[0].second, 70.2 / 25.4 * 50, 2.0);
  EXPECT_NEAR(columns[0].first - left, 6 / 25.4 * 50, 2.0);
}

// A design named where an output file belongs, given after the option by
// mistake, once had the plot, the deck or the Touchstone file written over
// it; it is refused, and the design kept.
TEST_F(CutSheetProgram, ADesignIsNeverTakenForAnOutputFile) {
  WriteFileBytes("trial.toml", TrialBeam());
  WriteFileBytes("beam.toml", kMillimetreBeam);
  WriteFileBytes("old.yag", "a fixed-column design\n");
  WriteFileBytes("OLD.TOML", "label = \"a design half written\"\n");
  for (const std::string& arguments :
       {std::string("--cut-sheet --svg beam.toml trial.toml"), std::string("--svg beam.toml trial.toml"),
        std::string("--nec OLD.TOML trial.toml"), std::string("--s1p old.yag trial.toml"),
        std::string("--cut-sheet --pdf beam.toml trial.toml")}) {
    SCOPED_TRACE(arguments);
    const Ran ran = Batch(arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(ran.err.find("a design is never written over") != std::string::npos ||
                ran.err.find("does not end in .pdf") != std::string::npos)
        << ran.err;
  }
  EXPECT_EQ(FileBytes("beam.toml"), kMillimetreBeam);
  EXPECT_EQ(FileBytes("old.yag"), "a fixed-column design\n");
  EXPECT_EQ(FileBytes("OLD.TOML"), "label = \"a design half written\"\n");
  // A new file of such a name is written, as it always was.
  const Ran fresh = Batch("--svg new.yag trial.toml");
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(FileBytes("new.yag").substr(0, 5), "<?xml");
}

// A file that has no place for the feed gap says it leaves it out; TOML
// keeps it.
TEST_F(CutSheetProgram, AConversionThatCannotKeepTheFeedGapSaysSo) {
  WriteFileBytes("trial.toml", TrialBeam());
  std::string phased = FileBytes(SourceDir() / "examples" / "5el-20m.toml");
  phased.replace(phased.find("[feed]\n"), 7, "[feed]\ngap = 2\n");
  WriteFileBytes("phased.toml", phased);
  const struct {
    const char* arguments;
    const char* said;  // empty: nothing
  } cases[] = {
      {"--convert t.maa trial.toml", "a .maa file has no place for the feed gap; t.maa leaves it out"},
      {"--convert p.yag phased.toml",
       "the fixed-column file has no place for the feed gap; p.yag leaves it out"},
      {"--convert t.toml trial.toml", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err.find("feed gap") != std::string::npos, *c.said != '\0') << ran.err;
    if (*c.said) {
      EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    }
  }
  EXPECT_NE(FileBytes("t.toml").find("gap = 10  # between the fed element's halves\n"),
            std::string::npos);
}

// What the page cannot be asked for: without a sheet, two designs on
// standard output, standard output beside the CSV; a page that cannot be
// written leaves the sheet said and the run failed; one on standard output
// takes the sheet's place there.
TEST_F(CutSheetProgram, APdfPageIsWrittenWhereItCanBeAndRefusedWhereNot) {
  WriteFileBytes("trial.toml", TrialBeam());
  WriteFileBytes("beam.toml", kMillimetreBeam);
  for (const std::string& arguments :
       {std::string("--pdf x.pdf trial.toml"), std::string("--cut-sheet --pdf - trial.toml beam.toml"),
        std::string("--cut-sheet --csv --pdf - trial.toml"), std::string("--cut-sheet --pdf trial.toml"),
        std::string("--cut-sheet --pdf trial.toml beam.toml"),
        std::string("--cut-sheet --pdf - --svg - trial.toml"),
        std::string("--cut-sheet --pdf beam.toml trial.toml")}) {
    SCOPED_TRACE(arguments);
    const Ran bad = Batch(arguments);
    EXPECT_EQ(bad.status, 2) << bad.err;
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err, "");
    EXPECT_FALSE(fs::exists("x.pdf"));
  }
  // A design named where the page's file belongs is never written over.
  EXPECT_EQ(FileBytes("trial.toml"), TrialBeam());
  EXPECT_EQ(FileBytes("beam.toml"), kMillimetreBeam);
  const Ran piped = Batch("--cut-sheet --pdf - trial.toml");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(0, 5), "%PDF-");
  EXPECT_EQ(piped.out.find("Cut sheet, lengths"), std::string::npos);
  const Ran unwritable = Batch("--cut-sheet --pdf no/such/folder/x.pdf trial.toml");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("the cut sheet's page could not be written to no/such/folder/x.pdf"),
            std::string::npos)
      << unwritable.err;
  // A fixed-column label of any bytes (a stray byte of another encoding, a
  // control character) reaches the page as the plots show text, and the
  // page is still one valid page.
  std::string yag = FileBytes(SourceDir() / "examples" / "3el-20m.yag");
  yag.replace(0, 12, "\xff\xfe\x01 labelled");
  WriteFileBytes("odd.yag", yag);
  const Ran odd = Batch("--cut-sheet --pdf odd.pdf odd.yag");
  ASSERT_EQ(odd.status, 0) << odd.err;
  const Ran odd_info = RunCommand(std::string(PDFINFO) + " odd.pdf");
  ASSERT_EQ(odd_info.status, 0) << odd_info.err;
  EXPECT_NE(odd_info.out.find("Pages:           1\n"), std::string::npos) << odd_info.out;
  EXPECT_NE(RunCommand(std::string(PDFTOTEXT) + " odd.pdf -").out.find("labelled"), std::string::npos);
  // Of several designs, one page each, named after each.
  const Ran two = Batch("--cut-sheet --pdf pages.pdf trial.toml beam.toml");
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(FileBytes("pages-trial.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(FileBytes("pages-beam.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

class MatchProgram : public InTempDir {};

// A beam matched to a 28.5 ohm line (a 1:1 balun, so the line sees the
// feed itself) is read on 28.5 ohms in every output that gives an SWR,
// unless --z0 names another line, which is then said.
TEST_F(MatchProgram, AMatchedDesignIsReadOnItsOwnLine) {
  const std::string elements =
      "[[element]]\nspacing = 120\ntubes = [ { diameter = 1, length = 212 } ]\n"
      "[[element]]\nspacing = 100\ntubes = [ { diameter = 1, length = 200 } ]\n"
      "[[element]]\ntubes = [ { diameter = 1, length = 190 } ]\n";
  const std::string head =
      "[band]\nlow = 14.0\nhigh = 14.35\n[feed]\nkind = \"single\"\nelement = 2\n";
  WriteFileBytes("m28.toml", head + "[match]\nkind = \"balun\"\nz0 = 28.5\nratio = 1\n" + elements);
  WriteFileBytes("plain.toml", head + elements);
  // The SWR of a row's feed R + jX on z0, by hand: |G| = |Z - z0| / |Z + z0|.
  auto swr_of = [](double r, double x, double z0) {
    const double g = std::hypot(r - z0, x) / std::hypot(r + z0, x);
    return (1 + g) / (1 - g);
  };
  struct Asked {
    const char* options;
    double z0;
    bool warned;
  } const asked[] = {{"", 28.5, false}, {"--z0 50 ", 50, true}, {"--z0 28.5 ", 28.5, false}};
  for (const Asked& c : asked) {
    SCOPED_TRACE(c.options);
    const Ran table = Batch(std::string("--table ") + c.options + "m28.toml");
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = Split(table.out, '\n');
    ASSERT_GT(lines.size(), 5u);
    EXPECT_NE(lines[1].find(std::string("SWR on ") + (c.z0 == 50 ? "50" : "28.5") + " ohms"),
              std::string::npos)
        << lines[1];
    const std::vector<std::string> row = Words(lines[5]);
    ASSERT_EQ(row.size(), 10u) << lines[5];
    EXPECT_NEAR(std::stod(row[7]), swr_of(std::stod(row[5]), std::stod(row[6]), c.z0), 0.006)
        << lines[5];
    EXPECT_EQ(table.err, c.warned ? "qyx-batch: m28.toml: warning: the SWR is on the 50 ohms of "
                                    "--z0, not on the 28.5 ohm line the design's match is for\n"
                                  : "");
  }
  // JSON: the head keeps the run's reference, each design names its own.
  const Ran json = Batch("--json m28.toml plain.toml");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"z0_ohm\":50.0,\"designs\""), std::string::npos) << json.out.substr(0, 200);
  EXPECT_NE(json.out.find("\"z0_ohm\":28.5,\"points\""), std::string::npos);
  EXPECT_NE(json.out.find("\"z0_ohm\":50.0,\"points\""), std::string::npos);
  // The Touchstone file's reference and the plot's charts.
  ASSERT_EQ(Batch("m28.toml --s1p m28.s1p --svg m28.svg").status, 0);
  EXPECT_NE(FileBytes("m28.s1p").find("\n# MHz S RI R 28.5\n"), std::string::npos);
  EXPECT_NE(FileBytes("m28.svg").find("SWR on 28.5 ohms"), std::string::npos);
  // Designs of two lines in one plot: on the run's 50 ohms, said once.
  const Ran overlay = Batch("m28.toml plain.toml --svg both.svg --overlay");
  ASSERT_EQ(overlay.status, 0) << overlay.err;
  EXPECT_EQ(overlay.err, "qyx-batch: warning: the designs' matches are for different lines, so the "
                         "overlay's SWR is on 50 ohms\n");
  EXPECT_NE(FileBytes("both.svg").find("SWR on 50 ohms"), std::string::npos);
}

TEST_F(MatchProgram, AHairpinIsSizedWrittenAndTakenAtTheLine) {
  const std::string start = (SourceDir() / "examples" / "3el-20m-single.toml").string();
  // Sized on QYX's model, so that its table sees the line it was sized for.
  const Ran ran = Batch("--match hairpin matched.toml --size-in qyx --hairpin-wire 0.25in "
                        "--hairpin-spacing 3in " + start);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("Hairpin across the feed: "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("sees 50.0"), std::string::npos) << ran.out;
  const std::string matched = FileBytes("matched.toml");
  EXPECT_NE(matched.find("[match]\nkind = \"hairpin\""), std::string::npos) << matched;
  // The table is taken at the line: at the band's middle point the SWR is
  // close to 1; the CSV keeps the feed's own impedance beside that SWR.
  const Ran table = Batch("--table matched.toml");
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("  14.175 "), std::string::npos) << table.out;
  const std::size_t at = table.out.find("  14.175 ");
  std::istringstream middle(table.out.substr(at, table.out.find('\n', at) - at));
  std::string freq, gain, dbd, fb, fr, r, x, swr;
  middle >> freq >> gain >> dbd >> fb >> fr >> r >> x >> swr;
  EXPECT_LT(std::stod(swr), 1.05) << middle.str();
  EXPECT_GE(std::stod(swr), 1.0) << middle.str();
  const Ran json = Batch("--json matched.toml");
  EXPECT_NE(json.out.find("\"line_r_ohm\""), std::string::npos);

  // Never over a file, never a fixed-column file, never a line below the
  // feed resistance.
  const Ran again = Batch("--match hairpin matched.toml " + start);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(FileBytes("matched.toml"), matched);
  EXPECT_EQ(Batch("--match hairpin m.yag " + start).status, 2);
  const Ran low = Batch("--match hairpin low.toml --z0 10 " + start);
  EXPECT_EQ(low.status, 1);
  EXPECT_NE(low.err.find("a hairpin cannot match it"), std::string::npos) << low.err;
  EXPECT_EQ(File("low.toml"), "<missing>");
  // No match of a kind there is none of, and nothing is written.
  const Ran omega = Batch("--match omega omega.toml " + start);
  EXPECT_EQ(omega.status, 2);
  EXPECT_EQ(omega.err,
            "qyx-batch: --match takes hairpin, balun, gamma, t-match or quarter-wave, not "
            "'omega'\n");
  EXPECT_EQ(File("omega.toml"), "<missing>");
}

// nec2c's impedance at the band's middle point in `--check-nec`'s report of
// `design`, as the sizing prints one: "29.34 + j2.32".
std::string NecLineAtMiddle(const std::string& design) {
  // Runs the check on `design` and picks out the row of sweep point 10, the middle of the 19. Its
  // last three words are resistance, sign and reactance: "29.34", "+j", "2.32" become "29.34 +
  // j2.32".
  const Ran check = Batch("--check-nec " + design);
  EXPECT_EQ(check.status, 0) << check.err;
  for (const std::string& line : Split(check.out, '\n')) {
    const std::vector<std::string> w = Words(line);
    if (w.size() < 3 || w[0] != "10") continue;
    const std::string& sign = w[w.size() - 2];
    return w[w.size() - 3] + (sign == "-j" ? " - j" : " + j") + w.back();
  }
  // Without such a row the test is marked failed, and the empty text returned keeps the caller
  // from parsing a made-up figure.
  ADD_FAILURE() << check.out;
  return "";
}

TEST_F(MatchProgram, NecStandsBesideTheSizingAndCanSizeTheMatchItself) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const std::string start = (SourceDir() / "examples" / "3el-20m-single.toml").string();
  // Sized on QYX's feed, as asked: beside it, what nec2c's own run of the
  // matched design gives the line (QYX's feed resistance is some way from
  // nec2c's).
  const Ran qyx = Batch("--match hairpin q.toml --size-in qyx " + start);
  ASSERT_EQ(qyx.status, 0) << qyx.err;
  const std::string nec_line = NecLineAtMiddle("q.toml");
  EXPECT_NE(qyx.out.find("In nec2c (stepped deck) at 14.175 MHz: feed "), std::string::npos)
      << qyx.out;
  EXPECT_NE(qyx.out.find("through the match the line sees " + nec_line + " ohms, SWR "),
            std::string::npos)
      << nec_line << "\n" << qyx.out;

  EXPECT_NE(qyx.out.find("Sized on QYX's model, as asked"), std::string::npos) << qyx.out;

  // Sized on nec2c's feed, without asking where nec2c is installed: nec2c's
  // run of the matched design, the hairpin in the deck, sees the line's 50
  // ohms at the band's middle point; QYX's own sizing stands beside, the
  // one --size-in qyx gives.
  const Ran nec = Batch("--match hairpin n.toml " + start);
  ASSERT_EQ(nec.status, 0) << nec.err;
  // The same report as --size-in nec's, below the heading that names OUT.
  const std::string asked = Batch("--match hairpin n2.toml --size-in nec " + start).out;
  EXPECT_EQ(asked.substr(asked.find('\n')), nec.out.substr(nec.out.find('\n')));
  EXPECT_NE(nec.out.find("Sized in nec2c (stepped deck); beside it, QYX's own sizing"),
            std::string::npos) << nec.out;
  const std::size_t cut = qyx.out.find("Driven element's outer tube ");
  ASSERT_NE(cut, std::string::npos) << qyx.out;
  const std::string qyx_cut = qyx.out.substr(cut + 28, qyx.out.find(" (one side)", cut) - cut - 28);
  EXPECT_NE(nec.out.find("QYX's own sizing: outer tube " + qyx_cut + ", hairpin "),
            std::string::npos) << qyx_cut << "\n" << nec.out;
  EXPECT_NE(nec.out.find("14.175 MHz, in nec2c (stepped deck), feed at element 2"), std::string::npos)
      << nec.out;
  EXPECT_NE(nec.out.find("QYX's model at 14.174 MHz: feed "), std::string::npos) << nec.out;
  const std::vector<std::string> z = Words(NecLineAtMiddle("n.toml"));
  ASSERT_EQ(z.size(), 3u);
  const double r = std::stod(z[0]);
  const double x = std::stod(z[2].substr(1)) * (z[1] == "-" ? -1 : 1);
  EXPECT_LT(std::hypot(r - 50, x), 0.5) << r << " " << x;
  EXPECT_NE(FileBytes("n.toml"), FileBytes("q.toml"));
}

// The SWR nec2c's --check-nec sees at the band's middle point on `z0`.
double NecSwrAtMiddle(const std::string& design, double z0) {
  const std::vector<std::string> z = Words(NecLineAtMiddle(design));
  if (z.size() != 3) return 1e9;
  const std::complex<double> line(std::stod(z[0]),
                                  std::stod(z[2].substr(1)) * (z[1] == "-" ? -1 : 1));
  const double rho = std::abs((line - z0) / (line + z0));
  return (1 + rho) / (1 - rho);
}

// A hairpin sized as qyx-batch sizes it unasked, on a single-fed beam at
// HF, at UHF onto a 75 ohm line (in nec2c the 70 cm beam stands above 50
// ohms with its feed already capacitive, so no hairpin takes it to 50) and
// on the phased pair's fed element, leaves nec2c's line
// near its z0 at the band centre.
TEST_F(MatchProgram, TheHairpinSizedUnaskedGivesNec2cTheLineAtTheBandCentre) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const struct {
    const char* design;
    const char* options;
    double z0;
  } cases[] = {
      {"3el-20m-single.toml", "", 50},
      {"3el-20m-single.toml", "--hairpin-wire 0.25in --hairpin-spacing 3in ", 50},
      {"20el-70cm-single.toml", "--z0 75 ", 75},
      {"5el-20m.toml", "--z0 25 ", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.design) + " " + c.options);
    std::filesystem::remove("m.toml");
    const Ran ran = Batch(std::string("--match hairpin m.toml ") + c.options +
                          (SourceDir() / "examples" / c.design).string());
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Sized in nec2c"), std::string::npos) << ran.out;
    EXPECT_LE(NecSwrAtMiddle("m.toml", c.z0), 1.2);
  }
}

// A 4:1 balun on a feed above 12.5 ohms can make the line worse than the
// feed alone: the 70 cm beam's 58.54 - j16.61 ohms in QYX's model is SWR
// 1.41 on 50 ohms, and 234.16 - j66.44 through the balun SWR 5.08 (worked by
// hand). It is written, as asked, with a warning on standard error and in
// the report; a 2 m phased beam's 6.52 ohms is helped and draws none.
TEST_F(MatchProgram, ABalunThatMakesTheLineWorseIsWrittenWithAWarning) {
  const std::string worse = (SourceDir() / "examples" / "20el-70cm-single.toml").string();
  const Ran ran = Batch("--match balun b.toml --size-in qyx " + worse);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(File("b.toml"), "<missing>");
  EXPECT_NE(ran.out.find("SWR 5.08 (1.41 without it)\n"), std::string::npos) << ran.out;
  const std::string warning = "the 4:1 balun makes the line's SWR worse at the band centre, 5.08 "
                              "against 1.41 without it: it suits a feed near 12.50 ohms, and this "
                              "one is 58.54 - j16.61 ohms";
  EXPECT_EQ(ran.err, "qyx-batch: " + worse + ": warning: " + warning + "\n");
  EXPECT_NE(ran.out.find("\nWarning: " + warning + "\n"), std::string::npos) << ran.out;
  // Read again, as a file edited by hand would be, it is still said.
  const Ran table = Batch("--table b.toml");
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.err.find("qyx-batch: b.toml: warning: the 4:1 balun of the [match] makes the "
                           "line's SWR worse at 435.000 MHz, "),
            std::string::npos) << table.err;
  EXPECT_NE(table.err.find(" without it on its 50 ohm line: it suits a feed near 12.50 ohms\n"),
            std::string::npos) << table.err;
  const Ran better = Batch("--match balun c.toml --size-in qyx " +
                           (SourceDir() / "examples" / "12el-2m.toml").string());
  ASSERT_EQ(better.status, 0) << better.err;
  EXPECT_EQ(better.err, "");
  EXPECT_EQ(better.out.find("Warning"), std::string::npos) << better.out;
  EXPECT_EQ(Batch("--table c.toml").err, "");
}

// A gamma, a T and a quarter-wave transformer, each sized by qyx-batch on
// a single-fed beam at HF and at UHF: nec2c's own run of the written design
// (--check-nec, the rods as wires and the capacitor an LD card, the cable a
// TL card) sees the line at an SWR of 1.2 or less at the band centre, and
// the match reads back from the file as written.
TEST_F(MatchProgram, AGammaATMatchAndAQuarterWaveEachGiveNec2cTheLine) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const struct {
    const char* kind;
    const char* design;
    const char* options;
    const char* kept;  // in the written [match]
  } cases[] = {
      {"gamma", "3el-20m-single.toml", "", "rod_diameter = 0.5\n"},
      {"gamma", "3el-20m-single.toml", "--rod-diameter 0.375in --rod-spacing 4in ",
       "rod_diameter = 0.375\nrod_spacing = 4  #"},
      {"gamma", "20el-70cm-single.toml", "", "rod_diameter = 2\nrod_spacing = 16  #"},
      {"t-match", "3el-20m-single.toml", "", "capacitance = "},
      {"t-match", "20el-70cm-single.toml", "--rod-diameter 3mm ", "rod_diameter = 3\n"},
      {"quarter-wave", "3el-20m-single.toml", "", "cable = '2 x RG-59 in parallel'\n"},
      {"quarter-wave", "20el-70cm-single.toml", "", "cable = 'RG-58'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.design + " " + c.options);
    std::filesystem::remove("m.toml");
    const Ran ran = Batch(std::string("--match ") + c.kind + " m.toml " + c.options +
                          (SourceDir() / "examples" / c.design).string());
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string written = FileBytes("m.toml");
    EXPECT_NE(written.find(std::string("[match]\nkind = \"") + c.kind + "\""), std::string::npos)
        << written;
    EXPECT_NE(written.find(c.kept), std::string::npos) << written;
    EXPECT_LE(NecSwrAtMiddle("m.toml", 50), 1.2) << ran.out;
    // Read back and written again, the same bytes.
    const Ran again = Batch("--convert m2.toml m.toml");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(FileBytes("m2.toml"), written);
    std::filesystem::remove("m2.toml");
  }
}

// What a gamma or T cannot be sized for is refused, and nothing written: a
// phased pair (its fed element has the phasing line's gap), QYX's model
// (which has no figure for rods), a rod no further from the element than
// their radii.
TEST_F(MatchProgram, AGammaIsRefusedWhereItCannotBeSized) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const std::string single = (SourceDir() / "examples" / "3el-20m-single.toml").string();
  const struct {
    std::string arguments;
    int status;
    const char* said;
  } cases[] = {
      {"--match gamma g.toml " + (SourceDir() / "examples" / "5el-20m.toml").string(), 1,
       "no gamma match: a gamma match feeds a single-fed design's driven element"},
      {"--match t-match g.toml --size-in qyx " + single, 1,
       "no t-match match: a T match is sized in nec2c alone, where its rods are modelled as "
       "wires; QYX's model has no figure for it"},
      // 1 in element, 0.5 in rod: their centres must be more than 0.75 in apart.
      {"--match gamma g.toml --rod-spacing 0.7in " + single, 1,
       "no gamma match: the rod's centre must be further from the element's than their two "
       "radii, 0.750 in"},
      {"--match gamma g.toml --rod-diameter 0 " + single, 2,
       "--rod-diameter and --rod-spacing take a length above 0"},
      {"--match quarter-wave g.toml --cable RG-999 " + single, 1,
       "no quarter-wave match: the cable must be one of the table's: \"RG-58\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << ran.err;
    EXPECT_EQ(File("g.toml"), "<missing>");
  }
}

TEST_F(MatchProgram, WithoutNec2cTheSizingInQyxStandsAloneAndTheOneInNecIsRefused) {
  const std::string start = (SourceDir() / "examples" / "3el-20m-single.toml").string();
  const std::string no_nec = "PATH=/nonexistent " + std::string(QYX_BATCH_BINARY) + " ";
  const Ran qyx = RunCommand(no_nec + "--match hairpin q.toml " + start);
  ASSERT_EQ(qyx.status, 0) << qyx.err;
  EXPECT_NE(qyx.out.find("No nec2c figures beside: nec2c is not installed"), std::string::npos)
      << qyx.out;
  EXPECT_NE(qyx.out.find("Sized on QYX's model, nec2c not being installed"), std::string::npos)
      << qyx.out;
  EXPECT_NE(File("q.toml"), "<missing>");
  const Ran nec = RunCommand(no_nec + "--match hairpin n.toml --size-in nec " + start);
  EXPECT_EQ(nec.status, 1);
  EXPECT_NE(nec.err.find("no hairpin match: nec2c: nec2c is not installed"), std::string::npos)
      << nec.err;
  EXPECT_EQ(File("n.toml"), "<missing>");
  EXPECT_EQ(Batch("--size-in nec " + start).status, 2);
  EXPECT_EQ(Batch("--match hairpin m.toml --size-in neck " + start).status, 2);
  EXPECT_EQ(File("m.toml"), "<missing>");
}

}  // namespace
}  // namespace qyx::testing

namespace qyx::testing {
namespace {

using FeedlineProgram = InTempDir;

// The CSV's rows of `design` by column name.
std::vector<std::map<std::string, std::string>> NamedCsv(const std::string& out) {
  std::vector<std::map<std::string, std::string>> rows;
  const std::vector<std::string> lines = Split(out, '\n');
  if (lines.empty()) return rows;
  const std::vector<std::string> names = Split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = Split(lines[i], ',');
    cells.resize(names.size());
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < names.size(); ++c) row[names[c]] = cells[c];
    rows.push_back(std::move(row));
  }
  return rows;
}

// 30 m of RG-213 from the 5-element beam's feed: every row's figures are
// what such a line makes of that row's own feed. By hand, for each row:
//   ML = 30 m x (0.185302 sqrt(f) + 0.00189858 f) / 30.48 dB (RG-213's fit);
//   |G| = (s - 1) / (s + 1) of the feed's SWR s on 50 ohms (no match: the
//   line's load is the feed);
//   the shack's |Gin| = |G| 10^(-ML / 10), and its SWR (1 + |Gin|) / (1 - |Gin|);
//   the total loss 10 log10[(a^2 - |G|^2) / (a (1 - |G|^2))], a = 10^(ML / 10);
//   the shack's impedance reflects |Gin| on 50 ohms.
TEST_F(FeedlineProgram, EveryRowIsWhatTheLineMakesOfItsFeed) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/5el-20m.yag"));
  const Ran ran = Batch("a.yag --csv --feedline RG-213 --feedline-length 30m");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  const auto rows = NamedCsv(ran.out);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kSweepPoints));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("freq_mhz"));
    EXPECT_EQ(row.at("feedline"), "RG-213");
    EXPECT_EQ(row.at("feedline_length_m"), "30");
    const double f = std::stod(row.at("freq_mhz"));
    const double ml = 30 * (0.185302 * std::sqrt(f) + 0.00189858 * f) / 30.48;
    EXPECT_NEAR(std::stod(row.at("line_loss_db")), ml, 1e-5);
    const double s = std::stod(row.at("swr"));
    const double g = (s - 1) / (s + 1);
    const double a = std::pow(10, ml / 10);
    const double total = 10 * std::log10((a * a - g * g) / (a * (1 - g * g)));
    EXPECT_NEAR(std::stod(row.at("line_total_loss_db")), total, 1e-4);
    EXPECT_NEAR(std::stod(row.at("line_added_loss_db")), total - ml, 1e-4);
    const double gin = g / a;
    EXPECT_NEAR(std::stod(row.at("shack_swr")), (1 + gin) / (1 - gin), 1e-4);
    const double r = std::stod(row.at("shack_r_ohm"));
    const double x = std::stod(row.at("shack_x_ohm"));
    EXPECT_NEAR(std::hypot(r - 50, x) / std::hypot(r + 50, x), gin, 1e-5);
  }
  // The table shows the same, the line named under the heading.
  const Ran table = Batch("a.yag --table --feedline rg213 --feedline-length 30m");
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> lines = Split(table.out, '\n');
  ASSERT_GT(lines.size(), 6u + kSweepPoints);
  EXPECT_EQ(lines[2], "line to the shack: 30 m of RG-213 (50 ohms, velocity factor 0.66); shack SWR on 50 ohms");
  EXPECT_EQ(Words(lines[4]), (std::vector<std::string>{"Freq", "Gain", "Gain", "F/B", "F/R", "Feed",
                                                       "R", "Feed", "X", "SWR", "BW", "E", "BW", "H",
                                                       "Line", "+SWR", "Shack", "R", "Shack", "X",
                                                       "Shack"}));
  for (int n = 0; n < kSweepPoints; ++n) {
    const std::vector<std::string> w = Words(lines[6 + n]);
    ASSERT_EQ(w.size(), 15u) << lines[6 + n];
    const auto& row = rows[n];
    const char* columns[5] = {"line_loss_db", "line_added_loss_db", "shack_r_ohm", "shack_x_ohm",
                              "shack_swr"};
    for (int c = 0; c < 5; ++c) {
      EXPECT_NEAR(std::stod(w[10 + c]), std::stod(row.at(columns[c])), 5e-3 * 1.0001) << columns[c];
    }
  }
  EXPECT_NE(table.out.find("\n  shack SWR <= 2    "), std::string::npos) << table.out;
}

// A design's own [feedline] gives the same rows as the options, the options
// stand in its place, and a cable whose datasheet starts above the band
// says that its loss there is the fit's extrapolation.
TEST_F(FeedlineProgram, TheDesignsOwnLineAndTheOptionsAgree) {
  const std::string design = FileBytes(SourceDir() / "examples/3el-20m.toml");
  PutFile("plain.toml", design);
  PutFile("lined.toml", design + "\n[feedline]\ncable = \"RG-213\"\nlength = \"30m\"\n");
  const Ran option = Batch("plain.toml --csv --feedline RG-213 --feedline-length 30m");
  const Ran own = Batch("lined.toml --csv");
  ASSERT_EQ(option.status, 0) << option.err;
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(CsvFigures(own.out), CsvFigures(option.out));
  const Ran other = Batch("lined.toml --csv --feedline Aircell7 --feedline-length 100ft");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(NamedCsv(other.out)[0].at("feedline"), "Aircell 7");
  EXPECT_EQ(NamedCsv(other.out)[0].at("feedline_length_m"), "30.48");
  EXPECT_EQ(other.err,
            "qyx-batch: lined.toml: warning: Aircell 7's attenuation is extrapolated by its fit: its "
            "datasheet gives 100 to 1296 MHz\n");
  // Without a line nothing of one is written.
  const Ran plain = Batch("plain.toml --csv");
  EXPECT_EQ(plain.out.find("shack"), std::string::npos);
  const Ran json = Batch("lined.toml --json");
  EXPECT_NE(json.out.find("\"feedline\":{\"cable\":\"RG-213\",\"length\":30.0,\"length_unit\":\"m\","
                          "\"z0_ohm\":50.0,\"velocity_factor\":0.66,\"datasheet\":\"Belden 8267 "
                          "(RG-213/U), as tabled in The ARRL Handbook\"}"),
            std::string::npos)
      << json.out.substr(0, 2000);
  EXPECT_NE(json.out.find("\"shack_swr\":"), std::string::npos);
  EXPECT_EQ(Batch("plain.toml --json").out.find("shack"), std::string::npos);
}

// Behind a match the line's load is what the match gives the line: a 4:1
// balun puts four times the feed on it, and the shack sees that taken
// through the line (|Gin| = |G| 10^(-ML / 10), G of the line's own SWR on
// its 50 ohms, which is the match's line too).
TEST_F(FeedlineProgram, BehindAMatchTheLineCarriesWhatTheMatchGivesIt) {
  const std::string design = FileBytes(SourceDir() / "examples/3el-20m.toml");
  PutFile("balun.toml", design + "\n[match]\nkind = \"balun\"\nz0 = 50\nratio = 4\n"
                                 "\n[feedline]\ncable = \"RG-8X\"\nlength = \"20m\"\n");
  const Ran ran = Batch("balun.toml --csv");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const Ran json = Batch("balun.toml --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto rows = NamedCsv(ran.out);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kSweepPoints));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("freq_mhz"));
    const double ml = std::stod(row.at("line_loss_db"));
    const double s = std::stod(row.at("swr"));
    const double g = (s - 1) / (s + 1);
    const double gin = g * std::pow(10, -ml / 10);
    EXPECT_NEAR(std::stod(row.at("shack_swr")), (1 + gin) / (1 - gin), 1e-4);
    // The SWR on the line is the balun's: of four times the feed on 50 ohms.
    const double r = 4 * std::stod(row.at("feed_r_ohm"));
    const double x = 4 * std::stod(row.at("feed_x_ohm"));
    EXPECT_NEAR(std::hypot(r - 50, x) / std::hypot(r + 50, x), g, 1e-5);
  }
}

// A conversion keeps the line where the file has a place for it and says
// so where it has none.
TEST_F(FeedlineProgram, AConversionKeepsTheLineOrSaysItLeavesItOut) {
  const std::string line = "\n[feedline]  # the coaxial line from the feed to the shack\n"
                           "cable = \"LMR-400\"\nlength = \"100ft\"\n";
  PutFile("lined.toml", FileBytes(SourceDir() / "examples/3el-20m.toml") + line);
  const Ran toml = Batch("--convert again.toml lined.toml");
  ASSERT_EQ(toml.status, 0) << toml.err;
  EXPECT_EQ(toml.err, "");
  EXPECT_NE(FileBytes("again.toml").find(line), std::string::npos) << FileBytes("again.toml");
  const Ran yag = Batch("--convert lined.yag lined.toml");
  ASSERT_EQ(yag.status, 0) << yag.err;
  EXPECT_EQ(yag.err,
            "qyx-batch: lined.toml: warning: the fixed-column file has no place for the line to the "
            "shack; lined.yag leaves it out\n");
  EXPECT_EQ(FileBytes("lined.yag"), FileBytes(SourceDir() / "examples/3el-20m.yag"));
}

TEST_F(FeedlineProgram, ALineThatCannotBeIsBadUsage) {
  PutFile("a.yag", FileBytes(SourceDir() / "examples/3el-20m.yag"));
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"a.yag --table --feedline RG-999 --feedline-length 30m", "is no cable of the table"},
      {"a.yag --table --feedline RG-213", "--feedline-length"},
      {"a.yag --table --feedline-length 30m", "--feedline"},
      {"a.yag --table --feedline RG-213 --feedline-length 30furlongs", "is no length"},
      {"a.yag --table --feedline RG-213 --feedline-length 2km", "is no length"},
      {"a.yag --table --feedline RG-213 --feedline-length 1001", "at most 1000 metres"},
      {"a.yag --table --feedline RG-213 --feedline-length 0m", "above 0"},
      {"a.yag --feedline RG-213 --feedline-length 30m", "has no effect here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace qyx::testing
