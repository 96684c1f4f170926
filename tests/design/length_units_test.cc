// Lengths in a builder's units: the text written for a stored length reads
// back as the same float and is the shortest such decimal, and a length
// typed with its unit becomes inches.
#include "design/length_units.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace qyx {
namespace {

TEST(LengthUnits, EachTextReadsBackAsTheSameFloat) {
  std::mt19937 random(20261225);
  std::uniform_real_distribution<float> inches(0.01f, 999.0f);
  for (const LengthUnit& unit : LengthUnits()) {
    for (int n = 0; n < 20000; ++n) {
      const float stored = inches(random);
      const std::string text = LengthText(stored, unit);
      const float back = InchesFrom(std::stod(text), unit);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(stored))
          << stored << " in " << unit.key << " as " << text;
    }
  }
}

TEST(LengthUnits, ARoundFigureInItsUnitIsWrittenAsTyped) {
  // What a builder typed comes back as typed: 532 mm, 5.5 cm, 1.25 m, 0.375 in.
  const struct {
    const char* unit;
    double typed;
    const char* text;
  } cases[] = {{"mm", 532, "532"},     {"mm", 137.8, "137.8"}, {"cm", 5.5, "5.5"},
               {"m", 1.25, "1.25"},    {"in", 0.375, "0.375"}, {"ft", 16.5, "16.5"},
               {"mm", 0.001, "0.001"}};
  for (const auto& c : cases) {
    const LengthUnit& unit = *LengthUnitNamed(c.unit);
    EXPECT_EQ(LengthText(InchesFrom(c.typed, unit), unit), c.text) << c.unit;
  }
}

TEST(LengthUnits, AWriterOfDoublesGetsTheDecimalAsTyped) {
  // A length typed in a unit is handed to JSON and Python as the double of
  // what was typed, not as the stored float times the unit: 168.5 mm is
  // 6.633858 in as a float, and 6.633858f * 25.4 is 168.49999837875365.
  const struct {
    const char* unit;
    double typed;
  } cases[] = {{"mm", 168.5}, {"mm", 137.8}, {"mm", 4}, {"cm", 5.5}, {"m", 1.25},
               {"ft", 16.5},  {"in", 0.375}, {"in", 14.35}, {"mm", 0.001}};
  for (const auto& c : cases) {
    const LengthUnit& unit = *LengthUnitNamed(c.unit);
    const float stored = InchesFrom(c.typed, unit);
    EXPECT_EQ(LengthValue(stored, unit), c.typed) << c.typed << " " << c.unit;
    EXPECT_EQ(InchesFrom(LengthValue(stored, unit), unit), stored) << c.typed << " " << c.unit;
  }
  EXPECT_NE(InUnit(InchesFrom(168.5, *LengthUnitNamed("mm")), *LengthUnitNamed("mm")), 168.5);
  // A sum of stored lengths adds them as typed: the two stored spacings
  // alone make 189.49999 mm to a float's precision.
  const LengthUnit& mm = *LengthUnitNamed("mm");
  const float spacings[] = {InchesFrom(137.8, mm), InchesFrom(51.7, mm)};
  EXPECT_EQ(LengthSum(spacings, mm), 189.5);
  EXPECT_EQ(LengthValue(spacings[0] + spacings[1], mm), 189.49999);
  EXPECT_EQ(LengthSum({}, mm), 0);
  // Any other float: the shortest decimal that reads back as it.
  EXPECT_EQ(ShortestFloatValue(14.35f), 14.35);
  EXPECT_EQ(ShortestFloatValue(10.0f / 18.0f), 0.5555556);  // 0.55555558204650879 stored
  EXPECT_EQ(ShortestFloatValue(1e-7f), 1e-7);
  EXPECT_TRUE(std::isnan(ShortestFloatValue(std::nanf(""))));
  EXPECT_EQ(ShortestFloatValue(INFINITY), INFINITY);
  EXPECT_TRUE(std::isinf(LengthValue(INFINITY, *LengthUnitNamed("mm"))));
}

TEST(LengthUnits, ALengthTypedWithItsUnitBecomesInches) {
  const struct {
    const char* text;
    const char* bare;
    double inches;
  } cases[] = {
      {"2m", "ft", 2 / 0.0254},      {"2000mm", "ft", 2000 / 25.4}, {"1mm", "in", 1 / 25.4},
      {"0.5mm", "mm", 0.5 / 25.4},   {"2.5cm", "in", 2.5 / 2.54},   {"6ft", "in", 72},
      {"12in", "mm", 12},            {"0.0625", "in", 0.0625},      {"40", "ft", 480},
      {"0.5", "mm", 0.5 / 25.4},     {"1.5 m", "ft", 1.5 / 0.0254},
  };
  for (const auto& c : cases) {
    const std::optional<double> inches = ParseLength(c.text, *LengthUnitNamed(c.bare));
    ASSERT_TRUE(inches.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*inches, c.inches) << c.text;
  }
  for (const char* bad : {"", "mm", "2 parsecs", "two m", "nanmm", "1e999m", "inf", "1,5mm",
                          "2mmm"}) {
    EXPECT_FALSE(ParseLength(bad, Inches()).has_value()) << bad;
  }
}

TEST(LengthUnits, AShownLengthHasTheDecimalsABuilderMeasures) {
  // A 6.3 ft boom: 75.6 inches, 1920 mm, 192.0 cm, 1.92 m.
  const double boom = 75.6;
  EXPECT_EQ(ShownLength(boom, Inches()), "75.6 in");
  EXPECT_EQ(ShownLength(boom, *LengthUnitNamed("mm")), "1920 mm");
  EXPECT_EQ(ShownLength(boom, *LengthUnitNamed("cm")), "192.0 cm");
  EXPECT_EQ(ShownLength(boom, *LengthUnitNamed("m")), "1.92 m");
  EXPECT_EQ(ShownLength(boom, Feet()), "6.3 ft");
}

}  // namespace
}  // namespace qyx
