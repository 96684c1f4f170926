// The format notation: every format the program writes or reads with, and
// the texts outside the notation that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/format.h"

namespace qyx {
namespace {

// Every format of the program's records, as its dialogue, design file,
// summary and report write and read them.
constexpr const char* kProgramFormats[] = {
    "(11X,F7.3)",
    "(12X,F7.3)",
    "(15X,'Element Spacing(',I2,') to (',I2,') = ',F8.3)",
    "(15X,'QYX Full-Size Parameters Normalized to Wavelength')",
    "(15X,'Yagi Full-Size Parameters Normalized to Wavelength')",
    "(15X,F7.3)",
    "(19X,F5.1)",
    "(1H1)",
    "(1X,' ')",
    "(1X,'Degrees,  Gain: E Plane,  H Plane')",
    "(1X,'Do you want output on screen or printer ([S]/P)?  '\\)",
    "(1X,'ElSpace(',I2,') = ',F7.3)",
    "(1X,'Element(',I2,')'\\)",
    "(1X,'Enter a Label for identification of the Yagi:  '\\)",
    "(1X,'FreqHigh = ',F7.3)",
    "(1X,'FreqLow = ',F7.3)",
    "(1X,'Frequency = ',F7.3,' MHz')",
    "(1X,'Highest Frequency in band, in XXX.XXX MHz = '\\)",
    "(1X,'Impedance of transmission line between driven elements XXX.X = '\\)",
    "(1X,'Lowest Frequency in band, in XXX.XXX MHz =  '\\)",
    "(1X,'MaxSeg(',I2,') = ',I1)",
    "(1X,'Number of Elements, XX =  '\\)",
    "(1X,'Numel = ',I2)",
    "(1X,'Show entire pattern in 5 deg. steps ([N]/Y) ?'\\)",
    "(1X,'Transmission Zo = ',F5.1)",
    "(1X,F6.3)",
    "(1X,F7.3)",
    "(1X,I3,'  ',F5.1,'  ',F5.1)",
    "(26X,I1)",
    "(3X,'Save full pattern to Disk ([Y]/N) ?'\\)",
    "(4X,'Enter existing disk filename for yagi data:  '\\)",
    "(4X,'Enter new disk filename in which to save data:  '\\)",
    "(5X,'Diameter of segment(',I1,'), X.XXX = '\\)",
    "(5X,'Ele. length is tapered segment on 1 side of boom.'/)",
    "(5X,'Ele.(',I2,') Dia.',1X,F7.3,1X,F7.3,1X,F7.3,1X,F7.3,    1X,F7.3,1X,F7.3,1X,F7.3)",
    "(5X,'Element(',I2,') = ',F6.5)",
    "(5X,'Filename in which to save 5 deg. pattern:  '\\)",
    "(5X,'Freq.= ',F7.3,4X,'Forward Gain = ',F6.2,3X,'F/B = ',   F6.2)",
    "(5X,'G(',I3,')=',F5.1,1X,'G(',I3,')=',F5.1,1X,             'G(',I3,')=',F5.1,1X,"
    "'G(',I3,')=',F5.1,1X,                        'G(',I3,')=',F5.1,1X)",
    "(5X,'How many tapered segments, XX -- max.7 = '\\)",
    "(5X,'Length      ',2X,F7.3,1X,F7.3,1X,F7.3,1X,             F7.3,1X,F7.3,1X,F7.3,1X,F7.3)",
    "(5X,'Length of segment(',I1,'), XXX.XXX = '\\)",
    "(5X,'Nr. Elem.= ',I2,3X,'Freq.= ',F7.3,' MHz   ',F6.1,       ' Ft. Boom')",
    "(5X,'Spacing, Ele.(',I2,') to Ele.(',I2,'), XXX.XXX = '\\)",
    "(5X,'Standard Diameter =  ',F8.6)",
    "(5X,A50)",
    "(8X,'Element Spacing(',I2,') to (',I2,') = ',F6.5)",
    "(9X,I2)",
    "(A1)",
    "(A25)",
    "(A50)",
    "(F5.1)",
    "(F6.3)",
    "(F7.3)",
    "(I1)",
    "(I2)",
    "(1X,/15X,'Use inches for measurements. '/5X,'NOTE: this program utilizes segments of "
    "tapered elements.'/5X,'The first segment is measured from boom outwards.'/5X,'If one "
    "segment is used, length would be 1/2 total length.'/)",
};

TEST(ParseFormat, AcceptsEveryFormatOfTheProgram) {
  for (const char* text : kProgramFormats) {
    Format format;
    std::string error;
    EXPECT_TRUE(ParseFormat(text, format, error)) << text << ": " << error;
  }
}

// The string literals of a C++ source, each run of adjacent literals joined
// as the compiler joins them. Comments and character literals are skipped.
std::vector<std::string> StringLiterals(const std::string& code) {
  std::vector<std::string> literals;
  bool joining = false;  // only blanks since the last literal ended
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    if (c == '\'') {  // a character literal such as '"' or '\''
      for (++i; i < code.size() && code[i] != '\''; ++i) {
        if (code[i] == '\\') ++i;
      }
      joining = false;
      continue;
    }
    if (c == '"') {
      std::string text;
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\') {
          ++i;
          text += code[i] == 'n' ? '\n' : code[i];
        } else {
          text += code[i];
        }
      }
      if (joining) {
        literals.back() += text;
      } else {
        literals.push_back(text);
      }
      joining = true;
      continue;
    }
    if (c != ' ' && c != '\n') joining = false;
  }
  return literals;
}

// A literal that is a format of the record engine: it opens with "(" and
// ends with ")", and what lies between holds a descriptor of the notation
// (a quoted text, nX, nH, Iw, Fw.d, A or Aw).
bool LooksLikeFormat(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  if (text == "()") return true;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') return true;
    const bool starts = text[i - 1] == '(' || text[i - 1] == ',' || text[i - 1] == '/';
    if (!starts) continue;
    if (c >= '0' && c <= '9') return true;
    if ((c == 'I' || c == 'F' || c == 'A') &&
        (text[i + 1] == ')' || text[i + 1] == ',' || (text[i + 1] >= '0' && text[i + 1] <= '9'))) {
      return true;
    }
  }
  return false;
}

// Every format literal in the program's sources, found here rather than
// listed, so that a new one cannot be left out: each must parse. The build
// refuses a malformed literal that reaches the record engine; this also
// covers a literal kept in a plain const char* before it gets there.
TEST(ParseFormat, EveryFormatLiteralInTheSourcesParses) {
  std::vector<std::string> found;
  const std::filesystem::path src = std::filesystem::path(QYX_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cc" && extension != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream code;
    code << in.rdbuf();
    for (const std::string& literal : StringLiterals(code.str())) {
      if (!LooksLikeFormat(literal)) continue;
      Format format;
      std::string error;
      EXPECT_TRUE(ParseFormat(literal, format, error))
          << entry.path().filename() << ": " << literal << ": " << error;
      found.push_back(literal);
    }
  }
  // The scan finds at least as many as the list above, and formats of every
  // kind of record: the sign-on, a refusal note, a design-file record, the
  // page eject and the single entry that ends a pattern table.
  EXPECT_GE(found.size(), std::size(kProgramFormats));
  for (const char* text :
       {"(1X,'QYX  Yagi-Uda analysis of tapered-element beams across the band')",
        "(1X,'The value must fit its field in the design file.')",
        "(1X,'ElSpace(',I2,') = ',F7.3)", "(1H1)", "(5X,'G(',I3,')=',F5.1,1X)"}) {
    EXPECT_NE(std::find(found.begin(), found.end(), text), found.end()) << text;
  }
}

// The notation is checked while the program is compiled: the parser runs
// in a constant expression, on good and bad formats alike.
static_assert(FormatParser("(5X,'Freq.= ',F7.3)", nullptr).Parse());
static_assert(!FormatParser("(5X,'Freq.= ',F7.3", nullptr).Parse());
static_assert(!FormatParser("(F7.7)", nullptr).Parse());

TEST(ParseFormat, DescriptorsOfAFormatWithEveryKind) {
  Format format;
  std::string error;
  ASSERT_TRUE(ParseFormat("(5X,'Ab',1H1,I3,F7.3,A25/\\)", format, error)) << error;
  ASSERT_EQ(format.descriptors.size(), 7u);
  using Kind = Descriptor::Kind;
  EXPECT_EQ(format.descriptors[0].kind, Kind::kSkip);
  EXPECT_EQ(format.descriptors[0].width, 5);
  EXPECT_EQ(format.descriptors[1].kind, Kind::kText);
  EXPECT_EQ(format.descriptors[1].text, "Ab");
  EXPECT_EQ(format.descriptors[2].kind, Kind::kText);
  EXPECT_EQ(format.descriptors[2].text, "1");
  EXPECT_EQ(format.descriptors[3].kind, Kind::kInt);
  EXPECT_EQ(format.descriptors[3].width, 3);
  EXPECT_EQ(format.descriptors[4].kind, Kind::kReal);
  EXPECT_EQ(format.descriptors[4].width, 7);
  EXPECT_EQ(format.descriptors[4].decimals, 3);
  EXPECT_EQ(format.descriptors[5].kind, Kind::kAlpha);
  EXPECT_EQ(format.descriptors[5].width, 25);
  EXPECT_EQ(format.descriptors[6].kind, Kind::kSlash);
  EXPECT_TRUE(format.leave_open);
}

// Blanks between descriptors carry no meaning; blanks inside quoted text do.
TEST(ParseFormat, BlanksBetweenDescriptorsAreIgnored) {
  Format spaced, packed;
  std::string error;
  ASSERT_TRUE(ParseFormat(" ( 5X , 'a b' ,   F6.2 / ) ", spaced, error)) << error;
  ASSERT_TRUE(ParseFormat("(5X,'a b',F6.2/)", packed, error)) << error;
  ASSERT_EQ(spaced.descriptors.size(), packed.descriptors.size());
  for (std::size_t i = 0; i < packed.descriptors.size(); ++i) {
    EXPECT_EQ(spaced.descriptors[i].kind, packed.descriptors[i].kind);
    EXPECT_EQ(spaced.descriptors[i].width, packed.descriptors[i].width);
    EXPECT_EQ(spaced.descriptors[i].text, packed.descriptors[i].text);
  }
}

TEST(ParseFormat, RefusesWhatIsOutsideTheNotation) {
  constexpr const char* kRefused[] = {
      "5X,'a'",        // no parentheses
      "(5X'a')",       // no comma between descriptors
      "(2F7.3)",       // repeat counts are not part of it
      "(2(I2))",       // nor groups
      "(F7)",          // Fw.d without decimals
      "(E10.3)",       // other descriptors
      "(G7.2)",
      "(T5)",
      "(A0)",          // width 0
      "('abc)",        // text not closed
      "('')",          // empty text
      "(1X,)",         // a comma before the end
      "(1X,\\,'a')",   // "\" before the last descriptor
      "(I0)",          // width 0
      "(0X)",
      "(F3.3)",        // no room for the point
      "(5 X)",         // a blank inside a descriptor
      "(F7. 3)",
      "(3H12)",        // nH with fewer than n characters
      "(I129)",        // wider than a record
      "(1X) x",        // text after the end
      "",
  };
  for (const char* text : kRefused) {
    Format format;
    std::string error;
    EXPECT_FALSE(ParseFormat(text, format, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SplitRecords, OneRecordPerSlashPlusTheLast) {
  const std::vector<Format> records = SplitRecords(CompiledFormat("(9X,I2/11X,F7.3/)"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(ItemCount(records[0]), 1);
  EXPECT_EQ(records[0].descriptors.size(), 2u);
  EXPECT_EQ(records[1].descriptors.size(), 2u);
  EXPECT_TRUE(records[2].descriptors.empty());
}

}  // namespace
}  // namespace qyx
