// Each failure the units can meet, with the exact report it leads to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "records/io_status.h"
#include "records/units.h"
#include "../support/read_only.h"
#include "../support/unit_harness.h"

namespace qyx {
namespace {

// The report gives the status twice: as words picked by StatusText and as four hexadecimal digits,
// so the data format status, 14, prints as 000E. The code beside it stays decimal.
TEST(ErrorReport, LinesOfTheReport) {
  const IoStatus failure{kStatusDataFormat, kCodeRealField, "USER",
                         "reading line 3 of the console, columns 1-7 (F7.3)"};
  EXPECT_EQ(ErrorReport(failure),
            "\r\n"
            "? Error: Data format error in file USER\r\n"
            "  Error Code 1236, Status  000E\r\n"
            "  In: reading line 3 of the console, columns 1-7 (F7.3)\r\n");
}

TEST(ErrorReport, StatusZeroHasNoStatusPart) {
  // Status 0 selects the general "Run-time" wording and drops the ", Status" part. The code is
  // right-justified in four columns, so 77 gets two extra blanks before it.
  EXPECT_EQ(ErrorReport(IoStatus{0, 77, "F", "here"}),
            "\r\n? Error: Run-time error in file F\r\n  Error Code   77\r\n  In: here\r\n");
}

TEST(ErrorReport, StatusTexts) {
  // Statuses count from 1 and this array from 0, hence the status - 1 below. The order is part of
  // the check: entry 13, "Data format", belongs to status 14.
  constexpr const char* kTexts[] = {
      "Hard data",      "Device name",    "Operation",     "File system",  "Device offline",
      "Lost file",      "File name",      "Device full",   "Unknown device",
      "File not found", "Protected file", "File in use",   "File not open",
      "Data format",    "Line too long",  "Locking",       "List directed", "Blocking",
  };
  for (int status = 1; status <= 18; ++status) {
    EXPECT_STREQ(StatusText(status), kTexts[status - 1]) << status;
  }
}

// Googletest builds a new fixture object for each test, so every test sets up its own typed input,
// files and open units before provoking its failure.
class UnitFailure : public UnitHarness {};

TEST_F(UnitFailure, LettersTypedForARealNumber) {
  Type("abc\n");
  float FreqLow = 0;
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'Lowest Frequency in band, in XXX.XXX MHz =  '\\)").ok());
  // The reported columns are the whole field that F7.3 covers, 1-7, although only three characters
  // were typed.
  const IoStatus s = units().Read(kConsoleUnit, "(F7.3)", {FreqLow});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Data format error in file USER\r\n"
            "  Error Code 1236, Status  000E\r\n"
            "  In: reading line 1 of the console, columns 1-7 (F7.3)\r\n");
}

TEST_F(UnitFailure, LettersTypedForAnInteger) {
  Type("7\nxy\n");
  int Numel = 0;
  ASSERT_TRUE(units().Read(kConsoleUnit, "(I2)", {Numel}).ok());
  const IoStatus s = units().Read(kConsoleUnit, "(I2)", {Numel});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Data format error in file USER\r\n"
            "  Error Code 1274, Status  000E\r\n"
            "  In: reading line 2 of the console, columns 1-2 (I2)\r\n");
}

TEST_F(UnitFailure, BadFieldInTheDesignFile) {
  Store(Path("bad.dat"), "label\r\n Numel = x3\r\n");
  std::array<char, 50> Label;
  int Numel = 0;
  ASSERT_TRUE(units().Open(kDesignUnit, "bad.dat", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(A50)", {std::span<char>(Label)}).ok());
  // The columns are counted from the start of the record, not of the field: 9X passes over the
  // nine characters of " Numel = ", which puts the I2 field at columns 10-11, where "x3" stands.
  const IoStatus s = units().Read(kDesignUnit, "(9X,I2)", {Numel});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Data format error in file bad.dat\r\n"
            "  Error Code 1274, Status  000E\r\n"
            "  In: reading line 2 of unit 2, columns 10-11 (I2)\r\n");
}

TEST_F(UnitFailure, MissingDesignFile) {
  const IoStatus s = units().Open(kDesignUnit, "nofile.dat", OpenStatus::kOpenExisting);
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: File not found error in file nofile.dat\r\n"
            "  Error Code 1032, Status  000A\r\n"
            "  In: opening unit 2 for reading\r\n");
}

// A missing directory shares its status with a missing file and differs only in the code, 1033
// instead of 1032. The report repeats the name with its backslash, as the caller gave it.
TEST_F(UnitFailure, MissingDirectoryInThePath) {
  const IoStatus read = units().Open(kDesignUnit, "nodir\\d.dat", OpenStatus::kOpenExisting);
  EXPECT_EQ(read.status, kStatusFileNotFound);
  EXPECT_EQ(read.code, kCodePathNotFound);
  const IoStatus write = units().Open(kPatternUnit, "nodir\\p.txt", OpenStatus::kOpenWrite);
  EXPECT_EQ(ErrorReport(write),
            "\r\n"
            "? Error: File not found error in file nodir\\p.txt\r\n"
            "  Error Code 1033, Status  000A\r\n"
            "  In: opening unit 3 for writing\r\n");
}

TEST_F(UnitFailure, DirectoryAsThePatternFile) {
  std::filesystem::create_directory(Path("patterns"));
  const IoStatus s = units().Open(kPatternUnit, "patterns", OpenStatus::kOpenWrite);
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Protected file error in file patterns\r\n"
            "  Error Code 1035, Status  000B\r\n"
            "  In: opening unit 3 for writing\r\n");
}

// POSIX lets a directory be opened for reading, so a successful system open alone would not reveal
// this case. The report adds the reason here, which the same failure for writing does not carry.
TEST_F(UnitFailure, DirectoryAsTheDesignFile) {
  std::filesystem::create_directory(Path("designs"));
  const IoStatus s = units().Open(kDesignUnit, "designs", OpenStatus::kOpenExisting);
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Protected file error in file designs\r\n"
            "  Error Code 1035, Status  000B\r\n"
            "  In: opening unit 2 for reading: it is a directory\r\n");
}

TEST_F(UnitFailure, ReadOnlyFile) {
  const std::string path = Path("readonly.dat");
  Store(path, "kept\r\n");
  const testing::ReadOnly read_only(path);
  // Some users, such as root, can write to a file whatever its permission bits say. The test is
  // then skipped, since the open could succeed and prove nothing.
  if (!read_only.made()) GTEST_SKIP() << "no way to make a file read-only for this user";
  const IoStatus s = units().Open(kPatternUnit, "readonly.dat", OpenStatus::kOpenWrite);
  EXPECT_EQ(s.status, kStatusProtectedFile);
  EXPECT_EQ(s.code, kCodeProtectedFile);
  // The refused open must leave the old contents in place, so nothing may be truncated before the
  // failure is known.
  EXPECT_EQ(Contents(path), "kept\r\n");
}

// Writes reach the system record by record, so the full disk is the failure
// of the first write, not lost in a buffer.
TEST_F(UnitFailure, DiskFull) {
  // On Linux /dev/full opens normally and fails every write for lack of space, so Open is asserted
  // to succeed and only Write fails. ProgramName gives the path in the backslash form that the
  // report shows.
  const std::string name = ProgramName("/dev/full");
  ASSERT_TRUE(units().Open(kPatternUnit, name, OpenStatus::kOpenWrite).ok());
  const IoStatus s = units().Write(kPatternUnit, "(1X,'Frequency = ',F7.3,' MHz')", {14.0f});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Device full error in file \\dev\\full\r\n"
            "  Error Code 1028, Status  0008\r\n"
            "  In: writing line 1 of unit 3\r\n");
}

TEST_F(UnitFailure, PrinterOnAFullDevice) {
  // The output path has to be set before the printer unit is opened. The report then names both
  // sides: LPT1: as the file, and the path behind it in the "In:" line.
  env_.printer = "/dev/full";
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  const IoStatus s = units().Write(kPrinterUnit, "(1X,'x')");
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Device full error in file LPT1:\r\n"
            "  Error Code 1028, Status  0008\r\n"
            "  In: writing unit 1 (printer output /dev/full)\r\n");
}

TEST_F(UnitFailure, TypedLineOver132Characters) {
  // One character over the limit refuses the whole line, even though A1 needs only the first. No
  // columns are reported because no single field is at fault, and the status is 14, data format,
  // not 15, "Line too long".
  Type(std::string(kInputLineLength + 1, 'x') + "\n");
  std::array<char, 1> answer;
  const IoStatus s = units().Read(kConsoleUnit, "(A1)", {std::span<char>(answer)});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Data format error in file USER\r\n"
            "  Error Code 1273, Status  000E\r\n"
            "  In: reading line 1 of the console\r\n");
}

TEST_F(UnitFailure, StoredLineOver132Characters) {
  Store(Path("long.dat"), std::string(kInputLineLength + 1, 'x') + "\r\n");
  std::array<char, 50> Label;
  ASSERT_TRUE(units().Open(kDesignUnit, "long.dat", OpenStatus::kOpenExisting).ok());
  const IoStatus s = units().Read(kDesignUnit, "(A50)", {std::span<char>(Label)});
  EXPECT_EQ(s.status, kStatusDataFormat);
  EXPECT_EQ(s.code, kCodeLineTooLong);
  EXPECT_EQ(s.file, "long.dat");
}

// Empty keyboard input is a failure with its own code, not an empty answer. The line number is
// that of the line being waited for, so it is 1 although nothing arrived.
TEST_F(UnitFailure, EndOfTheKeyboardInput) {
  Type("");
  std::array<char, 1> answer;
  const IoStatus s = units().Read(kConsoleUnit, "(A1)", {std::span<char>(answer)});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Operation error in file USER\r\n"
            "  Error Code 1298, Status  0003\r\n"
            "  In: reading line 1 of the console\r\n");
}

TEST_F(UnitFailure, DesignFileEndsEarly) {
  Store(Path("short.dat"), "3 element test\r\n");
  std::array<char, 50> Label;
  int Numel = 0;
  ASSERT_TRUE(units().Open(kDesignUnit, "short.dat", OpenStatus::kOpenExisting).ok());
  ASSERT_TRUE(units().Read(kDesignUnit, "(A50)", {std::span<char>(Label)}).ok());
  const IoStatus s = units().Read(kDesignUnit, "(9X,I2)", {Numel});
  EXPECT_EQ(ErrorReport(s),
            "\r\n"
            "? Error: Operation error in file short.dat\r\n"
            "  Error Code 1298, Status  0003\r\n"
            "  In: reading line 2 of unit 2\r\n");
}

TEST_F(UnitFailure, EndOfInputAtTheNamePrompt) {
  Type("");
  // An empty name makes Open ask for one at the keyboard. The input ends there, so the failure
  // belongs to USER and not to a disk file, while the "reading the file name" text still tells
  // which unit was being opened.
  const IoStatus s = units().Open(kDesignUnit, "", OpenStatus::kOpenWrite);
  EXPECT_EQ(s.status, kStatusOperation);
  EXPECT_EQ(s.code, kCodeEndOfInput);
  EXPECT_EQ(s.file, "USER");
  EXPECT_EQ(s.where, "reading the file name for unit 2");
}

TEST_F(UnitFailure, FileNameWithARefusedCharacter) {
  constexpr const char* kRefused[] = {
      "a b", "a\"b", "a*b", "a+b", "a,b", "a;b", "a=b", "a?b", "a\tb", "a\x7f" "b",
      "a\xf8" "b",  // a code above 247
  };
  for (const char* name : kRefused) {
    const IoStatus s = units().Open(kPatternUnit, name, OpenStatus::kOpenWrite);
    EXPECT_EQ(s.status, kStatusFileName) << name;
    EXPECT_EQ(s.code, kCodeFileName) << name;
    // The report must carry the refused name unchanged, control characters included.
    EXPECT_EQ(s.file, name);
  }
  EXPECT_EQ(ErrorReport(units().Open(kPatternUnit, "a*b", OpenStatus::kOpenWrite)),
            "\r\n"
            "? Error: File name error in file a*b\r\n"
            "  Error Code 1027, Status  0007\r\n"
            "  In: opening unit 3 for writing\r\n");
}

TEST_F(UnitFailure, ReadingThePrinterIsRefused) {
  ASSERT_TRUE(units().Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting).ok());
  int n = 0;
  const IoStatus s = units().Read(kPrinterUnit, "(I2)", {n});
  // Only the refusal and the device name are fixed here; the status and code are left open.
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.file, "LPT1:");
}

// The report follows what is already on the screen, and its first line end
// ends the pending line there.
TEST_F(UnitFailure, ReportAfterAPendingScreenLine) {
  Type("");
  // The blank from 1X is carriage control and does not reach the screen, so the expected text
  // starts with "partial". Of the two line ends after it, one closes that line and the other
  // leaves an empty line above the report.
  ASSERT_TRUE(units().Write(kConsoleUnit, "(1X,'partial')").ok());
  std::array<char, 1> answer;
  const IoStatus s = units().Read(kConsoleUnit, "(A1)", {std::span<char>(answer)});
  units().ReportFailure(s);
  EXPECT_EQ(Screen(),
            "partial\r\n"
            "\r\n"
            "? Error: Operation error in file USER\r\n"
            "  Error Code 1298, Status  0003\r\n"
            "  In: reading line 1 of the console\r\n");
}

}  // namespace
}  // namespace qyx
