// Whole runs of the interactive program: the dialogue's exact screen bytes,
// the printer and pattern files, and the runs that end on bad input.
#include <gtest/gtest.h>

#include <string>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

// A three-element design, every element of one tube 1 inch thick.
std::string DesignAnswers(const std::string& file) {
  return Answers({"K", file, "test beam", "3", "14.000", "14.350", "50.0",
                  "1", "1.0", "210.0", "96.0",
                  "1", "1.0", "200.0", "60.0",
                  "1", "1.0", "195.0"});
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using ProgramRun = InTempDir;

TEST_F(ProgramRun, KeyboardPathShowsEachPromptAndLeavesTheCursorBehindIt) {
  const Outcome run = Run(DesignAnswers("t.yag") + Answers({"N", "S"}));
  ASSERT_EQ(run.exit_status, 0);
  // Without the console's own echo of the typed lines, each prompt that a
  // read follows is sent without a line end, and the record after the
  // answer starts at the beginning of the line with nothing before it.
  const std::string expected =
      "QYX  Yagi-Uda analysis of tapered-element beams across the band"
      "\r\nDesign from Disk file or Keyboard ([D]/K) ?"
      "   Enter new disk filename in which to save data:  "
      "Enter a Label for identification of the Yagi:  "
      "Number of Elements, XX =  "
      "Lowest Frequency in band, in XXX.XXX MHz =  "
      "Highest Frequency in band, in XXX.XXX MHz = "
      "Impedance of transmission line between driven elements XXX.X = "
      "\r\n              Use inches for measurements. "
      "\r\n    NOTE: this program utilizes segments of tapered elements."
      "\r\n    The first segment is measured from boom outwards."
      "\r\n    If one segment is used, length would be 1/2 total length."
      "\r\n"
      "\r\nElement( 1)     How many tapered segments, XX -- max.7 = "
      "    Diameter of segment(1), X.XXX = "
      "    Length of segment(1), XXX.XXX = "
      "    Spacing, Ele.( 1) to Ele.( 2), XXX.XXX = "
      "Element( 2)     How many tapered segments, XX -- max.7 = "
      "    Diameter of segment(1), X.XXX = "
      "    Length of segment(1), XXX.XXX = "
      "    Spacing, Ele.( 2) to Ele.( 3), XXX.XXX = "
      "Element( 3)     How many tapered segments, XX -- max.7 = "
      "    Diameter of segment(1), X.XXX = "
      "    Length of segment(1), XXX.XXX = "
      "Show entire pattern in 5 deg. steps ([N]/Y) ?"
      "Do you want output on screen or printer ([S]/P)?  "
      "              QYX Design Summary"
      "\r\n"
      "\r\n    test beam";
  EXPECT_EQ(run.screen.substr(0, expected.size()), expected);
  // The run ends its last line: 19 sweep lines, the last one ended.
  EXPECT_EQ(Count(run.screen, "    Freq.= "), 19);
  EXPECT_EQ(run.screen.substr(run.screen.size() - 2), "\r\n");
  EXPECT_EQ(File(kPrinterFile), "<missing>");
}

TEST_F(ProgramRun, ScreenSummaryAndSweepLines) {
  const Outcome run = Run(DesignAnswers("t.yag") + Answers({"N", "S"}));
  // Band centre sqrt(14 x 14.35) = 14.174 MHz; boom (96 + 60) / 12 = 13.0 feet.
  EXPECT_NE(run.screen.find("\r\n    Nr. Elem.=  3   Freq.=  14.174 MHz     13.0 Ft. Boom\r\n"),
            std::string::npos);
  EXPECT_NE(run.screen.find("\r\n    Ele.( 1) Dia.   1.000    .000    .000    .000    .000"
                            "    .000    .000\r\n    Length        210.000    .000    .000"
                            "    .000    .000    .000    .000\r\n              Element Spacing"
                            "( 1) to ( 2) =   96.000\r\n"),
            std::string::npos);
  // Every tube is of the standard diameter, so each equivalent length is
  // twice the tube's: 420 / (11802.85 / 14.17392 = 832.716) = .504374.
  EXPECT_NE(run.screen.find("\r\n    Element( 1) = .50437\r\n"), std::string::npos);
  EXPECT_NE(run.screen.find("\r\n    Standard Diameter =   .001201\r\n"), std::string::npos);
  // The first point at the low band edge, the last one 18 steps later.
  EXPECT_NE(run.screen.find("\r\n    Freq.=  14.000    Forward Gain = "), std::string::npos);
  EXPECT_NE(run.screen.find("\r\n    Freq.=  14.350    Forward Gain = "), std::string::npos);
}

TEST_F(ProgramRun, KeyboardPathAsksAgainUntilTheAnswerIsWithinTheLimits) {
  const Outcome run = Run(Answers({"K", "t.yag", "limits", "40", "3", "0", "14.000", "14.350",
                                   "50.0", "8", "1", "0", "1.0", "-5", "210.0", "96.0", "1",
                                   "1.0", "200.0", "60.0", "1", "1.0", "195.0", "N", "S"}));
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_NE(run.screen.find("Number of Elements, XX =  The number of elements must be 3 to 35."
                            "\r\nNumber of Elements, XX =  Lowest"),
            std::string::npos);
  EXPECT_NE(run.screen.find("The frequency must be above 0 MHz.\r\nLowest Frequency"),
            std::string::npos);
  EXPECT_NE(run.screen.find("max.7 = The number of segments must be 1 to 7."
                            "\r\nElement( 1)     How many tapered segments"),
            std::string::npos);
  EXPECT_NE(run.screen.find("The diameter must be above 0 inches.\r\n    Diameter of segment(1)"),
            std::string::npos);
  EXPECT_NE(run.screen.find("The length must be above 0 inches.\r\n    Length of segment(1)"),
            std::string::npos);
  // Only the accepted answers reach the design file.
  const std::string file = File("t.yag");
  EXPECT_NE(file.find("\r\n Numel =  3\r\n FreqLow =  14.000\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n Element( 1) MaxSeg( 1) = 1\r\n  1.000\r\n 210.000\r\n"),
            std::string::npos);
  EXPECT_EQ(Count(file, "\r\n"), 5 + 3 * 3 + 2);
}

TEST_F(ProgramRun, PrinterGetsTheSummaryAndSweepAndTheScreenNeither) {
  const Outcome run = Run(DesignAnswers("t.yag") + Answers({"N", "P"}));
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.screen.find("Design Summary"), std::string::npos);
  EXPECT_EQ(run.screen.find("Freq.= "), std::string::npos);
  const std::string printer = File(kPrinterFile);
  // The first record starts a line; the first line says it is the printer's.
  EXPECT_EQ(printer.substr(0, 35), "\r\n              Yagi Design Summary");
  EXPECT_NE(printer.find("\r\n              Yagi Full-Size Parameters Normalized to Wavelength"),
            std::string::npos);
  EXPECT_EQ(Count(printer, "\r\n    Freq.= "), 19);
  // 21 summary statements and 19 sweep lines stay on one page; the run ends
  // with the page eject, whose line the closing of the printer ends.
  EXPECT_EQ(Count(printer, "\f"), 1);
  EXPECT_EQ(printer.substr(printer.size() - 8), "\r\n\f\b \r\r\n");
}

TEST_F(ProgramRun, PrinterPagesBreakAfterEvery57CountedRecords) {
  const Outcome run = Run(DesignAnswers("t.yag") + Answers({"Y", "N", "P"}));
  ASSERT_EQ(run.exit_status, 0);
  const std::string printer = File(kPrinterFile);
  // 21 summary statements, then per point the sweep line, 19 table lines and
  // the table end: 439 counted records, 7 full pages, then the final eject.
  EXPECT_EQ(Count(printer, "\r\n\f\b \r"), 8);
  // Count 57 is the 14th table line of the second point (21 + 22 + 14).
  const size_t eject = printer.find("\r\n\f\b \r");
  const size_t line = printer.rfind("\r\n", eject - 1);
  EXPECT_EQ(printer.substr(line, 13), "\r\n    G(130)=");
  EXPECT_EQ(printer.substr(eject + 6, 13), "\r\n    G(140)=");
  // Reconnecting the printer before each table leaves one empty line.
  EXPECT_EQ(Count(printer, "\r\n\r\n    G(  0)=   .0 G(  2)="), 19);
}

TEST_F(ProgramRun, PatternTableOnTheScreen) {
  const Outcome run = Run(DesignAnswers("t.yag") + Answers({"Y", "N", "S"}));
  ASSERT_EQ(run.exit_status, 0);
  // No empty line between the sweep line and its table on the screen.
  EXPECT_EQ(Count(run.screen, "\r\n    G(  0)=   .0 G(  2)="), 19);
  EXPECT_EQ(Count(run.screen, "\r\n    Freq.= "), 19);
  EXPECT_EQ(Count(run.screen, "\r\n    G("), 19 * 19);
  // The last line of a table holds index 180 alone, then the table's end.
  const size_t last = run.screen.find("\r\n    G(180)=");
  ASSERT_NE(last, std::string::npos);
  // "    G(180)=", the level in five columns, a blank; then the table end.
  EXPECT_EQ(run.screen.substr(last + 18, 6), " \r\n \r\n");
  EXPECT_EQ(File("pattern.txt"), "<missing>");
}

TEST_F(ProgramRun, PatternFileGetsThreeBlocksAndTheScreenOnlySweepLines) {
  const Outcome run = Run(DesignAnswers("t.yag") + Answers({"Y", "", "pat.txt", "S"}));
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(Count(run.screen, "G("), 0);
  const std::string pattern = File("pat.txt");
  EXPECT_EQ(Count(pattern, "\r\n"), 117);
  // Points 1, 10 and 19: 14 MHz plus 0, 9 and 18 steps of 0.35 / 18.
  EXPECT_EQ(pattern.substr(0, 62),
            " Frequency =  14.000 MHz\r\n Degrees,  Gain: E Plane,  H Plane\r\n");
  EXPECT_NE(pattern.find("\r\n Frequency =  14.175 MHz\r\n"), std::string::npos);
  EXPECT_NE(pattern.find("\r\n Frequency =  14.350 MHz\r\n"), std::string::npos);
  EXPECT_EQ(Count(pattern, "\r\n   0     .0     .0\r\n"), 3);
  EXPECT_EQ(Count(pattern, "\r\n 180 "), 3);
}

// The lines of an error report after its opening line end; the fourth line
// tells where the failure arose and is only checked for its lead.
void ExpectReport(const std::string& screen, const std::string& lines2and3) {
  const size_t at = screen.find("\r\n? Error: ");
  ASSERT_NE(at, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(at, 2 + lines2and3.size()), "\r\n" + lines2and3);
  EXPECT_EQ(screen.substr(at + 2 + lines2and3.size(), 6), "  In: ");
}

TEST_F(ProgramRun, LettersAtANumberPromptAreAskedAgainAndKeepWhatWasTyped) {
  const Outcome run = Run(Answers({"K", "t.yag", "kept label", "x3"}));
  EXPECT_EQ(run.exit_status, kExitFailure);
  EXPECT_NE(run.screen.find("Number of Elements, XX =  The answer must be a number.\r\n"
                            "Number of Elements, XX =  "),
            std::string::npos);
  // Asked again, the input has ended.
  ExpectReport(run.screen,
               "? Error: Operation error in file USER\r\n  Error Code 1298, Status  0003\r\n");
  EXPECT_EQ(File("t.yag"), "kept label" + std::string(40, ' ') + "\r\n");
}

TEST_F(ProgramRun, EndOfInputMidDialogue) {
  const Outcome run = Run(Answers({"K", "t.yag", "cut", "3", "14.000"}));
  EXPECT_EQ(run.exit_status, kExitFailure);
  ExpectReport(run.screen,
               "? Error: Operation error in file USER\r\n  Error Code 1298, Status  0003\r\n");
  EXPECT_EQ(File("t.yag"), "cut" + std::string(47, ' ') + "\r\n Numel =  3\r\n FreqLow =  14.000\r\n");
}

TEST_F(ProgramRun, MissingDesignFile) {
  const Outcome run = Run(Answers({"D", "none.yag"}));
  EXPECT_EQ(run.exit_status, kExitFailure);
  ExpectReport(run.screen,
               "? Error: File not found error in file none.yag\r\n"
               "  Error Code 1032, Status  000A\r\n");
}

TEST_F(ProgramRun, DesignFileThatEndsEarly) {
  Run(DesignAnswers("t.yag") + Answers({"N", "S"}));
  const std::string whole = File("t.yag");
  PutFile("cut.yag", whole.substr(0, whole.find(" ElSpace( 2)")));
  const Outcome run = Run(Answers({"D", "cut.yag"}));
  EXPECT_EQ(run.exit_status, kExitFailure);
  ExpectReport(run.screen,
               "? Error: Operation error in file cut.yag\r\n  Error Code 1298, Status  0003\r\n");
}

TEST_F(ProgramRun, DesignFileOutsideTheLimitsIsRefusedBeforeAnythingIsComputed) {
  Run(DesignAnswers("t.yag") + Answers({"N", "S"}));
  std::string design = File("t.yag");
  // Element 2's segment count, in column 27 of line 10.
  design.replace(design.find("MaxSeg( 2) = 1"), 14, "MaxSeg( 2) = 8");
  PutFile("big.yag", design);
  const Outcome run = Run(Answers({"D", "big.yag", "Y", "Y", "pat.txt", "P"}));
  EXPECT_EQ(run.exit_status, kExitFailure);
  EXPECT_NE(run.screen.find("Design file big.yag refused: line  10, MaxSeg(2) must be 1 to 7."),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(run.screen.find("Freq.= "), std::string::npos);
  EXPECT_EQ(File("pat.txt"), "<missing>");
  EXPECT_EQ(File(kPrinterFile), "<missing>");
}

TEST_F(ProgramRun, ExampleDesignsRunUnattended) {
  for (const char* name : {"3el-20m", "5el-20m", "6el-10m", "12el-2m", "35el-2m"}) {
    const std::string design = FileBytes(SourceDir() / "examples" / (std::string(name) + ".yag"));
    PutFile("examples.yag", design);
    const Outcome run = Run(Answers({"D", "examples.yag", "N", "S"}));
    EXPECT_EQ(run.exit_status, 0) << name;
    EXPECT_EQ(Count(run.screen, "\r\n    Freq.= "), 19) << name;
    EXPECT_EQ(run.screen.find("*"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace qyx::testing
