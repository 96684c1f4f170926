// Number fields and whole records as built from a format, before delivery.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "../support/test_formats.h"
#include "records/format.h"

namespace qyx {
namespace {

struct RealCase {
  float value;
  int width;
  int decimals;
  const char* field;
};

// The rounding is that of the float's exact binary value, half away from
// zero; no zero before the point; no sign on a value that rounds to zero.
constexpr RealCase kRealCases[] = {
    {14.0f, 7, 3, " 14.000"},     // a sweep frequency of 14 MHz
    {7.254f, 6, 2, "  7.25"},     // a gain of 7.254 dB
    {22.305f, 6, 2, " 22.31"},    // an F/B of 22.305 dB
    {-3.25f, 5, 1, " -3.3"},      // a level exactly half-way: away from zero
    {14.175f, 7, 3, " 14.175"},
    {0.0f, 6, 2, "   .00"},
    {-0.0f, 6, 2, "   .00"},      // negative zero prints like zero
    {-0.04f, 5, 1, "   .0"},      // rounds to zero: no minus
    {0.06f, 5, 1, "   .1"},
    {-0.4f, 5, 1, "  -.4"},
    {-99.94f, 5, 1, "-99.9"},
    {-99.96f, 5, 1, "*****"},     // -100.0 needs six columns
    {-99.995f, 6, 2, "******"},   // the float lies above the half: -100.00
    {1000.0f, 6, 2, "******"},
    {999.994f, 6, 2, "999.99"},
    {0.24567f, 6, 5, ".24567"},   // all six columns, no leading zero
    {0.5f, 7, 3, "   .500"},
    {0.125f, 5, 2, "  .13"},      // 0.125 is exact: the tie goes away from zero
    {0.145f, 5, 2, "  .14"},      // the float is 0.14499999582...: below the tie
    {2.675f, 5, 2, " 2.67"},      // the float is 2.67499995231...
    {0.3f, 5, 0, "   0."},        // with no decimals a single zero stands
    {2.5f, 3, 0, " 3."},
    {-2.5f, 4, 0, " -3."},
    {0.0381f, 8, 6, " .038100"},
    // Seven significant digits, then zeros: the float 123456792 rounds to
    // 1234568 at its seventh digit.
    {123456789.0f, 12, 1, " 123456800.0"},
    // The float 0.12345679104... rounds to 1234568 at its seventh digit.
    {0.1234567891f, 12, 10, " .1234568000"},
    {1.0e20f, 8, 1, "********"},
    {std::numeric_limits<float>::quiet_NaN(), 5, 1, "*****"},
    {std::numeric_limits<float>::infinity(), 6, 2, "******"},
    {-std::numeric_limits<float>::infinity(), 6, 2, "******"},
};

TEST(FormatReal, FieldsOfTheTable) {
  for (const RealCase& c : kRealCases) {
    EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.field)
        << c.value << " with F" << c.width << "." << c.decimals;
  }
}

struct IntCase {
  int value;
  int width;
  const char* field;
};

constexpr IntCase kIntCases[] = {
    {5, 2, " 5"},   {-5, 2, "-5"},  {-10, 2, "**"}, {180, 3, "180"}, {1000, 3, "***"},
    {0, 1, "0"},    {-7, 1, "*"},   {INT_MIN, 11, "-2147483648"},
};

TEST(FormatInt, FieldsOfTheTable) {
  for (const IntCase& c : kIntCases) {
    EXPECT_EQ(FormatInt(c.value, c.width), c.field) << c.value << " with I" << c.width;
  }
}

struct RecordCase {
  const char* format;
  std::vector<WriteItem> items;
  std::vector<std::string> lines;
  bool leave_open;
};

const char kTableLine[] =
    "(5X,'G(',I3,')=',F5.1,1X,'G(',I3,')=',F5.1,1X,             'G(',I3,')=',F5.1,1X,"
    "'G(',I3,')=',F5.1,1X,                        'G(',I3,')=',F5.1,1X)";

const char kMeasuringNote[] =
    "(1X,/15X,'Use inches for measurements. '/"
    "5X,'NOTE: this program utilizes segments of tapered elements.'/"
    "5X,'The first segment is measured from boom outwards.'/"
    "5X,'If one segment is used, length would be 1/2 total length.'/)";

TEST(BuildRecords, RecordsOfTheProgramsFormats) {
  const std::vector<RecordCase> cases = {
      {"(5X,'Freq.= ',F7.3,4X,'Forward Gain = ',F6.2,3X,'F/B = ',   F6.2)",
       {14.0f, 7.254f, 22.305f},
       {"     Freq.=  14.000    Forward Gain =   7.25   F/B =  22.31"},
       false},
      // A failed sweep point: both figures zero.
      {"(5X,'Freq.= ',F7.3,4X,'Forward Gain = ',F6.2,3X,'F/B = ',   F6.2)",
       {14.0f, 0.0f, 0.0f},
       {"     Freq.=  14.000    Forward Gain =    .00   F/B =    .00"},
       false},
      {kTableLine,
       {0, 0.0f, 2, -0.4f, 4, -3.25f, 6, -99.96f, 8, -12.0f},
       {"     G(  0)=   .0 G(  2)=  -.4 G(  4)= -3.3 G(  6)=***** G(  8)=-12.0 "},
       false},
      {"(1X,' ')", {}, {"  "}, false},
      {"(1X,'Frequency = ',F7.3,' MHz')", {14.0f}, {" Frequency =  14.000 MHz"}, false},
      {"(1X,I3,'  ',F5.1,'  ',F5.1)", {0, 0.0f, 0.0f}, {"   0     .0     .0"}, false},
      {"(1X,'Numel = ',I2)", {3}, {" Numel =  3"}, false},
      {"(1X,'MaxSeg(',I2,') = ',I1)", {1, 2}, {" MaxSeg( 1) = 2"}, false},
      {"(1X,'Element(',I2,')'\\)", {1}, {" Element( 1)"}, true},
      {"(1X,'ElSpace(',I2,') = ',F7.3)", {1, 96.0f}, {" ElSpace( 1) =  96.000"}, false},
      {"(1X,'Transmission Zo = ',F5.1)", {50.0f}, {" Transmission Zo =  50.0"}, false},
      {"(1X,'Transmission Zo = ',F5.1)", {100.0f}, {" Transmission Zo = 100.0"}, false},
      {"(5X,'Nr. Elem.= ',I2,3X,'Freq.= ',F7.3,' MHz   ',F6.1,       ' Ft. Boom')",
       {3, 14.1739f, 16.0f},
       {"     Nr. Elem.=  3   Freq.=  14.174 MHz     16.0 Ft. Boom"},
       false},
      {"(5X,'Standard Diameter =  ',F8.6)", {0.0381f}, {"     Standard Diameter =   .038100"},
       false},
      {"(5X,'Ele. length is tapered segment on 1 side of boom.'/)",
       {},
       {"     Ele. length is tapered segment on 1 side of boom.", ""},
       false},
      {kMeasuringNote,
       {},
       {" ", "               Use inches for measurements. ",
        "     NOTE: this program utilizes segments of tapered elements.",
        "     The first segment is measured from boom outwards.",
        "     If one segment is used, length would be 1/2 total length.", ""},
       false},
      {"(1H1)", {}, {"1"}, false},
      {"(A5)", {std::string_view("ab")}, {"   ab"}, false},  // shorter: right-justified
      {"(A2)", {std::string_view("abc")}, {"ab"}, false},    // longer: its first w
      {"(5X,A50)",
       {std::string_view("3 element test                                    ")},
       {"     3 element test                                    "},
       false},
      {"(1X,'file ',A,'.')", {std::string_view("yagi.dat")}, {" file yagi.dat."}, false},
      {"()", {}, {""}, false},
  };
  for (const RecordCase& c : cases) {
    const Records records = BuildRecords(ParsedFormat(c.format), c.items);
    EXPECT_EQ(records.lines, c.lines) << c.format;
    EXPECT_EQ(records.leave_open, c.leave_open) << c.format;
  }
}

// The widths the layouts give: the summary line 59 columns, a table line 70.
TEST(BuildRecords, TableLineGroupsStartEveryThirteenColumns) {
  const Records records = BuildRecords(
      ParsedFormat(kTableLine), std::vector<WriteItem>{170, -1.0f, 172, -2.0f, 174, -3.0f,
                                                         176, -4.0f, 178, -5.0f});
  ASSERT_EQ(records.lines.size(), 1u);
  const std::string& line = records.lines[0];
  ASSERT_EQ(line.size(), 70u);
  for (int g = 1; g <= 5; ++g) {
    const std::size_t column = 6 + 13 * (g - 1);  // counted from 1
    EXPECT_EQ(line.substr(column - 1, 2), "G(") << "group " << g;
  }
}

}  // namespace
}  // namespace qyx
