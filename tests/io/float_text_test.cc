#include "io/float_text.h"

#include <limits>
#include <locale>
#include <sstream>

#include <gtest/gtest.h>

namespace qyx {
namespace {

struct FloatCase {
  float value;
  const char* text;
};

// The shortest decimal that reads back as the same float.
const FloatCase kFloatCases[] = {
    {14.175f, "14.175"}, {0.5f, "0.5"},           {-3.25f, "-3.25"},
    {144.0f, "144"},     {0.1f, "0.1"},           {1.0e-7f, "1e-07"},
    // 14 + 0.35/18 added in float: the sweep's second frequency.
    {14.0f + 0.35f / 18.0f, "14.019444"},
    {16777217.0f, "16777216"},  // 2^24 + 1 is no float
};

TEST(FloatTextTest, ShortestDecimalThatReadsBack) {
  for (const FloatCase& c : kFloatCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatText(c.value), c.text);
  }
}

TEST(FloatTextTest, DecimalForDoubleWriters) {
  EXPECT_EQ(FloatAsDecimal(14.175f), 14.175);
  EXPECT_EQ(FloatAsDecimal(0.1f), 0.1);
}

TEST(FloatTextTest, FixedDecimals) {
  EXPECT_EQ(FixedText(2.0, 1), "2.0");
  EXPECT_EQ(FixedText(-0.125, 2), "-0.12");  // the nearest, ties to even
  EXPECT_EQ(FixedText(330.0, 2), "330.00");
}

// A locale whose decimal mark is a comma, as in German or French.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(FloatTextTest, UserLocaleWithCommaDecimalChangesNothing) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  std::ostringstream stream;  // takes the global locale
  stream << 0.5;
  const std::string with_comma = stream.str();
  const std::string text = FloatText(14.175f) + " " + FixedText(1.5, 1);
  std::locale::global(previous);
  ASSERT_EQ(with_comma, "0,5");  // the locale is in force
  EXPECT_EQ(text, "14.175 1.5");
}

}  // namespace
}  // namespace qyx
