// The plain numbers of the readers of other modellers' files: what is one
// and what is not, values against the compiler's own reading of the same
// literals, and the exact fixed text that reads back.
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

TEST(DecimalNumber, ReadsPlainNumbersAsTheCompilerReadsTheirLiterals) {
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0}, {"14.175", 14.175}, {"-1.30000E-02", -1.3e-2}, {"5.", 5.0}, {".5", 0.5},
      {"+2.5e+3", 2.5e3}, {"1e22", 1e22}, {"1e23", 1e23}, {"0.1", 0.1},
      {"9007199254740993", 9007199254740993.0},  // halfway between two doubles
      {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288},
      {"1e300", 1e300}, {"1e-300", 1e-300},
  };
  for (const auto& [text, value] : cases) {
    const std::optional<double> v = ParseDecimal(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(value)) << text;
  }
  EXPECT_TRUE(std::signbit(*ParseDecimal("-0")));
}

TEST(DecimalNumber, RefusesWhatIsNotAPlainNumber) {
  for (const char* c : {"", "-", ".", "e5", "1e", "1e+", "0x10", "inf", "nan", "1/4", "1,5",
                        "1.2.3", "2*3", " 1", "1 ", "1e400", "1e-400", "1e301", "--1", "+-1", "1e5x",
                        "infinity"}) {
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
