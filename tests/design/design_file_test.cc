// The design file as the keyboard path writes it and the disk path reads it:
// fixed columns, CR LF, the element line of two joined records.
#include <gtest/gtest.h>

#include <string>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The three-element design whose file begins as the design-file example
// shows: label "3 element test", 14.000 to 14.350 MHz, a 50-ohm line, a
// first element of two segments 96 inches behind element 2.
std::string ThreeElementAnswers(const std::string& file) {
  return Answers({"K", file, "3 element test", "3", "14.000", "14.350", "50.0",
                  "2", "1.250", "48.000", "1.125", "60.500", "96.000",
                  "1", "1.0", "200.0", "60.0",
                  "1", "1.0", "195.0",
                  "N", "S"});
}

const std::string kThreeElementFile = Lines({
    "3 element test" + std::string(36, ' '),
    " Numel =  3",
    " FreqLow =  14.000",
    " FreqHigh =  14.350",
    " Transmission Zo =  50.0",
    " Element( 1) MaxSeg( 1) = 2",
    "  1.250",
    "  48.000",
    "  1.125",
    "  60.500",
    " ElSpace( 1) =  96.000",
    " Element( 2) MaxSeg( 2) = 1",
    "  1.000",
    " 200.000",
    " ElSpace( 2) =  60.000",
    " Element( 3) MaxSeg( 3) = 1",
    "  1.000",
    " 195.000",
});

using DesignFileTest = InTempDir;

TEST_F(DesignFileTest, KeyboardPathWritesTheExampleFileByteForByte) {
  const Outcome run = Run(ThreeElementAnswers("test.yag"));
  EXPECT_EQ(run.exit_status, 0) << run.screen;
  EXPECT_EQ(File("test.yag"), kThreeElementFile);
}

// Everything after the design summary's label line: the sweep lines.
std::string SweepLines(const std::string& screen) {
  const size_t at = screen.find("Freq.= ");
  return at == std::string::npos ? "" : screen.substr(at);
}

TEST_F(DesignFileTest, DiskPathOfTheSameFileGivesTheSameSweep) {
  const Outcome typed = Run(ThreeElementAnswers("test.yag"));
  const Outcome loaded = Run(Answers({"D", "test.yag", "N", "S"}));
  EXPECT_EQ(loaded.exit_status, 0) << loaded.screen;
  ASSERT_NE(SweepLines(typed.screen), "");
  EXPECT_EQ(SweepLines(loaded.screen), SweepLines(typed.screen));
  // Nothing is written to the design file on the disk path.
  EXPECT_EQ(File("test.yag"), kThreeElementFile);
}

TEST_F(DesignFileTest, TransZoOfHundredsKeepsItsHundredsDigitInColumn20) {
  PutFile("zo.yag", Lines({"zo", " Numel =  3", " FreqLow =  14.000", " FreqHigh =  14.350",
                           " Transmission Zo = 450.0", " Element( 1) MaxSeg( 1) = 1", "  1.000",
                           " 210.000", " ElSpace( 1) =  96.000", " Element( 2) MaxSeg( 2) = 1",
                           "  1.000", " 200.000", " ElSpace( 2) =  60.000",
                           " Element( 3) MaxSeg( 3) = 1", "  1.000", " 195.000"}));
  // Loaded and typed back in, the design writes the same file again.
  const Outcome loaded = Run(Answers({"D", "zo.yag", "N", "S"}));
  ASSERT_EQ(loaded.exit_status, 0) << loaded.screen;
  Run(Answers({"K", "again.yag", "zo", "3", "14.000", "14.350", "450.0", "1", "1.0", "210.0",
               "96.0", "1", "1.0", "200.0", "60.0", "1", "1.0", "195.0", "N", "S"}));
  const std::string again = File("again.yag");
  EXPECT_NE(again.find(" Transmission Zo = 450.0\r\n"), std::string::npos) << again;
  EXPECT_EQ(again.substr(50), File("zo.yag").substr(2));
}

TEST_F(DesignFileTest, HandEditedFileWithUnixLineEndsAndShortLabelLoads) {
  PutFile("unix.yag",
          "short\n Numel =  3\n FreqLow =  14.000\n FreqHigh =  14.350\n"
          " Transmission Zo =  50.0\n Element( 1) MaxSeg( 1) = 2\n  1.250\n  48.000\n"
          "  1.125\n  60.500\n ElSpace( 1) =  96.000\n Element( 2) MaxSeg( 2) = 1\n"
          "  1.000\n 200.000\n ElSpace( 2) =  60.000\n Element( 3) MaxSeg( 3) = 1\n"
          "  1.000\n 195.000\n");
  const Outcome loaded = Run(Answers({"D", "unix.yag", "N", "S"}));
  EXPECT_EQ(loaded.exit_status, 0) << loaded.screen;
  const Outcome typed = Run(ThreeElementAnswers("test.yag"));
  EXPECT_EQ(SweepLines(loaded.screen), SweepLines(typed.screen));
  // The label is padded with blanks to its 50 columns.
  EXPECT_NE(loaded.screen.find("    short" + std::string(45, ' ') + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qyx::testing
