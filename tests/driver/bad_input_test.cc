// A catalogue of bad input, each with its exact outcome: the error report's
// status, code and place (or the refusal of the design) and the exit status,
// and, for every run that ends early, that nothing is lost: each record
// already written to the design file, the pattern file or the printer is on
// disk, and no file but the ones the user named was created, emptied or
// changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "../support/binary_run.h"
#include "../support/file_tree.h"
#include "../support/program_run.h"
#include "../support/read_only.h"

namespace qyx::testing {
namespace {

// The last lines of the screen when a failure ends the run: the report's
// opening line end, its error line, its code line and where it arose.
std::string Report(const std::string& error, const std::string& code, const std::string& where) {
  return "\r\n? Error: " + error + "\r\n  Error Code " + code + "\r\n  In: " + where + "\r\n";
}

// The directory marker of a snapshot.
constexpr const char* kDirectory = "<directory>";

// The symbolic-link marker of a file to put: kLinkTo followed by the target.
constexpr std::string_view kLinkTo = "<link to>";

// Files put in the working directory before a run: a name and its bytes,
// kDirectory for a directory, or a link.
using Files = std::vector<std::pair<std::string, std::string>>;

struct BadInput {
  std::string situation;
  std::string keyboard;
  std::string outcome;  // the end of the screen
  std::vector<std::string> named = {};  // the files the run may create or change
  std::string command_line = "";
  int exit_status = kExitFailure;
};

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

std::string Example(const std::string& name) {
  return FileBytes(SourceDir() / "examples" / (name + ".yag"));
}

// One typed answer and the bytes the design file has received once it is
// accepted, before the next question is asked.
struct Step {
  std::string answer;
  std::string saved;
};

// A three-element design typed at the keyboard, one tube of 1 inch to each
// element, with the pattern saved to pat.txt.
const std::vector<Step> kKeyboardSteps = {
    {"K", ""},
    {"t.yag", ""},
    {"test beam", "test beam" + std::string(41, ' ') + "\r\n"},
    {"3", " Numel =  3\r\n"},
    {"14.000", " FreqLow =  14.000\r\n"},
    {"14.350", " FreqHigh =  14.350\r\n"},
    // The element line is opened before its segment count is asked.
    {"50.0", " Transmission Zo =  50.0\r\n Element( 1)"},
    {"1", " MaxSeg( 1) = 1\r\n"},
    {"1.0", "  1.000\r\n"},
    {"210.0", " 210.000\r\n"},
    {"96.0", " ElSpace( 1) =  96.000\r\n Element( 2)"},
    {"1", " MaxSeg( 2) = 1\r\n"},
    {"1.0", "  1.000\r\n"},
    {"200.0", " 200.000\r\n"},
    {"60.0", " ElSpace( 2) =  60.000\r\n Element( 3)"},
    {"1", " MaxSeg( 3) = 1\r\n"},
    {"1.0", "  1.000\r\n"},
    {"195.0", " 195.000\r\n"},
    {"Y", ""},
    {"Y", ""},
    {"pat.txt", ""},
    {"S", ""},
};

// The keyboard input of the steps, answer `replaced` (0-based) replaced by
// `typed`, and none after `end`.
std::string Typed(std::size_t end, std::size_t replaced = SIZE_MAX, const std::string& typed = "") {
  std::string bytes;
  for (std::size_t i = 0; i < end && i < kKeyboardSteps.size(); ++i) {
    bytes += (i == replaced ? typed : kKeyboardSteps[i].answer) + "\n";
  }
  return bytes;
}

// A design file, the 3-element example with line `line` (1-based) replaced.
std::string ExampleWithLine(int line, const std::string& text) {
  std::vector<std::string> lines = LinesOf(Example("3el-20m"));
  lines[static_cast<std::size_t>(line - 1)] = text;
  return Lines(lines);
}

class BadInputRun : public InTempDir {
 protected:

  // Every file and directory under the working directory, with its bytes.
  Tree Snapshot() const {
    Tree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      // Lexically: a link is listed under its own name.
      const std::string name = entry.path().lexically_relative(dir_).string();
      tree[name] = entry.is_directory() ? kDirectory : FileBytes(entry.path());
    }
    return tree;
  }

  void Clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::filesystem::remove_all(entry.path());
    }
  }

  void Put(const Files& files) const {
    for (const auto& [name, bytes] : files) {
      if (bytes == kDirectory) {
        std::filesystem::create_directories(dir_ / name);
      } else if (bytes.starts_with(kLinkTo)) {
        std::filesystem::create_symlink(bytes.substr(kLinkTo.size()), dir_ / name);
      } else {
        PutFile(name, bytes);
      }
    }
  }

  // Runs one case in a working directory that holds just `files` and checks
  // its exit status, the end of its screen, and that only the named files
  // were created or changed.
  Outcome Check(const BadInput& c, const Files& files = {}) {
    SCOPED_TRACE(c.situation);
    Clear();
    Put(files);
    const Tree before = Snapshot();
    const Outcome run = Run(c.keyboard, c.command_line);
    ++cases_run_;
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_TRUE(run.screen.ends_with(c.outcome))
        << "screen ends with\n"
        << run.screen.substr(run.screen.size() - std::min(run.screen.size(), c.outcome.size() + 40));
    ExpectOnlyNamedChanged(before, Snapshot(), c.named);
    return run;
  }

  int cases_run_ = 0;
};

// The question each answer of kKeyboardSteps is typed behind, as the
// screen shows it (the typed answer itself is the console's own echo).
std::string QuestionOf(std::size_t answer) {
  switch (answer) {
    case 1: return "   Enter new disk filename in which to save data:  ";
    case 3: return "Number of Elements, XX =  ";
    case 4: return "Lowest Frequency in band, in XXX.XXX MHz =  ";
    case 5: return "Highest Frequency in band, in XXX.XXX MHz = ";
    case 6: return "Impedance of transmission line between driven elements XXX.X = ";
    case 7: return "Element( 1)     How many tapered segments, XX -- max.7 = ";
    case 8: return "    Diameter of segment(1), X.XXX = ";
    case 9: return "    Length of segment(1), XXX.XXX = ";
    case 10: return "    Spacing, Ele.( 1) to Ele.( 2), XXX.XXX = ";
    case 20: return "    Filename in which to save 5 deg. pattern:  ";
    default: return "";
  }
}

// Typed at the keyboard, an answer that is no number, or that holds more
// than its field, would end the run or lose a digit without a word: it is
// refused with a note and asked again, and the design file gets only the
// answer taken.
TEST_F(BadInputRun, AnswerThatIsNoNumberOrTooWideForItsFieldIsAskedAgain) {
  struct Field {
    std::size_t answer;  // 0-based, in kKeyboardSteps: typed before it
    std::string typed;
    std::string note;
  };
  const std::string number = "The answer must be a number.";
  const Field fields[] = {
      {3, "x3", number},
      {3, "3#", number},
      {3, "\xE9", number},
      {3, std::string("\0" "3", 2), number},
      {3, "four", number},
      {4, "14.0x0", number},
      {4, "1.2.3", number},
      {4, std::string("14\0", 3), number},
      {5, "$14.35", number},
      {5, "--14", number},
      // A value beyond the range of a float is no number it can hold.
      {5, "1.E39", number},
      {6, "5O.0", number},
      {7, "x", number},
      {7, "#", number},
      {7, "2x", number},
      {8, "1.O", number},
      {9, "210 in", number},
      {10, "8'", number},
      // Digits after the field would be dropped.
      {3, "100", "The answer must fit in 2 columns."},
      {3, "3,5", "The answer must fit in 2 columns."},
      {4, "14.00001", "The answer must fit in 7 columns."},
      {6, "50.000", "The answer must fit in 5 columns."},
      {7, "123", "The answer must fit in 2 columns."},
      {8, "1.00000", "The answer must fit in 6 columns."},
      {10, "96.00000", "The answer must fit in 7 columns."},
      // Read in the two columns the question shows, 12 is no count of one.
      {7, "12", "The number of segments must be 1 to 7."},
  };
  std::string all_saved;
  for (const Step& step : kKeyboardSteps) all_saved += step.saved;
  for (const Field& f : fields) {
    std::string keyboard;
    for (std::size_t i = 0; i < kKeyboardSteps.size(); ++i) {
      if (i == f.answer) keyboard += f.typed + "\n";
      keyboard += kKeyboardSteps[i].answer + "\n";
    }
    const Outcome run = Check({"answer " + std::to_string(f.answer + 1) + " typed as \"" + f.typed +
                                   "\"",
                               keyboard, "\r\n", {"t.yag", "pat.txt"}, "", kExitOk});
    const std::string question = QuestionOf(f.answer);
    EXPECT_NE(run.screen.find(question + f.note + "\r\n" + question), std::string::npos)
        << f.typed;
    EXPECT_EQ(File("t.yag"), all_saved) << f.typed;
  }

  // The segment count typed in the two columns of its question, or with a
  // blank after its one digit, reads as typed.
  std::vector<std::string> answers;
  for (const Step& step : kKeyboardSteps) answers.push_back(step.answer);
  answers[7] = " 1";
  answers[11] = "01";
  answers[15] = "1 ";
  std::string keyboard;
  for (const std::string& a : answers) keyboard += a + "\n";
  const Outcome run =
      Check({"segment counts \" 1\", \"01\", \"1 \"", keyboard, "\r\n", {"t.yag", "pat.txt"}, "",
             kExitOk});
  EXPECT_EQ(run.screen.find("The answer must"), std::string::npos);
  EXPECT_EQ(File("t.yag"), all_saved);
}

// A name longer than its 25 columns, cut, would name another file: the
// design saved under another name, "File not found" for a file that exists.
// It is refused with a note naming the limit and asked again.
TEST_F(BadInputRun, FileNameLongerThanItsFieldIsAskedAgain) {
  const std::string note = "The file name must be at most 25 characters.\r\n";
  std::string all_saved;
  for (const Step& step : kKeyboardSteps) all_saved += step.saved;
  const Files files = {{"projects/yagi", kDirectory}};

  struct Case {
    std::size_t answer;  // the name's answer in kKeyboardSteps
    std::string typed;
  };
  const Case cases[] = {
      {1, "my-twenty-meter-beam-version2.yag"},
      {20, "projects/yagi/20m-5el.yag.pat"},
      {20, "pat.txt" + std::string(18, ' ') + "x"},
  };
  for (const Case& c : cases) {
    std::string keyboard;
    for (std::size_t i = 0; i < kKeyboardSteps.size(); ++i) {
      if (i == c.answer) keyboard += c.typed + "\n";
      keyboard += kKeyboardSteps[i].answer + "\n";
    }
    const Outcome run = Check({"name typed as \"" + c.typed + "\"", keyboard, "\r\n",
                               {"t.yag", "pat.txt"}, "", kExitOk},
                              files);
    const std::string question = QuestionOf(c.answer);
    EXPECT_NE(run.screen.find(question + note + question), std::string::npos) << c.typed;
    EXPECT_EQ(File("t.yag"), all_saved) << c.typed;
  }

  // Exactly 25 characters, with blanks after them, is a name that fits.
  const std::string fits = "projects/yagi/20m-5el.yag";
  ASSERT_EQ(fits.size(), 25u);
  Check({"a name of 25 characters", Typed(kKeyboardSteps.size(), 1, fits + "   "), "\r\n",
         {fits, "pat.txt"}, "", kExitOk},
        files);
  EXPECT_EQ(File(fits), all_saved);

  // The disk path: a longer name of a file that exists is refused, not
  // looked for under its first 25 characters.
  const std::string longer = "projects/yagi/20m-5el-long.yag";
  const Outcome run = Check({"loading from a name of 30 characters",
                             "D\n" + longer + "\nf.yag\nN\nS\n", "\r\n", {}, "", kExitOk},
                            {{"projects/yagi", kDirectory},
                             {longer, Example("3el-20m")},
                             {"f.yag", Example("3el-20m")}});
  EXPECT_NE(run.screen.find("   Enter existing disk filename for yagi data:  " + note +
                            "   Enter existing disk filename for yagi data:  "),
            std::string::npos);
}

// Opened for writing, the pattern file would empty the design just loaded
// or typed. A name for the design file of this run, however it is written,
// is refused and asked again.
TEST_F(BadInputRun, PatternFileThatIsTheDesignFileIsAskedAgain) {
  const std::string question = QuestionOf(20);
  const std::string design = Example("3el-20m");
  struct Case {
    std::string situation;
    std::string keyboard;
    std::string design_name;  // as the note names it
    std::string command_line = "";
  };
  const Case cases[] = {
      {"the same name", "D\nsame.yag\nY\nY\nsame.yag\npat.txt\nS\n", "same.yag"},
      {"another way to write it", "D\nsame.yag\nY\nY\n./same.yag\npat.txt\nS\n", "same.yag"},
      {"a link to it", "D\nsame.yag\nY\nY\nlink.yag\npat.txt\nS\n", "same.yag"},
      {"loaded through the link", "D\nlink.yag\nY\nY\nsame.yag\npat.txt\nS\n", "link.yag"},
      {"a blank name taken from the argument", "D\nsame.yag\nY\nY\n\npat.txt\nS\n", "same.yag",
       "same.yag"},
  };
  for (const Case& c : cases) {
    const Outcome run =
        Check({c.situation, c.keyboard, "\r\n", {"pat.txt"}, c.command_line, kExitOk},
              {{"same.yag", design}, {"link.yag", std::string(kLinkTo) + "same.yag"}});
    EXPECT_NE(run.screen.find(question + "The pattern file must not be the design file " +
                              c.design_name + ".\r\n" + question),
              std::string::npos)
        << c.situation;
    EXPECT_EQ(File("same.yag"), design) << c.situation;
    EXPECT_NE(File("pat.txt").find(" Frequency =  14.000 MHz\r\n"), std::string::npos);
  }

  // The design just typed.
  std::string all_saved;
  for (const Step& step : kKeyboardSteps) all_saved += step.saved;
  std::string keyboard;
  for (std::size_t i = 0; i < kKeyboardSteps.size(); ++i) {
    if (i == 20) keyboard += "t.yag\n";
    keyboard += kKeyboardSteps[i].answer + "\n";
  }
  const Outcome run = Check({"the design typed at the keyboard", keyboard, "\r\n",
                             {"t.yag", "pat.txt"}, "", kExitOk});
  EXPECT_NE(run.screen.find(question + "The pattern file must not be the design file t.yag.\r\n" +
                            question),
            std::string::npos);
  EXPECT_EQ(File("t.yag"), all_saved);
}

TEST_F(BadInputRun, LettersAndStrayCharactersInEveryNumericFieldOfTheDesignFile) {
  struct Field {
    int line;
    std::string text;
    std::string code;
    std::string where;
  };
  const Field fields[] = {
      {2, " Numel = x3", "1274, Status  000E", "reading line 2 of unit 2, columns 10-11 (I2)"},
      {3, " FreqLow =  14.0O0", "1236, Status  000E", "reading line 3 of unit 2, columns 12-18 (F7.3)"},
      {3, std::string(" FreqLow =  14\0" "000", 18), "1236, Status  000E",
       "reading line 3 of unit 2, columns 12-18 (F7.3)"},
      {4, " FreqHigh = 14.35.0", "1236, Status  000E", "reading line 4 of unit 2, columns 13-19 (F7.3)"},
      {5, " Transmission Zo =  50#0", "1236, Status  000E",
       "reading line 5 of unit 2, columns 20-24 (F5.1)"},
      {6, " Element( 1) MaxSeg( 1) = ?", "1274, Status  000E",
       "reading line 6 of unit 2, columns 27-27 (I1)"},
      {7, "  1.2S0", "1236, Status  000E", "reading line 7 of unit 2, columns 2-7 (F6.3)"},
      {8, "  48 in", "1236, Status  000E", "reading line 8 of unit 2, columns 2-8 (F7.3)"},
      {15, " ElSpace( 1) = 120'000", "1236, Status  000E",
       "reading line 15 of unit 2, columns 16-22 (F7.3)"},
  };
  for (const Field& f : fields) {
    Check({"line " + std::to_string(f.line) + " reads \"" + f.text + "\"", "D\nbad.yag\n",
           Report("Data format error in file bad.yag", f.code, f.where)},
          {{"bad.yag", ExampleWithLine(f.line, f.text)}});
  }
}

TEST_F(BadInputRun, LinesOverTheLimitOf132Characters) {
  const std::string too_long = "Data format error in file USER";
  Check({"a label of 133 characters", Typed(kKeyboardSteps.size(), 2, std::string(133, 'x')),
         Report(too_long, "1273, Status  000E", "reading line 3 of the console"), {"t.yag"}});
  Check({"200 characters at the first question", std::string(200, 'K') + "\n",
         Report(too_long, "1273, Status  000E", "reading line 1 of the console")});
  Check({"a design file whose label line has 133 characters", "D\nlong.yag\n",
         Report("Data format error in file long.yag", "1273, Status  000E",
                "reading line 1 of unit 2")},
        {{"long.yag", ExampleWithLine(1, std::string(133, 'x'))}});
  Check({"a design file with trailing blanks that take line 8 to 140 characters", "D\nlong.yag\n",
         Report("Data format error in file long.yag", "1273, Status  000E",
                "reading line 8 of unit 2")},
        {{"long.yag", ExampleWithLine(8, "  48.000" + std::string(132, ' '))}});
  // A device that never ends its line is read no further than the limit.
  Check({"/dev/zero as the design file", "D\n/dev/zero\n",
         Report("Data format error in file /dev/zero", "1273, Status  000E",
                "reading line 1 of unit 2")});
}

TEST_F(BadInputRun, EndOfInputAtEachQuestionKeepsEveryAnswerSaved) {
  for (std::size_t question = 1; question <= kKeyboardSteps.size(); ++question) {
    const std::string line = std::to_string(question);
    Check({"end of the input at question " + line, Typed(question - 1),
           Report("Operation error in file USER", "1298, Status  0003",
                  "reading line " + line + " of the console"),
           {"t.yag", "pat.txt"}});
    std::string saved;
    for (std::size_t i = 0; i + 1 < question; ++i) saved += kKeyboardSteps[i].saved;
    // The design file exists from the moment its name is accepted.
    EXPECT_EQ(File("t.yag"), question <= 2 ? "<missing>" : saved) << "question " << line;
    EXPECT_EQ(File("pat.txt"), question <= 21 ? "<missing>" : "") << "question " << line;
  }

  // The blank-name prompts of units 2 and 3.
  const Outcome unit2 = Check({"end of the input at the prompt for unit 2", "K\n \n",
                               Report("Operation error in file USER", "1298, Status  0003",
                                      "reading the file name for unit 2")});
  EXPECT_NE(unit2.screen.find("File name missing or blank - Please enter name\r\nUNIT 2? "),
            std::string::npos);
  const Outcome unit3 = Check({"end of the input at the prompt for unit 3", Typed(20) + " \n",
                               Report("Operation error in file USER", "1298, Status  0003",
                                      "reading the file name for unit 3"),
                               {"t.yag"}});
  EXPECT_NE(unit3.screen.find("UNIT 3? "), std::string::npos);
  std::string design;
  for (std::size_t i = 0; i < 18; ++i) design += kKeyboardSteps[i].saved;
  EXPECT_EQ(File("t.yag"), design);

  // The disk path: the design file is read and stays as it was.
  const std::string disk[] = {"D", "f.yag", "Y", "Y", "pat.txt", "P"};
  for (std::size_t question = 2; question <= std::size(disk); ++question) {
    std::string keyboard;
    for (std::size_t i = 0; i + 1 < question; ++i) keyboard += disk[i] + "\n";
    Check({"disk path, end of the input at question " + std::to_string(question), keyboard,
           Report("Operation error in file USER", "1298, Status  0003",
                  "reading line " + std::to_string(question) + " of the console"),
           {"pat.txt"}},
          {{"f.yag", Example("3el-20m")}});
  }
}

// Saving under the name of an existing design writes the new one beside
// it and puts it in place only once it is complete: a run that ends before
// leaves the old file exactly as it was, and the new file, named in the
// report, holds the answers typed so far.
TEST_F(BadInputRun, SavingOverAnExistingDesignKeepsItUntilTheNewOneIsComplete) {
  const std::string old_design = Example("5el-20m");
  std::string all_saved;
  for (const Step& step : kKeyboardSteps) all_saved += step.saved;

  // The new file beside t.yag that a run left, and its name; checks that
  // nothing else was created, changed or removed.
  auto fresh_file = [&](const Tree& before, const Tree& after) {
    std::vector<std::string> fresh;
    for (const auto& [name, bytes] : after) {
      if (!before.contains(name)) fresh.push_back(name);
    }
    EXPECT_EQ(fresh.size(), 1u);
    if (fresh.size() != 1) return std::pair<std::string, std::string>();
    EXPECT_TRUE(fresh[0].starts_with("t.yag.new-")) << fresh[0];
    EXPECT_EQ(fresh[0].size(), std::string("t.yag.new-XXXXXX").size()) << fresh[0];
    Tree rest = after;
    rest.erase(fresh[0]);
    EXPECT_EQ(rest, before);
    return std::pair{fresh[0], after.at(fresh[0])};
  };

  for (std::size_t question = 3; question <= 18; ++question) {
    SCOPED_TRACE("end of the input at question " + std::to_string(question));
    Clear();
    PutFile("t.yag", old_design);
    const Tree before = Snapshot();
    const Outcome run = Run(Typed(question - 1));
    EXPECT_EQ(run.exit_status, kExitFailure);
    const auto [fresh, bytes] = fresh_file(before, Snapshot());
    std::string saved;
    for (std::size_t i = 0; i + 1 < question; ++i) saved += kKeyboardSteps[i].saved;
    EXPECT_EQ(bytes, saved);
    EXPECT_TRUE(run.screen.ends_with(
        Report("Operation error in file USER", "1298, Status  0003",
               "reading line " + std::to_string(question) + " of the console (t.yag is as it " +
                   "was; what was written is in " + fresh + ")")))
        << run.screen;
  }

  // A line over the limit ends the run the same way.
  Clear();
  PutFile("t.yag", old_design);
  Tree before = Snapshot();
  Outcome run = Run(Typed(kKeyboardSteps.size(), 2, std::string(133, 'x')));
  EXPECT_EQ(run.exit_status, kExitFailure);
  const auto [fresh, bytes] = fresh_file(before, Snapshot());
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(run.screen.ends_with(Report("Data format error in file USER", "1273, Status  000E",
                                          "reading line 3 of the console (t.yag is as it was; "
                                          "what was written is in " + fresh + ")")))
      << run.screen;

  // The complete design takes the old one's place, with its permissions,
  // and through a link the file it leads to is replaced.
  for (const std::string name : {"t.yag", "link.yag"}) {
    SCOPED_TRACE(name);
    Clear();
    Put({{"t.yag", old_design}, {"link.yag", std::string(kLinkTo) + "t.yag"}});
    std::filesystem::permissions(dir_ / "t.yag", std::filesystem::perms(0640));
    before = Snapshot();
    run = Run(Typed(kKeyboardSteps.size(), 1, name));
    EXPECT_EQ(run.exit_status, kExitOk);
    Tree after = Snapshot();
    EXPECT_EQ(after.at("t.yag"), all_saved);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.yag"));
    EXPECT_EQ(std::filesystem::status(dir_ / "t.yag").permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(after.at("pat.txt").starts_with(" Frequency =  14.000 MHz\r\n"));
    after.erase("pat.txt");
    after["t.yag"] = old_design;
    after["link.yag"] = old_design;
    EXPECT_EQ(after, before);
  }

  // A design with another hard link is rewritten in place once the new one
  // is complete: both names see it, and they stay one file.
  Clear();
  PutFile("t.yag", old_design);
  std::filesystem::create_directory(dir_ / "kept");
  std::filesystem::create_hard_link(dir_ / "t.yag", dir_ / "kept" / "t.yag");
  run = Run(Typed(kKeyboardSteps.size()));
  EXPECT_EQ(run.exit_status, kExitOk);
  EXPECT_EQ(FileBytes(dir_ / "t.yag"), all_saved);
  EXPECT_EQ(FileBytes(dir_ / "kept" / "t.yag"), all_saved);
  EXPECT_TRUE(std::filesystem::equivalent(dir_ / "t.yag", dir_ / "kept" / "t.yag"));
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("t.yag.new-")) << "left behind";
  }
}

// Interrupted at the keyboard (Ctrl-C) while the new design is typed, the
// run ends as an interrupt does; the old file is as it was, and the error
// output says where the answers are.
TEST_F(BadInputRun, InterruptWhileSavingOverAnExistingDesignKeepsIt) {
  Clear();
  const std::string old_design = Example("3el-20m");
  PutFile("t.yag", old_design);
  const Tree before = Snapshot();
  ChildProgram child(QYX_BINARY, {});
  ASSERT_TRUE(child.started());
  child.Type("K\nt.yag\ntest beam\n3\n");
  auto fresh_name = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("t.yag.new-")) return name;
    }
    return std::string();
  };
  const std::string typed = kKeyboardSteps[2].saved + kKeyboardSteps[3].saved;
  ASSERT_TRUE(ChildProgram::WaitFor(
      [&] { return !fresh_name().empty() && File(fresh_name()) == typed; }));
  child.Signal(SIGINT);
  const Ended ended = child.Wait();
  EXPECT_EQ(ended.signal, SIGINT);
  const std::string fresh = fresh_name();
  EXPECT_EQ(ended.errors, "\r\nt.yag is as it was; what was written is in " + fresh + "\r\n");
  Tree after = Snapshot();
  EXPECT_EQ(after[fresh], typed);
  after.erase(fresh);
  EXPECT_EQ(after, before);
}

TEST_F(BadInputRun, DesignFileCutAtEveryLineOfEachExample) {
  for (const char* name : {"3el-20m", "5el-20m", "6el-10m", "12el-2m", "35el-2m"}) {
    const std::vector<std::string> lines = LinesOf(Example(name));
    ASSERT_GT(lines.size(), 5u) << name;
    for (std::size_t kept = 0; kept < lines.size(); ++kept) {
      const std::vector<std::string> head(lines.begin(), lines.begin() + kept);
      Check({std::string(name) + " cut after line " + std::to_string(kept), "D\ncut.yag\n",
             Report("Operation error in file cut.yag", "1298, Status  0003",
                    "reading line " + std::to_string(kept + 1) + " of unit 2")},
            {{"cut.yag", Lines(head)}});
    }
  }
}

TEST_F(BadInputRun, DesignFileWithAValueOutsideTheLimitsInEachField) {
  struct Field {
    int line;
    std::string text;
    std::string refusal;
  };
  const Field fields[] = {
      {2, " Numel =  2", "line   2, Numel must be 3 to 35."},
      {2, " Numel = 36", "line   2, Numel must be 3 to 35."},
      {2, " Numel =  0", "line   2, Numel must be 3 to 35."},
      {2, " Numel = -1", "line   2, Numel must be 3 to 35."},
      {3, " FreqLow =    .000", "line   3, FreqLow must be above 0."},
      {3, " FreqLow = -14.000", "line   3, FreqLow must be above 0."},
      {4, " FreqHigh =    .000", "line   4, FreqHigh must be above 0."},
      {4, " FreqHigh = -14.350", "line   4, FreqHigh must be above 0."},
      {6, " Element( 1) MaxSeg( 1) = 0", "line   6, MaxSeg(1) must be 1 to 7."},
      {6, " Element( 1) MaxSeg( 1) = 8", "line   6, MaxSeg(1) must be 1 to 7."},
      {26, " Element( 3) MaxSeg( 3) = 9", "line  26, MaxSeg(3) must be 1 to 7."},
      {7, "   .000", "line   7, SegDia(1,1) must be above 0."},
      {27, " -1.250", "line  27, SegDia(3,1) must be above 0."},
      {8, "    .000", "line   8, SegLen(1,1) must be above 0."},
      {34, " -60.000", "line  34, SegLen(3,4) must be above 0."},
      // Values the dialogue would not take: beyond what their own field
      // shows, or above 0 but shown as zero by it.
      {3, " FreqLow =   1.E30", "line   3, FreqLow must be at most 999.999."},
      {4, " FreqHigh = 1000.00", "line   4, FreqHigh must be at most 999.999."},
      {5, " Transmission Zo = 1.E10", "line   5, TransZo must be -99.9 to 999.9."},
      {5, " Transmission Zo = -100.", "line   5, TransZo must be -99.9 to 999.9."},
      {7, " 1.E-30", "line   7, SegDia(1,1) must be above 0."},
      {27, "  100.0", "line  27, SegDia(3,1) must be at most 99.999."},
      {8, "   1.E38", "line   8, SegLen(1,1) must be at most 999.999."},
      {8, "   1.E-4", "line   8, SegLen(1,1) must be above 0."},
      {15, " ElSpace( 1) =   -1.E3", "line  15, ElSpace(1) must be -99.999 to 999.999."},
      {15, " ElSpace( 1) = 1000.00", "line  15, ElSpace(1) must be -99.999 to 999.999."},
  };
  for (const Field& f : fields) {
    // The answers that would follow are never asked: no pattern file, no printer.
    const Outcome run = Check({"line " + std::to_string(f.line) + " reads \"" + f.text + "\"",
                               "D\nlim.yag\nY\nY\npat.txt\nP\n",
                               "Design file lim.yag refused: " + f.refusal + "\r\n"},
                              {{"lim.yag", ExampleWithLine(f.line, f.text)}});
    EXPECT_EQ(run.screen.find("Freq.= "), std::string::npos) << f.text;
  }
}

TEST_F(BadInputRun, CarriageReturnsAloneDoNotEndLines) {
  std::string cr_only = Example("3el-20m");
  std::erase(cr_only, '\n');
  // The whole file is one line of 34 records.
  Check({"a design file with CR line ends", "D\ncr.yag\n",
         Report("Data format error in file cr.yag", "1273, Status  000E", "reading line 1 of unit 2")},
        {{"cr.yag", cr_only}});
  // At the keyboard the whole session is one line: its "K" answers the
  // first question, and the input ends at the second.
  std::string typed = Typed(kKeyboardSteps.size());
  std::replace(typed.begin(), typed.end(), '\n', '\r');
  Check({"a whole session typed with CR line ends", typed,
         Report("Operation error in file USER", "1298, Status  0003",
                "reading line 2 of the console")});
  Check({"the disk path typed with CR line ends", "D\rf.yag\r",
         Report("Operation error in file USER", "1298, Status  0003", "reading line 2 of the console")},
        {{"f.yag", Example("3el-20m")}});
}

TEST_F(BadInputRun, NulByteInTheLabelIsKeptAsText) {
  const std::string label = std::string("nul \0 label", 11);
  const Outcome run = Check({"a label holding a NUL byte", "D\nnul.yag\nN\nS\n", "\r\n", {},
                             "", kExitOk},
                            {{"nul.yag", ExampleWithLine(1, label)}});
  EXPECT_NE(run.screen.find("\r\n    " + label + std::string(39, ' ') + "\r\n"), std::string::npos);
}

TEST_F(BadInputRun, FileNamesWithEachRejectedCharacter) {
  const std::string names[] = {
      "my beam.yag",  "my\tbeam.yag", std::string("a\0b", 3), "a\x7f" "b", "\xf8.yag",
      "\xff.yag",     "a\"b",         "a*b",                  "a+b",       "a,b",
      "a;b",          "a=b",          "a?b",
  };
  const Files design = {{"f.yag", Example("3el-20m")}};
  for (const std::string& name : names) {
    const std::string error = "File name error in file " + name;
    Check({"saving the design as \"" + name + "\"", "K\n" + name + "\n",
           Report(error, "1027, Status  0007", "opening unit 2 for writing")});
    Check({"loading the design from \"" + name + "\"", "D\n" + name + "\n",
           Report(error, "1027, Status  0007", "opening unit 2 for reading")});
    Check({"saving the pattern as \"" + name + "\"", "D\nf.yag\nY\nY\n" + name + "\nS\n",
           Report(error, "1027, Status  0007", "opening unit 3 for writing")},
          design);
  }
  // Code 247 is the highest accepted: the name is looked for.
  Check({"loading the design from a name of code 247", "D\n\xf7.yag\n",
         Report("File not found error in file \xf7.yag", "1032, Status  000A",
                "opening unit 2 for reading")});
}

TEST_F(BadInputRun, DirectoryAsTheDesignOrThePatternFile) {
  const Files files = {{"d", kDirectory}, {"f.yag", Example("3el-20m")}};
  Check({"saving the design as a directory", "K\nd\n",
         Report("Protected file error in file d", "1035, Status  000B", "opening unit 2 for writing")},
        files);
  Check({"loading the design from a directory", "D\nd\n",
         Report("Protected file error in file d", "1035, Status  000B",
                "opening unit 2 for reading: it is a directory")},
        files);
  Check({"saving the pattern as a directory", "D\nf.yag\nY\nY\nd\nS\n",
         Report("Protected file error in file d", "1035, Status  000B", "opening unit 3 for writing")},
        files);
}

TEST_F(BadInputRun, ReadOnlyPatternOrDesignFileIsLeftAsItWas) {
  const std::string old_bytes = "an older pattern\r\n";
  struct Case {
    std::string file;
    BadInput input;
  };
  const Case cases[] = {
      {"pat.txt",
       {"saving the pattern in a read-only file", "D\nf.yag\nY\nY\npat.txt\nS\n",
        Report("Protected file error in file pat.txt", "1035, Status  000B",
               "opening unit 3 for writing")}},
      {"t.yag",
       {"saving the design in a read-only file", Typed(kKeyboardSteps.size()),
        Report("Protected file error in file t.yag", "1035, Status  000B",
               "opening unit 2 for writing")}},
  };
  for (const Case& c : cases) {
    Clear();
    Put({{"f.yag", Example("3el-20m")}, {c.file, old_bytes}});
    ReadOnly read_only(dir_ / c.file);
    if (!read_only.made()) GTEST_SKIP() << "no way to make a file read-only for this user";
    const Tree before = Snapshot();
    SCOPED_TRACE(c.input.situation);
    const Outcome run = Run(c.input.keyboard);
    EXPECT_EQ(run.exit_status, kExitFailure);
    EXPECT_TRUE(run.screen.ends_with(c.input.outcome)) << run.screen;
    ExpectOnlyNamedChanged(before, Snapshot(), {});
    ++cases_run_;
  }
}

TEST_F(BadInputRun, FullDiskForTheDesignAndThePatternFile) {
  Check({"saving the design on a full disk", Typed(kKeyboardSteps.size(), 1, "/dev/full"),
         Report("Device full error in file /dev/full", "1028, Status  0008",
                "writing line 1 of unit 2")});
  // /dev/full reads as an endless run of NUL bytes.
  Check({"loading the design from /dev/full", "D\n/dev/full\n",
         Report("Data format error in file /dev/full", "1273, Status  000E",
                "reading line 1 of unit 2")});

  // The pattern file fails at its first record, after the summary and the
  // first sweep line have gone to the printer: those stay there.
  const Files files = {{"f.yag", Example("3el-20m")}};
  Check({"a good run to the printer", "D\nf.yag\nY\nY\npat.txt\nP\n", "",
         {"pat.txt", kPrinterFile}, "", kExitOk},
        files);
  const std::string printed = File(kPrinterFile);
  Check({"saving the pattern on a full disk", "D\nf.yag\nY\nY\n/dev/full\nP\n",
         Report("Device full error in file /dev/full", "1028, Status  0008",
                "writing line 1 of unit 3"),
         {kPrinterFile}},
        files);
  // The first sweep line's text is sent; its line end would only go out
  // with the next printer record.
  const std::size_t first_point = printed.find("\r\n    Freq.=  14.000");
  ASSERT_NE(first_point, std::string::npos);
  EXPECT_EQ(File(kPrinterFile), printed.substr(0, printed.find("\r\n", first_point + 2)));
}

// A screen that takes `room` bytes and then fails, like a terminal whose
// connection has gone.
class FailingScreen : public std::streambuf {
 public:
  explicit FailingScreen(std::size_t room) : room_(room) {}
  const std::string& shown() const { return shown_; }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (room_ == 0) return traits_type::eof();
    --room_;
    shown_ += traits_type::to_char_type(c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t taken = std::min(room_, static_cast<std::size_t>(n));
    shown_.append(s, taken);
    room_ -= taken;
    return static_cast<std::streamsize>(taken);
  }

 private:
  std::size_t room_;
  std::string shown_;
};

TEST_F(BadInputRun, PatternFileKeepsItsBlocksWhenTheScreenFailsMidSweep) {
  PutFile("f.yag", Example("3el-20m"));
  const std::string keyboard = "D\nf.yag\nY\nY\npat.txt\nS\n";
  const Outcome good = Run(keyboard);
  ASSERT_EQ(good.exit_status, kExitOk);
  const std::string pattern = File("pat.txt");
  std::filesystem::remove(dir_ / "pat.txt");

  // The screen fails at the 12th sweep line, after the blocks of points 1
  // and 10 were written (each of 2 heading lines and 37 rows).
  std::size_t at = 0;
  for (int point = 1; point <= 12; ++point) at = good.screen.find("\r\n    Freq.= ", at + 1);
  ASSERT_NE(at, std::string::npos);
  FailingScreen screen_buffer(at);
  std::ostream screen(&screen_buffer);
  std::istringstream in(keyboard);
  std::ostringstream err;
  Environment env;
  env.keyboard = &in;
  env.screen = &screen;
  env.error_output = &err;
  env.printer = kPrinterFile;
  EXPECT_EQ(RunProgram(env), kExitFailure);
  EXPECT_EQ(screen_buffer.shown(), good.screen.substr(0, at));
  const std::vector<std::string> rows = LinesOf(pattern);
  ASSERT_EQ(rows.size(), 3u * 39u);
  EXPECT_EQ(File("pat.txt"), Lines({rows.begin(), rows.begin() + 2 * 39}));
  EXPECT_EQ(File("f.yag"), Example("3el-20m"));
  EXPECT_EQ(File(kPrinterFile), "<missing>");

  // Over an older pattern file, that file stays as it was until the new one
  // is complete; the blocks written are in the new file beside it.
  const std::string older = "an older pattern\r\n";
  PutFile("pat.txt", older);
  FailingScreen again_buffer(at);
  std::ostream again(&again_buffer);
  std::istringstream in_again(keyboard);
  env.keyboard = &in_again;
  env.screen = &again;
  EXPECT_EQ(RunProgram(env), kExitFailure);
  EXPECT_EQ(File("pat.txt"), older);
  std::string fresh;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pat.txt.new-")) fresh = name;
  }
  EXPECT_EQ(File(fresh), Lines({rows.begin(), rows.begin() + 2 * 39}));
}

TEST_F(BadInputRun, PrinterOnAFullDiskEndsTheRunAtItsFirstRecord) {
  PutFile("f.yag", Example("3el-20m"));
  std::istringstream in("D\nf.yag\nN\nP\n");
  std::ostringstream screen;
  std::ostringstream err;
  Environment env;
  env.keyboard = &in;
  env.screen = &screen;
  env.error_output = &err;
  env.printer = "/dev/full";
  EXPECT_EQ(RunProgram(env), kExitFailure);
  EXPECT_TRUE(screen.str().ends_with(
      Report("Device full error in file LPT1:", "1028, Status  0008",
             "writing unit 1 (printer output /dev/full)")))
      << screen.str();
}

TEST_F(BadInputRun, BlankNameWithAndWithoutTheCommandLineArgument) {
  std::string all_saved;
  for (const Step& step : kKeyboardSteps) all_saved += step.saved;
  std::string after_name;  // the answers after the design file's name
  for (std::size_t i = 2; i < kKeyboardSteps.size(); ++i) {
    after_name += kKeyboardSteps[i].answer + "\n";
  }
  const std::string prompt = "File name missing or blank - Please enter name\r\nUNIT 2? ";
  struct Case {
    std::string situation;
    std::string keyboard;
    std::string command_line;
    std::string design_file;
    int prompts;
  };
  const Case cases[] = {
      {"a blank name and an argument", "K\n\n" + after_name, "arg.yag", "arg.yag", 0},
      {"a blank name and no argument", "K\n   \nasked.yag\n" + after_name, "", "asked.yag", 1},
      {"an empty reply asks again", "K\n\n\nasked.yag\n" + after_name, "", "asked.yag", 2},
      {"an argument longer than 80 characters is not used", "K\n\nasked.yag\n" + after_name,
       std::string(81, 'a'), "asked.yag", 1},
  };
  for (const Case& c : cases) {
    const Outcome run = Check({c.situation, c.keyboard, "\r\n", {c.design_file, "pat.txt"},
                               c.command_line, kExitOk});
    int prompts = 0;
    for (std::size_t at = run.screen.find(prompt); at != std::string::npos;
         at = run.screen.find(prompt, at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, c.prompts) << c.situation;
    EXPECT_EQ(File(c.design_file), all_saved) << c.situation;
  }

  // Two words: the design file's blank name takes the first, the pattern
  // file's the second.
  const std::string pattern_blank = Typed(20, 1, "") + "\nS\n";
  Check({"two blank names and two words", pattern_blank, "\r\n", {"d.yag", "p.txt"},
         "d.yag p.txt", kExitOk});
  EXPECT_EQ(File("d.yag"), all_saved);
  EXPECT_NE(File("p.txt").find(" Frequency =  14.000 MHz\r\n"), std::string::npos);

  // The disk path reads the file the argument names.
  Check({"a blank name on the disk path", "D\n\nN\nS\n", "\r\n", {}, "f.yag", kExitOk},
        {{"f.yag", Example("3el-20m")}});
}

// A value that its design-file field cannot show would be saved as
// asterisks (a file that no longer reads) or as zero (a file refused when
// it is loaded): the answer is asked again.
TEST_F(BadInputRun, AnswerThatItsDesignFileFieldCannotHoldIsAskedAgain) {
  struct Refused {
    std::size_t before;  // 0-based, in kKeyboardSteps: the answer typed after the refused one
    std::string typed;
    std::string note;  // between the prompt and its repetition
  };
  const Refused refused[] = {
      {4, "1.E4", "MHz =  The value must fit its field in the design file.\r\nLowest"},
      {5, "1.E5", "= The value must fit its field in the design file.\r\nHighest Frequency"},
      {6, "1.E4", "= The value must fit its field in the design file.\r\nImpedance of"},
      {8, ".0004", "= The diameter must be above 0 inches.\r\n    Diameter of segment(1)"},
      {9, ".00049", "= The length must be above 0 inches.\r\n    Length of segment(1)"},
      {10, "-1.E3", "= The value must fit its field in the design file.\r\n    Spacing, Ele.( 1)"},
  };
  std::string keyboard;
  std::string all_saved;
  for (std::size_t i = 0; i < kKeyboardSteps.size(); ++i) {
    for (const Refused& r : refused) {
      if (r.before == i) keyboard += r.typed + "\n";
    }
    keyboard += kKeyboardSteps[i].answer + "\n";
    all_saved += kKeyboardSteps[i].saved;
  }
  const Outcome run = Check({"answers too wide for their fields", keyboard, "\r\n", {"t.yag", "pat.txt"},
                             "", kExitOk});
  for (const Refused& r : refused) {
    EXPECT_NE(run.screen.find(r.note), std::string::npos) << r.typed;
  }
  EXPECT_EQ(File("t.yag"), all_saved);
  Check({"the saved design read back", "D\nt.yag\nN\nS\n", "\r\n", {}, "", kExitOk},
        {{"t.yag", all_saved}});
}

// The built program, its screen a full disk: the report cannot go there,
// so it goes to the error output.
TEST_F(BadInputRun, ScreenThatCannotBeWrittenGetsTheReportOnTheErrorOutput) {
  Clear();
  PutFile("f.yag", Example("3el-20m"));
  const Tree before = Snapshot();
  const Ended run = RunQyx("D\nf.yag\nN\nS\n", {}, "/dev/full");
  EXPECT_EQ(run.exit_status, kExitFailure);
  // The sign-on and the first question fail when they are shown, before the
  // first answer is read.
  EXPECT_EQ(run.errors, Report("Device full error in file USER", "1028, Status  0008",
                               "writing the console"));
  ExpectOnlyNamedChanged(before, Snapshot(), {});

  // A screen that takes the report keeps it to itself.
  const Ended shown = RunQyx("D\nmissing.yag\n");
  EXPECT_EQ(shown.exit_status, kExitFailure);
  EXPECT_TRUE(shown.screen.ends_with(Report("File not found error in file missing.yag",
                                            "1032, Status  000A", "opening unit 2 for reading")))
      << shown.screen;
  EXPECT_EQ(shown.errors, "");
}

// The printer piped into a command: the built program, a real pipe and a
// real shell. A command that fails has not printed: the run ends with the
// printer's error report, whichever record was being sent when its end was
// seen.
TEST_F(BadInputRun, PrinterCommandThatFailsIsAPrinterError) {
  const std::string keyboard = "D\nf.yag\nN\nP\n";
  struct Case {
    std::string command;
    std::string end;
  };
  const Case cases[] = {
      {"|false", "the command ended with status 1"},
      {"|exit 3", "the command ended with status 3"},
      {"|cat >/dev/full", "the command ended with status 1"},
      {"|qyx-no-such-printer-command", "the command ended with status 127"},
      {"|kill -9 $$", "the command was ended by signal 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Clear();
    PutFile("f.yag", Example("3el-20m"));
    const Tree before = Snapshot();
    const Ended run = RunQyx(keyboard, {"QYX_PRINTER=" + c.command});
    EXPECT_EQ(run.exit_status, kExitFailure);
    EXPECT_TRUE(run.screen.ends_with(Report("Device offline error in file LPT1:",
                                            "1062, Status  0005",
                                            "printer output " + c.command + ": " + c.end)))
        << run.screen;
    ExpectOnlyNamedChanged(before, Snapshot(), {});
  }

  // A command that prints gets every byte the printer file would, and the
  // run ends well.
  Clear();
  PutFile("f.yag", Example("3el-20m"));
  const Ended to_file = RunQyx(keyboard, {"QYX_PRINTER=printed.prn"});
  ASSERT_EQ(to_file.exit_status, kExitOk);
  const std::string printed = File("printed.prn");
  std::filesystem::remove(dir_ / "printed.prn");
  const Ended piped = RunQyx(keyboard, {"QYX_PRINTER=|cat >printed.prn"});
  EXPECT_EQ(piped.exit_status, kExitOk);
  EXPECT_EQ(piped.screen, to_file.screen);
  EXPECT_EQ(File("printed.prn"), printed);
}

// A command that never reads holds the run no longer than the wait; then
// it is ended and the run ends with the printer's error report.
TEST_F(BadInputRun, PrinterCommandThatNeverReadsEndsTheRunAfterTheWait) {
  Clear();
  PutFile("f.yag", Example("3el-20m"));
  const Tree before = Snapshot();
  const auto start = std::chrono::steady_clock::now();
  const Ended run =
      RunQyx("D\nf.yag\nN\nP\n", {"QYX_PRINTER=|exec sleep 60", "QYX_PRINTER_WAIT=1"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, kExitFailure);
  EXPECT_TRUE(run.screen.ends_with(Report(
      "Device offline error in file LPT1:", "1140, Status  0005",
      "printer output |exec sleep 60: the command did not end within 1 s of the end of the output")))
      << run.screen;
  EXPECT_LT(took, std::chrono::seconds(10));
  ExpectOnlyNamedChanged(before, Snapshot(), {});
}

// qyx-batch reads design files with the same reader: a value the dialogue
// would not take is refused with its line and field, and no deck or table
// is made of it.
TEST_F(BadInputRun, BatchRefusesTheValuesTheDialogueRefuses) {
  struct Case {
    int line;
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {3, " FreqLow =   1.E30", "line 3: FreqLow must be at most 999.999"},
      {7, " 1.E-30", "line 7: SegDia(1,1) must be above 0"},
      {8, "   1.E38", "line 8: SegLen(1,1) must be at most 999.999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Clear();
    PutFile("lim.yag", ExampleWithLine(c.line, c.text));
    const Tree before = Snapshot();
    ChildProgram batch(QYX_BATCH_BINARY, {"--nec", "-", "lim.yag"});
    ASSERT_TRUE(batch.started());
    const Ended run = batch.Wait();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.screen.find("nan"), std::string::npos);
    EXPECT_EQ(run.screen.find("GW"), std::string::npos) << run.screen;
    EXPECT_NE(run.errors.find("lim.yag: " + c.refusal), std::string::npos) << run.errors;
    ExpectOnlyNamedChanged(before, Snapshot(), {});
  }
}

}  // namespace
}  // namespace qyx::testing
