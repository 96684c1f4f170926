// The portable conversions, which the WebAssembly build uses in place of its
// library's missing floating-point <charconv>, against the native library's
// own std::to_chars and std::from_chars: the same bytes and the same values.
#include "chars/number_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace qyx {
namespace {

template <typename T>
std::string LibraryShortest(T value) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

template <typename T>
std::string PortableShortest(T value) {
  char buffer[64];
  const auto r = portable_chars::ToChars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buffer, r.ptr);
}

float FloatOfBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double DoubleOfBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Floats of every exponent: random mantissas, and the powers of two and
// their neighbours, where the values that read back lie unevenly about the
// float.
std::vector<float> SampleFloats() {
  std::vector<float> values;
  std::mt19937 random(20261225);
  for (int i = 0; i < 60000; ++i) values.push_back(FloatOfBits(static_cast<std::uint32_t>(random())));
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (std::uint32_t mantissa : {0u, 1u, 2u, 0x7FFFFFu, 0x7FFFFEu}) {
      values.push_back(FloatOfBits(exponent << 23 | mantissa));
      values.push_back(-FloatOfBits(exponent << 23 | mantissa));
    }
  }
  for (float f : {0.0f, -0.0f, 14.175f, 1e-7f, 0.5f, 100.0f, 1e10f, 123456.7f, 1234567.0f,
                  12345678.0f, 0.1f, 3.4028235e38f, 1.17549435e-38f, 1e-45f}) {
    values.push_back(f);
  }
  return values;
}

TEST(NumberCharsTest, ShortestFloatTextIsTheLibrarys) {
  for (const float f : SampleFloats()) {
    if (std::isnan(f)) continue;
    ASSERT_EQ(PortableShortest(f), LibraryShortest(f)) << "bits " << __builtin_bit_cast(std::uint32_t, f);
  }
}

TEST(NumberCharsTest, ShortestDoubleTextIsTheLibrarys) {
  std::mt19937_64 random(1225);
  std::vector<double> values;
  for (int i = 0; i < 8000; ++i) values.push_back(DoubleOfBits(random()));
  // The doubles of floats, which the design writer falls back to: every
  // fourth of the sample.
  const std::vector<float> floats = SampleFloats();
  for (std::size_t i = 0; i < floats.size(); i += 4) values.push_back(floats[i]);
  for (std::uint64_t exponent = 0; exponent < 2047; exponent += 7) {
    values.push_back(DoubleOfBits(exponent << 52));
    values.push_back(DoubleOfBits(exponent << 52 | 1));
  }
  for (const double d : values) {
    if (std::isnan(d)) continue;
    ASSERT_EQ(PortableShortest(d), LibraryShortest(d)) << "bits " << __builtin_bit_cast(std::uint64_t, d);
  }
}

TEST(NumberCharsTest, FixedTextIsTheLibrarys) {
  std::mt19937_64 random(77);
  // Up to the 149 decimals that hold every float whole, as the record
  // engine asks for.
  std::uniform_int_distribution<int> precision(0, 160);
  for (const float f : SampleFloats()) {
    if (!std::isfinite(f)) continue;
    for (const int p : {precision(random), 149}) {
      char mine[512];
      char theirs[512];
      const auto a = portable_chars::ToCharsFixed(mine, mine + sizeof mine, f, p);
      ASSERT_EQ(a.ec, std::errc());
      const auto b = std::to_chars(theirs, theirs + sizeof theirs, double{f}, std::chars_format::fixed, p);
      ASSERT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << f << " to " << p;
    }
  }
  // Halfway cases round to even on the exact binary value.
  for (const double d : {0.125, 0.375, 2.5, 3.5, -0.5, 1e-300, 0.0, -0.0}) {
    for (int p = 0; p < 4; ++p) {
      char mine[512];
      char theirs[512];
      const auto a = portable_chars::ToCharsFixed(mine, mine + sizeof mine, d, p);
      const auto b = std::to_chars(theirs, theirs + sizeof theirs, d, std::chars_format::fixed, p);
      EXPECT_EQ(std::string(mine, a.ptr), std::string(theirs, b.ptr)) << d << " to " << p;
    }
  }
}

// Texts the readers meet: the record engine's mantissa-and-exponent, nec2c's
// fields, the design writer's own numbers, and what lies around them.
const char* const kTexts[] = {
    "14.175", "1e-07", "0", "-0", "12345e-3", "1e-40", "1e-46", "1e-50", "7e-46", "1e39",
    "3.4028235e38", "3.4028236e38", "3.40282357e38", "1e308", "1e309", "2e-308", "1e-320",
    "1e-400", "-1e-400", "-1e400", "inf", "-inf", "INF", "infinity", "Infinity", "nan", "-nan",
    "nan(123)", "nan(", "1e", "1e+", "1.5e+2x", ".5", "5.", ".", "-", "+1", " 1", "0x10", "e5",
    "1.000000000000000000000000000001", "4.9406564584124654e-324", "2.4703282292062327e-324",
    "-1.23E-05", "9.9999E+01", "00012", "1..2", "1.2.3", "",
};

template <typename T>
void ExpectSameReading(const std::string& text) {
  T mine = 42;
  T theirs = 42;
  const auto a = portable_chars::FromChars(text.data(), text.data() + text.size(), mine);
  const auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
  EXPECT_EQ(a.ec, b.ec) << "'" << text << "'";
  EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << "'" << text << "'";
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(mine)) << "'" << text << "'";
  } else {
    EXPECT_EQ(std::memcmp(&mine, &theirs, sizeof(T)), 0) << "'" << text << "': " << mine << " " << theirs;
  }
}

TEST(NumberCharsTest, ReadingIsTheLibrarys) {
  for (const char* text : kTexts) {
    ExpectSameReading<float>(text);
    ExpectSameReading<double>(text);
  }
  std::mt19937_64 random(5);
  for (const float f : SampleFloats()) {
    if (std::isnan(f)) continue;
    ExpectSameReading<float>(LibraryShortest(f));
    ExpectSameReading<double>(LibraryShortest(static_cast<double>(f) * 1.0000001));
  }
}

TEST(TrimmedFixed, DropsTheZerosAfterThePointAndNegativeZero) {
  const struct {
    const char* fixed;
    const char* trimmed;
  } cases[] = {
      {"0.2500", "0.25"}, {"12.000", "12"}, {"-0.000", "0"}, {"-0", "0"},
      {"100", "100"},     {"-1.50", "-1.5"}, {"0.0", "0"},   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimmedFixed(c.fixed), c.trimmed) << c.fixed;
}

}  // namespace
}  // namespace qyx
