// Conversion of typed and stored fields into integers, reals and texts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../support/test_formats.h"
#include "records/format.h"

namespace qyx {
namespace {

IoStatus ReadInt(const char* format, const std::string& line, int& value) {
  const ReadItem items[] = {value};
  return ConvertFields(ParsedFormat(format), line, items);
}

IoStatus ReadReal(const char* format, const std::string& line, float& value) {
  const ReadItem items[] = {value};
  return ConvertFields(ParsedFormat(format), line, items);
}

struct IntCase {
  const char* format;
  const char* line;
  int value;
};

// Typed blanks and tabs are zero digits; the end of the line is not.
constexpr IntCase kIntCases[] = {
    {"(I2)", "3 ", 30},  // a blank typed after the digit
    {"(I2)", "5", 5},
    {"(I2)", " 5", 5},
    {"(I2)", "", 0},     // an empty line
    {"(I2)", "-5", -5},
    {"(I2)", "+7", 7},
    {"(I2)", "\t5", 5},
    {"(I2)", "5\t", 50},
    {"(I2)", "0-", 0},   // leading zero, sign, no digits
    {"(I3)", "0-5", -5},
    {"(I2)", "123", 12},  // the rest of the line is not read
    {"(I1)", "2", 2},
    {"(9X,I2)", " Numel =  3", 3},
    {"(9X,I2)", " Numel = 3", 3},  // a line that ends inside the field
    {"(26X,I1)", " Element( 1) MaxSeg( 1) = 2", 2},
    {"(26X,I1)", " Element( 1)", 0},  // every column beyond the end
};

TEST(ConvertFields, IntegerFields) {
  for (const IntCase& c : kIntCases) {
    int value = -999;
    const IoStatus s = ReadInt(c.format, c.line, value);
    EXPECT_TRUE(s.ok()) << c.format << " \"" << c.line << "\": " << s.code;
    EXPECT_EQ(value, c.value) << c.format << " \"" << c.line << "\"";
  }
}

struct RealCase {
  const char* format;
  const char* line;
  float value;
};

// Each expected value is the float nearest the decimal number written.
constexpr RealCase kRealCases[] = {
    {"(F7.3)", "14", 0.014f},       // no point: three implied decimals
    {"(F7.3)", "14.25", 14.25f},
    {"(F7.3)", "1.4E1", 14.0f},
    {"(F7.3)", "1.4e1", 14.0f},
    {"(F7.3)", "1.4D1", 14.0f},
    {"(F7.3)", "1.4d1", 14.0f},
    {"(F7.3)", "14.", 14.0f},
    {"(F7.3)", "1.4+1", 14.0f},     // a sign after a digit starts the exponent
    {"(F7.3)", "1.4-1", 0.14f},
    {"(F7.3)", "14+1", 0.14f},      // 0.014 times ten
    {"(F7.3)", "", 0.0f},
    {"(F7.3)", "   14.5", 14.5f},   // leading blanks are leading zeros
    {"(F7.3)", "14 ", 0.14f},       // a typed blank is a zero digit: 140
    {"(F7.3)", "1.4E 1", 14.0f},    // also inside the exponent: E01
    {"(F7.3)", "-3.5", -3.5f},
    {"(F7.3)", ".5", 0.5f},
    {"(F7.3)", "-.", 0.0f},         // no digits
    {"(F7.3)", "14.000001", 14.0f},  // seven columns: "14.0000"
    {"(F5.1)", "50", 5.0f},
    {"(F6.3)", "1.25", 1.25f},
    {"(11X,F7.3)", " FreqLow =  14.000", 14.0f},
    {"(12X,F7.3)", " FreqHigh =  14.350", 14.35f},
    {"(19X,F5.1)", " Transmission Zo =  50.0", 50.0f},
    {"(19X,F5.1)", " Transmission Zo = 100.0", 100.0f},
    {"(1X,F6.3)", "  1.250", 1.25f},
    {"(1X,F7.3)", "  48.000", 48.0f},
    {"(15X,F7.3)", " ElSpace( 1) =  96.000", 96.0f},
    {"(F7.3)", "1E-99", 0.0f},      // below the smallest float
};

TEST(ConvertFields, RealFields) {
  for (const RealCase& c : kRealCases) {
    float value = -999.0f;
    const IoStatus s = ReadReal(c.format, c.line, value);
    EXPECT_TRUE(s.ok()) << c.format << " \"" << c.line << "\": " << s.code;
    EXPECT_EQ(value, c.value) << c.format << " \"" << c.line << "\"";
  }
}

// A comma ends a field early; the next one starts right after it.
TEST(ConvertFields, CommaEndsAFieldEarly) {
  int a = -1, b = -1;
  const ReadItem ints[] = {a, b};
  EXPECT_TRUE(ConvertFields(ParsedFormat("(I3,I3)"), "1,2", ints).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(ConvertFields(ParsedFormat("(I3,I3)"), "12,345", ints).ok());
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);

  float x = -1, y = -1;
  const ReadItem reals[] = {x, y};
  EXPECT_TRUE(ConvertFields(ParsedFormat("(F7.3,F7.3)"), "1.5,2.5", reals).ok());
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
  // Without a point the implied decimals still apply to a shortened field.
  EXPECT_TRUE(ConvertFields(ParsedFormat("(F7.3,F7.3)"), "14,2.5", reals).ok());
  EXPECT_EQ(x, 0.014f);
}

struct TextCase {
  const char* format;
  const char* line;
  std::size_t size;
  const char* text;
};

constexpr TextCase kTextCases[] = {
    {"(A1)", "", 1, " "},  // an empty line reads as a blank
    {"(A1)", "yes", 1, "y"},
    {"(A1)", "k", 1, "k"},
    {"(A5)", "ab", 5, "ab   "},
    {"(A5)", "a\tb", 5, "a\tb  "},  // as typed, tabs included
    {"(A5)", "  Ab ", 5, "  Ab "},  // leading blanks and case kept
    {"(A25)", "design.dat", 25, "design.dat               "},
    {"(A)", "yagi.dat  more", 10, "yagi.dat  "},  // as wide as the variable
};

TEST(ConvertFields, TextFields) {
  for (const TextCase& c : kTextCases) {
    std::string text(c.size, '#');
    const ReadItem items[] = {std::span<char>(text)};
    EXPECT_TRUE(ConvertFields(ParsedFormat(c.format), c.line, items).ok()) << c.format;
    EXPECT_EQ(text, c.text) << c.format << " \"" << c.line << "\"";
  }
}

TEST(ConvertFields, LabelKeepsAllFiftyColumns) {
  std::array<char, 50> label;
  label.fill('#');
  const ReadItem items[] = {std::span<char>(label)};
  ASSERT_TRUE(ConvertFields(ParsedFormat("(A50)"), " 3 element test", items).ok());
  EXPECT_EQ(std::string(label.data(), label.size()),
            " 3 element test" + std::string(35, ' '));
}

struct BadCase {
  const char* format;
  const char* line;
  int code;
  const char* where;
};

constexpr BadCase kBadCases[] = {
    {"(I2)", "ab", kCodeIntegerField, "columns 1-2 (I2)"},
    {"(I2)", "5-", kCodeIntegerField, "columns 1-2 (I2)"},  // a sign after digits
    {"(I2)", "1.", kCodeIntegerField, "columns 1-2 (I2)"},
    {"(9X,I2)", " Numel = x3", kCodeIntegerField, "columns 10-11 (I2)"},
    {"(F7.3)", "abc", kCodeRealField, "columns 1-7 (F7.3)"},
    {"(F7.3)", "1.2.3", kCodeRealField, "columns 1-7 (F7.3)"},
    {"(F7.3)", "14.25x", kCodeRealField, "columns 1-7 (F7.3)"},
    {"(F7.3)", "1.4E1.", kCodeRealField, "columns 1-7 (F7.3)"},
    {"(F7.3)", "1E50", kCodeRealField, "columns 1-7 (F7.3)"},  // beyond a float
    {"(11X,F7.3)", " FreqLow = fourteen", kCodeRealField, "columns 12-18 (F7.3)"},
};

TEST(ConvertFields, CharactersThatAreNoNumber) {
  for (const BadCase& c : kBadCases) {
    int i = 0;
    float f = 0;
    const bool integer = ParsedFormat(c.format).descriptors.back().kind ==
                         Descriptor::Kind::kInt;
    const IoStatus s = integer ? ReadInt(c.format, c.line, i) : ReadReal(c.format, c.line, f);
    EXPECT_EQ(s.status, kStatusDataFormat) << c.format << " \"" << c.line << "\"";
    EXPECT_EQ(s.code, c.code) << c.format << " \"" << c.line << "\"";
    EXPECT_EQ(s.where, c.where) << c.format << " \"" << c.line << "\"";
  }
}

}  // namespace
}  // namespace qyx
