// The step a cut sheet rounds its lengths to: read as a builder types it,
// and each length rounded to the nearest whole number of steps, half away
// from zero, from the decimal the designer wrote; worked by hand.
#include "construction/cut_step.h"

#include <string>

#include <gtest/gtest.h>

#include "design/length_units.h"

namespace qyx {
namespace {

TEST(CutStep, ReadAsABuilderTypesIt) {
  const LengthUnit& mm = *LengthUnitNamed("mm");
  const struct {
    const char* text;
    double inches;  // 0 with shown empty: none; -1: refused
    const char* shown;
  } cases[] = {
      {"1mm", 1 / 25.4, "1 mm"},
      {"0.5", 0.5 / 25.4, "0.5 mm"},  // a bare number in the design's unit
      {"1/16in", 0.0625, "1/16 in"},
      {"1/32 in", 0.03125, "1/32 in"},
      {"2cm", 20 / 25.4, "2 cm"},
      {"10cm", 100 / 25.4, "10 cm"},  // the coarsest
      {"none", 0, ""},
      {"10.1cm", -1, ""},
      {"0mm", -1, ""},
      {"-1mm", -1, ""},
      {"1/0in", -1, ""},
      {"1/in", -1, ""},
      {"1e-3m", -1, ""},
      {"nan", -1, ""},
      {"", -1, ""},
      {"mm", -1, ""},
      {"1 furlong", -1, ""},
  };
  for (const auto& c : cases) {
    const std::optional<CutStep> step = ParseCutStep(c.text, mm);
    if (c.inches < 0) {
      EXPECT_FALSE(step) << c.text;
      continue;
    }
    ASSERT_TRUE(step) << c.text;
    EXPECT_NEAR(step->inches, c.inches, 1e-12) << c.text;
    EXPECT_EQ(step->shown, c.shown) << c.text;
  }
  EXPECT_EQ(DefaultCutStep(mm).shown, "0.5 mm");
  EXPECT_EQ(DefaultCutStep(*LengthUnitNamed("m")).shown, "0.5 mm");
  EXPECT_EQ(DefaultCutStep(Inches()).shown, "1/32 in");
  EXPECT_EQ(DefaultCutStep(*LengthUnitNamed("ft")).inches, 1.0 / 32);
}

TEST(CutStep, EachLengthIsTheNearestWholeStepHalfAwayFromZero) {
  const LengthUnit& mm = *LengthUnitNamed("mm");
  const LengthUnit& cm = *LengthUnitNamed("cm");
  const LengthUnit& m = *LengthUnitNamed("m");
  const LengthUnit& in = Inches();
  const struct {
    double value;  // in `unit`, as written
    const LengthUnit* unit;
    const char* step;
    const char* shown;
  } cases[] = {
      {137.8, &mm, "0.5mm", "138.0"},     // 275.6 steps: 276
      {137.7, &mm, "0.5mm", "137.5"},     // 275.4 steps: 275
      {6.25, &mm, "0.5mm", "6.5"},        // 12.5 steps: half, away from zero
      {6.24, &mm, "0.5mm", "6.0"},
      {0.2, &mm, "0.5mm", "0.0"},
      {1042.2229, &mm, "1mm", "1042.0"},
      {1042.5, &mm, "1mm", "1043.0"},
      {1042.2229, &mm, "0.01mm", "1042.22"},  // a step finer than the tenth: one more decimal
      {20.875, &cm, "0.05cm", "20.90"},       // 417.5 steps of 0.05: half, 418
      {1.04223, &m, "0.5mm", "1.0420"},       // 2084.46 steps of 0.5 mm
      {10.05, &in, "1/32in", "10.063"},       // 321.6 steps: 322, 10.0625, half away
      {10.01, &in, "1/32in", "10.000"},       // 320.32 steps: 320
      {10.05, &in, "1/16in", "10.063"},       // 160.8 steps: 161
      {39.37, &in, "1mm", "39.370"},          // 1000.0 mm
      {39.4, &in, "1cm", "39.370"},           // 100.08 cm: 100
      {137.8, &mm, "none", "137.8"},          // the builder's decimals alone
  };
  for (const auto& c : cases) {
    const std::optional<CutStep> step = ParseCutStep(c.step, *c.unit);
    ASSERT_TRUE(step) << c.step;
    const double inches = InchesFrom(c.value, *c.unit);
    EXPECT_EQ(CutLengthText(inches, *step, *c.unit), c.shown)
        << c.value << " " << c.unit->key << " to " << c.step;
  }
  // A figure too wide for its column keeps out of the next one.
  const CutStep half_mm = DefaultCutStep(mm);
  EXPECT_LE(FittedCutLength(InchesFrom(1e12, mm), half_mm, mm, 9).size(), 9u);
}

}  // namespace
}  // namespace qyx
