// ParseDecimal against the standard library's own correctly rounded reader
// (std::from_chars of a double), on numbers built to be hard: long digit
// strings, values halfway between two doubles, the ends of the range.
#include "formats/decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace qyx {
namespace {

double Reference(std::string text) {
  if (text[0] == '+') text.erase(0, 1);  // which from_chars does not take
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(DecimalNumber, AgreesWithTheStandardReaderBitForBit) {
  const char* cases[] = {
      "0", "-0", "14.175", "-1.30000E-02", "5.", ".5", "+2.5e+3", "1e22", "1e23",
      "123456789012345678", "0.1", "0.3", "2.2250738585072014e-300",
      // Halfway between two doubles (2^53 + 1), and just above it.
      "9007199254740993", "9007199254740993.0000000000000000000001",
      // Long fractions: the fast path cannot take them.
      "0.00635000000000000000000000000001", "3.14159265358979323846264338327950288",
      "1.7976931348623157e300", "1e-300", "4.9406564584124654e-299",
      "0.000000000000000000000000000000000000000000000000000000000000000000000001234",
  };
  for (const char* c : cases) {
    const std::optional<double> v = ParseDecimal(c);
    ASSERT_TRUE(v.has_value()) << c;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(Reference(c))) << c;
  }
  // Random digit strings of every length up to 40, exponents across the
  // range (the leading digit's at most 290 from 10^0).
  std::mt19937 random(2024);
  for (int n = 0; n < 20000; ++n) {
    std::string text = random() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 40);
    const int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    text += "e" + std::to_string(static_cast<int>(random() % 500) - 250);
    const std::optional<double> v = ParseDecimal(text);
    ASSERT_TRUE(v.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(Reference(text)))
        << text;
  }
}

TEST(DecimalNumber, RefusesWhatIsNotAPlainNumber) {
  for (const char* c : {"", "-", ".", "e5", "1e", "1e+", "0x10", "inf", "nan", "1/4", "1,5",
                        "1.2.3", "2*3", " 1", "1 ", "1e400", "1e-400", "--1"}) {
    EXPECT_FALSE(ParseDecimal(c).has_value()) << c;
  }
}

TEST(DecimalNumber, IntegersAndFixedText) {
  EXPECT_EQ(ParseInteger("-17"), -17);
  EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
  EXPECT_FALSE(ParseInteger("2147483648").has_value());
  EXPECT_FALSE(ParseInteger("1.0").has_value());
  EXPECT_EQ(TrimmedDecimalText(0.25, 4), "0.25");
  EXPECT_EQ(TrimmedDecimalText(-0.00001, 3), "0");
  EXPECT_EQ(TrimmedDecimalText(-1.5, 0), "-2");
  EXPECT_EQ(TrimmedDecimalText(0.0127, 15), "0.0127");
  EXPECT_EQ(TrimmedDecimalText(1219.2, 1), "1219.2");
  // 48 inches in metres: the shortest text that reads back as that double.
  const double m = 48 * 0.0254;
  const std::string text = ShortestFixedText(m, [&](double back) { return back == m; });
  EXPECT_EQ(ParseDecimal(text), m);
  EXPECT_EQ(ShortestFixedText(0.5, [](double back) { return back == 0.5; }), "0.5");
  // Every double reads back from its exact shortest text.
  std::mt19937_64 random(7);
  for (int n = 0; n < 2000; ++n) {
    const double v = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 70));
    const std::string t = ShortestFixedText(v, [&](double back) { return back == v; });
    ASSERT_EQ(ParseDecimal(t), v) << t;
  }
  EXPECT_EQ(TrimmedDecimalText(0.125, 2), "0.12");  // ties to even, exactly
  EXPECT_EQ(TrimmedDecimalText(-1e20, 3), "-100000000000000000000");
  EXPECT_EQ(TrimmedDecimalText(-INFINITY, 3), "-inf");
  EXPECT_EQ(TrimmedDecimalText(0x1p70, 0), "1180591620717411303424");  // 2^70
  EXPECT_EQ(TrimmedDecimalText(0.375, 2), "0.38");
}

}  // namespace
}  // namespace qyx
