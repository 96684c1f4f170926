// Records delivered to files and devices, the console's line rules, device
// names, the blank-name buffer, the printer stream and its pages.
#include "records/units.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/unit_harness.h"
#include "../support/test_formats.h"

namespace qyx {
namespace {

class OutputUnits : public UnitHarness {};

constexpr const char* kEject = "\r\n\f\b \r";  // CR LF FF BS SP CR

struct DeliveryCase {
  const char* situation;
  std::vector<const char*> formats;
  const char* file;     // the bytes stored in a disk file
  const char* printer;  // the bytes the printer gets, up to its closing
  const char* console;  // the bytes on the screen at the start of the run
};

const DeliveryCase kDeliveryCases[] = {
    {"BlankControlEndsThePreviousLine", {"(1X,'ab')", "(1X,'cd')"},
     " ab\r\n cd\r\n", "\r\nab\r\ncd\r\n", "ab\r\ncd"},
    {"ZeroLeavesAnEmptyLine", {"(1X,'a')", "('0b')"},
     " a\r\n0b\r\n", "\r\na\r\n\nb\r\n", "a\r\n\nb"},
    {"ZeroAtTheStartOfTheConsole", {"('0b')"},
     "0b\r\n", "\r\n\nb\r\n", "\r\nb"},
    {"OneStartsAPage", {"(1X,'a')", "(1H1)"},
     " a\r\n1\r\n", "\r\na\r\n\f\b \r\r\n", "a\r\n\f\b \r"},
    {"OneAtTheStartOfTheConsole", {"(1H1)"},
     "1\r\n", "\r\n\f\b \r\r\n", "\r\n\f\b \r"},
    {"PlusReturnsToTheLineStart", {"(1X,'a')", "('+b')"},
     " a\r\n+b\r\n", "\r\na\rb\r\n", "a\rb"},
    {"OtherCharacterActsAsBlank", {"(1X,'a')", "('xb')"},
     " a\r\nxb\r\n", "\r\na\r\nb\r\n", "a\r\nb"},
    {"OtherCharacterAtTheStartOfTheConsole", {"('xb')"},
     "xb\r\n", "\r\nb\r\n", "\r\nb"},
    {"OpenRecordContinuesTheLine", {"(1X,'ab'\\)", "(1X,'cd')"},
     " ab cd\r\n", "\r\nab cd\r\n", "ab cd"},
    {"ContinuationSendsItsFirstCharacter", {"(1X,'a'\\)", "('0b')"},
     " a0b\r\n", "\r\na0b\r\n", "a0b"},
    {"RecordAfterAClosedOpenLine", {"(1X,'ab'\\)", "(1X,'cd')", "(1X,'ef')"},
     " ab cd\r\n ef\r\n", "\r\nab cd\r\nef\r\n", "ab cd\r\nef"},
    {"OpenRecordLastOnTheUnit", {"(1X,'ab'\\)"},
     " ab", "\r\nab\r\n", "ab"},
    {"SlashEndsARecord", {"(1X,'a'/1X,'b')"},
     " a\r\n b\r\n", "\r\na\r\nb\r\n", "a\r\nb"},
    {"EmptyRecordAfterAFinalSlash", {"(5X,'a'/)", "(1X,'b')"},
     "     a\r\n\r\n b\r\n", "\r\n    a\r\n\r\nb\r\n", "    a\r\n\r\nb"},
};

// Each case is written to a disk file on unit 3, to the printer on unit 1
// and to the console, in a fresh run of its own.
TEST_F(OutputUnits, DeliveryToFilesPrinterAndConsole) {
  int n = 0;
  for (const DeliveryCase& c : kDeliveryCases) {
    const std::string file = "file" + std::to_string(n) + ".txt";
    const std::string printer = Path("printer" + std::to_string(n) + ".prn");
    ++n;
    std::ostringstream screen;
    Environment env = env_;
    env.screen = &screen;
    env.printer = printer;
    {
      Units units(env);
      ASSERT_TRUE(units.Open(kPatternUnit, file, OpenStatus::kOpenWrite).ok());
      ASSERT_TRUE(units.Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
      for (const char* format : c.formats) {
        ASSERT_TRUE(units.Write(kPatternUnit, CheckedFormat(format)).ok());
        ASSERT_TRUE(units.Write(kPrinterUnit, CheckedFormat(format)).ok());
        ASSERT_TRUE(units.Write(kConsoleUnit, CheckedFormat(format)).ok());
      }
      ASSERT_TRUE(units.Close(kPatternUnit).ok());
      ASSERT_TRUE(units.Close(kPrinterUnit).ok());
    }
    EXPECT_EQ(Contents(file), c.file) << c.situation;
    EXPECT_EQ(Contents(printer), c.printer) << c.situation;
    EXPECT_EQ(screen.str(), c.console) << c.situation;
  }
}

TEST_F(OutputUnits, SummaryLineOnThePrinterStartsWithItsLineEnd) {
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units()
                  .Write(kPrinterUnit,
                         "(5X,'Freq.= ',F7.3,4X,'Forward Gain = ',F6.2,3X,'F/B = ',   F6.2)",
                         {14.0f, 7.254f, 22.305f})
                  .ok());
  units().FlushAll();
  EXPECT_EQ(Contents(env_.printer), "\r\n    Freq.=  14.000    Forward Gain =   7.25   F/B =  22.31");
}

// The typed answer stands behind the prompt (the console echoes it), and the
// next prompt starts the following line with no empty line between.
TEST_F(OutputUnits, PromptLeftOpenThenAnswer) {
  Type("3\n14.25\n");
  int Numel = 0;
  float FreqLow = 0;
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'Number of Elements, XX =  '\\)").ok());
  ASSERT_TRUE(units().Read(kConsoleUnit, "(I2)", {Numel}).ok());
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'Lowest Frequency in band, in XXX.XXX MHz =  '\\)").ok());
  ASSERT_TRUE(units().Read(kConsoleUnit, "(F7.3)", {FreqLow}).ok());
  EXPECT_EQ(Numel, 3);
  EXPECT_EQ(FreqLow, 14.25f);
  EXPECT_EQ(Screen(),
            "Number of Elements, XX =  Lowest Frequency in band, in XXX.XXX MHz =  ");
}

// After a complete record the input starts on a line of its own.
TEST_F(OutputUnits, CompleteRecordThenRead) {
  Type("x\ny\n");
  std::array<char, 1> answer;
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'abc')").ok());
  ASSERT_TRUE(units().Read(kConsoleUnit, "(A1)", {std::span<char>(answer)}).ok());
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'d')").ok());
  ASSERT_TRUE(units().Read(kConsoleUnit, "(A1)", {std::span<char>(answer)}).ok());
  ASSERT_TRUE(units().Write(kConsoleUnit, "('0e')").ok());
  EXPECT_EQ(answer[0], 'y');
  EXPECT_EQ(Screen(), "abc\r\nd\r\n\r\ne");
}

TEST_F(OutputUnits, ElementNumberAndSegmentQuestionShareALine) {
  Type("2\n");
  int MaxSeg = 0;
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'Element(',I2,')'\\)", {1}).ok());
  ASSERT_TRUE(units().Write(kConsoleUnit, "(5X,'How many tapered segments, XX -- max.7 = '\\)").ok());
  ASSERT_TRUE(units().Read(kConsoleUnit, "(I1)", {MaxSeg}).ok());
  EXPECT_EQ(MaxSeg, 2);
  EXPECT_EQ(Screen(), "Element( 1)     How many tapered segments, XX -- max.7 = ");
}

// The two records of the element line form one line of the design file, and
// the reader finds the segment count in column 27.
TEST_F(OutputUnits, ElementLineOfTheDesignFile) {
  ASSERT_TRUE(units().Open(kDesignUnit, "yagi.dat", OpenStatus::kOpenWrite).ok());
  ASSERT_TRUE(units().Write(kDesignUnit, "(1X,'Element(',I2,')'\\)", {1}).ok());
  ASSERT_TRUE(units().Write(kDesignUnit, "(1X,'MaxSeg(',I2,') = ',I1)", {1, 2}).ok());
  ASSERT_TRUE(units().Write(kDesignUnit, "(1X,F6.3)", {1.25f}).ok());
  ASSERT_TRUE(units().Close(kDesignUnit).ok());
  EXPECT_EQ(Contents("yagi.dat"), " Element( 1) MaxSeg( 1) = 2\r\n  1.250\r\n");

  int MaxSeg = 0;
  float SegDia = 0;
  ASSERT_TRUE(units().Open(kDesignUnit, "yagi.dat", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(26X,I1)", {MaxSeg}).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(1X,F6.3)", {SegDia}).ok());
  ASSERT_TRUE(units().Close(kDesignUnit).ok());
  EXPECT_EQ(MaxSeg, 2);
  EXPECT_EQ(SegDia, 1.25f);
  EXPECT_EQ(Contents("yagi.dat"), " Element( 1) MaxSeg( 1) = 2\r\n  1.250\r\n");
}

// CR LF and a bare LF both end a line, and so does the end of the file; one
// line per record of the format; the rest of a line is not read.
TEST_F(OutputUnits, LinesOfAFile) {
  Store("lines.dat", "12 ignored\r\n34\n56\r\n78");
  int a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(units().Open(kDesignUnit, "lines.dat", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(I2)", {a}).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(I2/I2)", {b, c}).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(I2)", {d}).ok());
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(c, 56);
  EXPECT_EQ(d, 78);
  EXPECT_EQ(units().Read(kDesignUnit, "(I2)", {d}).code, kCodeEndOfInput);
}

TEST_F(OutputUnits, KeyboardLineMayEndInCrLf) {
  Type("7\r\n");
  int Numel = 0;
  ASSERT_TRUE(units().Read(kConsoleUnit, "(I2)", {Numel}).ok());
  EXPECT_EQ(Numel, 7);
}

TEST_F(OutputUnits, LongestLineIsRead) {
  Type(std::string(kInputLineLength, 'x') + "\n");
  std::array<char, 1> answer;
  EXPECT_TRUE(units().Read(kConsoleUnit, "(A1)", {std::span<char>(answer)}).ok());
}

// An existing file is replaced only when the new one is complete.
TEST_F(OutputUnits, OpenWriteReplacesAnExistingFileWhenItIsClosed) {
  Store(Path("old.dat"), "old contents\r\n");
  ASSERT_TRUE(units().Open(kDesignUnit, "old.dat", OpenStatus::kOpenWrite).ok());
  ASSERT_TRUE(units().Write(kDesignUnit, "(1X,'new')").ok());
  EXPECT_EQ(Contents("old.dat"), "old contents\r\n");
  ASSERT_TRUE(units().Close(kDesignUnit).ok());
  EXPECT_EQ(Contents("old.dat"), " new\r\n");
}

TEST_F(OutputUnits, SlashOrBackslashSeparatesDirectories) {
  std::filesystem::create_directory(Path("sub"));
  for (const char* name : {"sub\\pattern.txt", "sub/pattern.txt"}) {
    ASSERT_TRUE(units().Open(kPatternUnit, name, OpenStatus::kOpenWrite).ok()) << name;
    ASSERT_TRUE(units().Write(kPatternUnit, "(1X,'x')").ok());
    ASSERT_TRUE(units().Close(kPatternUnit).ok());
    EXPECT_EQ(Contents(Path("sub/pattern.txt")), " x\r\n") << name;
  }
}

TEST_F(OutputUnits, ClosingAnUnopenedUnitDoesNothing) {
  EXPECT_TRUE(units().Close(kPatternUnit).ok());
  EXPECT_EQ(Screen(), "");
  EndRun();
  EXPECT_FALSE(Exists("printer.prn"));
}

enum class Target { kConsole, kPrinter, kLine, kErr, kFile };

struct NameCase {
  const char* name;
  Target target;
};

constexpr NameCase kNameCases[] = {
    {"LPT1:", Target::kPrinter},  {"lpt1", Target::kPrinter},   {"Prn.txt", Target::kPrinter},
    {"PRN", Target::kPrinter},    {"prn:", Target::kPrinter},   {"CON", Target::kConsole},
    {"con:", Target::kConsole},   {"User", Target::kConsole},   {"USER.dat", Target::kConsole},
    {"LINE", Target::kLine},      {"line:", Target::kLine},     {"ERR", Target::kErr},
    {"err.log", Target::kErr},    {"LPT12", Target::kFile},     {"PRNT.txt", Target::kFile},
    {"CONSOLE", Target::kFile},   {"LPT1:x", Target::kFile},    {"x.PRN", Target::kFile},
};

// One record " x" on unit 3, opened under each name in a run of its own.
TEST_F(OutputUnits, DeviceNamesInAllTheirSpellings) {
  int n = 0;
  for (const NameCase& c : kNameCases) {
    std::ostringstream screen, error_output;
    Environment env = env_;
    env.screen = &screen;
    env.error_output = &error_output;
    env.printer = Path("printer" + std::to_string(n) + ".prn");
    env.line_device = Path("line" + std::to_string(n) + ".txt");
    ++n;
    {
      Units units(env);
      ASSERT_TRUE(units.Open(kPatternUnit, c.name, OpenStatus::kOpenWrite).ok()) << c.name;
      ASSERT_TRUE(units.Write(kPatternUnit, "(1X,'x')").ok()) << c.name;
    }
    EXPECT_EQ(screen.str(), c.target == Target::kConsole ? "x" : "") << c.name;
    EXPECT_EQ(Contents(env.printer), c.target == Target::kPrinter ? "\r\nx" : "") << c.name;
    EXPECT_EQ(Contents(env.line_device), c.target == Target::kLine ? "\r\nx" : "") << c.name;
    EXPECT_EQ(error_output.str(), c.target == Target::kErr ? "\r\nx" : "") << c.name;
    EXPECT_EQ(Contents(Path(c.name)), c.target == Target::kFile ? " x\r\n" : "") << c.name;
  }
}

TEST_F(OutputUnits, EjectRecordSendsItsBytesAndNothingElse) {
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(1H1)").ok());
  units().FlushAll();
  EXPECT_EQ(Contents(env_.printer), kEject);
  // The end of the run: the eject leaves its line pending, closing ends it.
  ASSERT_TRUE(units().Close(kPrinterUnit).ok());
  EXPECT_EQ(Contents(env_.printer), std::string(kEject) + "\r\n");
}

TEST_F(OutputUnits, ReconnectingThePrinterLeavesOneEmptyLine) {
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(5X,'summary')").ok());
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(5X,'table')").ok());
  units().FlushAll();
  EXPECT_EQ(Contents(env_.printer), "\r\n    summary\r\n\r\n    table");
}

// A printer is not a file that gets replaced: a run adds to what is there.
TEST_F(OutputUnits, PrinterFileIsAppendedTo) {
  Store(env_.printer, "earlier run\r\n");
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(1X,'x')").ok());
  ASSERT_TRUE(units().Close(kPrinterUnit).ok());
  EndRun();
  EXPECT_EQ(Contents(env_.printer), "earlier run\r\n\r\nx\r\n");
}

TEST_F(OutputUnits, PrinterUntouchedWhenNothingIsPrinted) {
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'on the screen')").ok());
  ASSERT_TRUE(units().Close(kPrinterUnit).ok());
  EndRun();
  EXPECT_FALSE(Exists("printer.prn"));
}

TEST_F(OutputUnits, PrinterThroughAPipe) {
  env_.printer = "|cat > " + Path("spooled.prn");
  ASSERT_TRUE(units().Open(kPrinterUnit, "PRN", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(1X,'x')").ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(1H1)").ok());
  ASSERT_TRUE(units().Close(kPrinterUnit).ok());
  EndRun();  // the spooler gets the end of its input
  EXPECT_EQ(Contents(Path("spooled.prn")), "\r\nx" + std::string(kEject) + "\r\n");
}

TEST_F(OutputUnits, DefaultPrinterFileInTheWorkingDirectory) {
  env_.printer.clear();
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Write(kPrinterUnit, "(1X,'x')").ok());
  EndRun();
  EXPECT_EQ(Contents(Path(kDefaultPrinter)), "\r\nx");
}

TEST_F(OutputUnits, CommandLineWordNamesABlankNameWithoutAsking) {
  env_.command_line = "design.dat";
  ASSERT_TRUE(units().Open(kDesignUnit, "                         ", OpenStatus::kOpenWrite).ok());
  EXPECT_TRUE(Exists("design.dat"));
  EXPECT_EQ(Screen(), "");
}

TEST_F(OutputUnits, CommandLineWordsEndAtBlanksAndCommas) {
  env_.command_line = "a.dat, b.dat  ,c.dat d.dat";
  Type("e.dat\n");
  for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"}) {
    ASSERT_TRUE(units().Open(kPatternUnit, "", OpenStatus::kOpenWrite).ok()) << name;
    EXPECT_TRUE(Exists(name)) << name;
    ASSERT_TRUE(units().Close(kPatternUnit).ok());
  }
  // Only the fifth name had to be asked for.
  EXPECT_EQ(Screen(), "File name missing or blank - Please enter name\r\nUNIT 3? ");
}

constexpr const char* kAskName = "File name missing or blank - Please enter name\r\n";

// An empty reply and a reply of blanks repeat the message and the prompt;
// the words of the reply serve the following blank names.
TEST_F(OutputUnits, EmptyCommandLineAsksForTheName) {
  Type("\n   \nfirst second\n");
  ASSERT_TRUE(units().Open(kDesignUnit, "  ", OpenStatus::kOpenWrite).ok());
  const std::string ask = std::string(kAskName) + "UNIT 2? ";
  EXPECT_EQ(Screen(), ask + ask + ask);
  EXPECT_TRUE(Exists("first"));
  ASSERT_TRUE(units().Open(kPatternUnit, "", OpenStatus::kOpenWrite).ok());
  EXPECT_TRUE(Exists("second"));
  EXPECT_EQ(Screen(), ask + ask + ask);
}

TEST_F(OutputUnits, CommandLineOver80CharactersIsNotUsed) {
  env_.command_line = std::string(81, 'a');
  Type("short.dat\n");
  ASSERT_TRUE(units().Open(kDesignUnit, "", OpenStatus::kOpenWrite).ok());
  EXPECT_TRUE(Exists("short.dat"));
  EXPECT_EQ(Screen(), std::string(kAskName) + "UNIT 2? ");
}

// The message starts a line of its own after a complete record, and the
// output after the typed reply starts at the beginning of the next line.
TEST_F(OutputUnits, NameQuestionAfterACompleteRecord) {
  Type("f.dat\n");
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'x')").ok());
  ASSERT_TRUE(units().Open(kDesignUnit, "", OpenStatus::kOpenWrite).ok());
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'y')").ok());
  EXPECT_EQ(Screen(), "x\r\n" + std::string(kAskName) + "UNIT 2? y");
}

TEST_F(OutputUnits, WriteOnAnUnconnectedUnitOpensItByBlankName) {
  env_.command_line = "auto.txt";
  ASSERT_TRUE(units().Write(kPatternUnit, "(1X,'x')").ok());
  ASSERT_TRUE(units().Close(kPatternUnit).ok());
  EXPECT_EQ(Contents("auto.txt"), " x\r\n");
}

TEST_F(OutputUnits, ColonIsAcceptedInAFileName) {
  ASSERT_TRUE(units().Open(kPatternUnit, "a:b.dat", OpenStatus::kOpenWrite).ok());
  EXPECT_TRUE(Exists("a:b.dat"));
}

// The console stays connected; closing it only ends its pending line.
TEST_F(OutputUnits, ConsoleCloseEndsItsPendingLine) {
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'last')").ok());
  ASSERT_TRUE(units().Close(kConsoleUnit).ok());
  ASSERT_TRUE(units().Close(kConsoleUnit).ok());
  EXPECT_EQ(Screen(), "last\r\n");
}

}  // namespace
}  // namespace qyx
