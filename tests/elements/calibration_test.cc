#include "elements/calibration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "elements/sinusoidal_impedance.h"

namespace qyx {
namespace {

struct ResonanceCase {
  double a;      // radius, wavelengths
  double L_nec;  // nec2c's resonant length, wavelengths
  double R_nec;  // nec2c's resistance there, ohms
};

// Lone dipoles in nec2c on qyx-batch's segmentation, from the study the
// calibration follows (calibrated-model.md, table of section 2).
const ResonanceCase kNecResonances[] = {
    {5.0e-5, 0.48521, 72.1},   {5.0e-4, 0.47820, 71.8}, {1.26e-3, 0.47287, 71.8},
    {2.0e-3, 0.46916, 71.9},   {5.04e-3, 0.45935, 71.9}, {8.0e-3, 0.45272, 71.8},
};

// With the lone-dipole length factor the model resonates at nec2c's length,
// and the self scale brings its resistance there to nec2c's.
TEST(Calibration, LoneDipolesResonateAsInNec) {
  const Calibration& cal = NecCalibration();
  for (const ResonanceCase& c : kNecResonances) {
    SCOPED_TRACE(c.a);
    const double u = CalibratedU(c.a);
    const Impedance z = CentreSelfZ(cal.lone_length(u) * c.L_nec / 2, c.a);
    // 0.4 ohms is 0.02 % of the length at the slope of the reactance.
    EXPECT_NEAR(z.imag(), 0.0, 0.4);
    // The scale is fitted over 0.42 to 0.52 wavelengths, not at resonance.
    EXPECT_NEAR(cal.self_scale(u) * z.real(), c.R_nec, 1.2);
  }
}

struct FactorCase {
  double a;
  double pair_length, self, mutual;
};

// The study's factors at three radii: the pairs' length correction +0.07,
// +0.27 and +0.66 %; the self and mutual scales.
const FactorCase kStudyFactors[] = {
    {1e-4, 1.0007, 1.077, 1.079},
    {1e-3, 1.0027, 1.129, 1.119},
    {5e-3, 1.0066, 1.200, 1.186},
};

TEST(Calibration, FactorsAreTheStudys) {
  const Calibration& cal = NecCalibration();
  for (const FactorCase& c : kStudyFactors) {
    SCOPED_TRACE(c.a);
    const double u = std::log10(c.a);
    EXPECT_NEAR(cal.pair_length(u), c.pair_length, 0.0005);
    EXPECT_NEAR(cal.self_scale(u), c.self, 0.004);
    EXPECT_NEAR(cal.mutual_scale(u), c.mutual, 0.004);
  }
}

// Outside the radii they were fitted on, the functions keep their ends'.
TEST(Calibration, HeldAtTheEndsOfTheFittedRadii) {
  EXPECT_DOUBLE_EQ(CalibratedU(1e-6), kCalibratedLeastU);
  EXPECT_DOUBLE_EQ(CalibratedU(0.05), kCalibratedMostU);
  EXPECT_DOUBLE_EQ(CalibratedU(1e-3), -3.0);
}

}  // namespace
}  // namespace qyx
