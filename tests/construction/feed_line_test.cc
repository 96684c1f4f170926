// The line to the shack: each cable's fit against its datasheet's own
// figures, and the loss and the impedance the shack end sees worked by hand
// for 30 m of RG-213 at 14.2 MHz.
#include "construction/feed_line.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "design/coax_cables.h"

namespace qyx::testing {
namespace {

// The datasheets' matched attenuation, typed from each datasheet and kept
// apart from the table the program computes with, so that a figure mistyped
// or a fit gone wrong in either shows here.
struct DatasheetRow {
  const char* cable;
  double z0;
  double velocity_factor;
  double per_m;  // the length the figures are per: 30.48 (100 ft) or 100 (100 m)
  std::vector<std::pair<double, double>> figures;  // MHz, dB
};

const DatasheetRow kDatasheets[] = {
    // The ARRL Handbook's table of coaxial cables, dB per 100 ft.
    {"RG-58", 52, 0.66, 30.48, {{1, 0.3}, {10, 1.1}, {100, 3.8}, {1000, 14.5}}},
    {"RG-8X", 50, 0.82, 30.48, {{1, 0.3}, {10, 0.9}, {100, 3.1}, {1000, 11.2}}},
    {"RG-213", 50, 0.66, 30.48, {{1, 0.2}, {10, 0.6}, {100, 1.9}, {1000, 8.0}}},
    // Times Microwave LMR-400, dB per 100 ft.
    {"LMR-400", 50, 0.85, 30.48,
     {{30, 0.7}, {50, 0.9}, {150, 1.5}, {220, 1.8}, {450, 2.7}, {900, 3.9}, {1500, 5.1},
      {1800, 5.7}, {2000, 6.0}, {2500, 6.8}}},
    // SSB-Electronic, dB per 100 m.
    {"Aircell 7", 50, 0.83, 100, {{100, 6.6}, {144, 7.9}, {432, 14.1}, {1296, 26.1}}},
    {"Ecoflex 10", 50, 0.85, 100, {{10, 1.2}, {100, 4.0}, {144, 4.8}, {432, 8.9}}},
    // CommScope HELIAX LDF4-50A, dB per 100 m.
    {"LDF4-50A", 50, 0.88, 100,
     {{1, 0.194}, {10, 0.62}, {30, 1.08}, {50, 1.40}, {100, 2.00}, {150, 2.46}, {450, 4.39},
      {1000, 6.68}}},
};

// How far the two-term fit may lie from a datasheet figure: the four-column
// tables round to 0.1 dB (0.2 dB of RG-213 at 1 MHz may be 0.15 to 0.25), and
// no two terms pass through every rounded figure; 8 % or half the last
// digit, whichever is more.
double FitTolerance(double db) { return std::max(0.08 * db, 0.05); }

TEST(CoaxCables, EveryRowHoldsItsDatasheetAndItsFitFollowsIt) {
  ASSERT_EQ(CoaxCables().size(), std::size(kDatasheets));
  for (const DatasheetRow& row : kDatasheets) {
    SCOPED_TRACE(row.cable);
    const CoaxCable* cable = CoaxCableNamed(row.cable);
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->z0, row.z0);
    EXPECT_EQ(cable->velocity_factor, row.velocity_factor);
    ASSERT_EQ(cable->figures.size(), row.figures.size());
    const AttenuationFit fit = FitOf(*cable);
    // Both terms are losses: neither may be negative, or the loss would
    // fall with frequency somewhere.
    EXPECT_GT(fit.k1, 0);
    EXPECT_GE(fit.k2, 0);
    for (const auto& [mhz, db] : row.figures) {
      EXPECT_NEAR(MatchedLossDbPerM(*cable, mhz) * row.per_m, db, FitTolerance(db)) << mhz << " MHz";
    }
  }
}

// Times Microwave publish their own fit for LMR-400: dB per 100 ft =
// 0.122290 sqrt(f) + 0.000260 f. The fit QYX makes of the datasheet's ten
// figures must come out the same from HF to the highest figure.
TEST(CoaxCables, TheLmr400FitIsTheMakersOwn) {
  const CoaxCable& lmr = *CoaxCableNamed("LMR-400");
  for (const double mhz : {1.8, 3.5, 7.0, 14.2, 28.5, 50.0, 144.0, 432.0, 1296.0, 2500.0}) {
    const double maker = 0.122290 * std::sqrt(mhz) + 0.000260 * mhz;
    EXPECT_NEAR(MatchedLossDbPerM(lmr, mhz) * 30.48, maker, 0.01 * maker) << mhz << " MHz";
  }
}

TEST(CoaxCables, NamesAreTakenAsABuilderWritesThem) {
  for (const char* name : {"RG-213", "rg213", "RG 213", "Rg_213"}) {
    ASSERT_NE(CoaxCableNamed(name), nullptr) << name;
    EXPECT_EQ(CoaxCableNamed(name)->name, "RG-213");
  }
  EXPECT_EQ(CoaxCableNamed("ecoflex10")->name, "Ecoflex 10");
  for (const char* name : {"", "-", "RG-2133", "RG-21", "LMR"}) {
    EXPECT_EQ(CoaxCableNamed(name), nullptr) << name;
  }
}

// 30 m of a 50 ohm line of velocity factor 0.66 at 14.2 MHz with RG-213's
// matched loss there. By hand:
//   the fit of RG-213's four figures (least squares on the relative error):
//   k1 = 0.185302, k2 = 0.00189858 dB per 100 ft; at 14.2 MHz
//   0.185302 x 3.768289 + 0.00189858 x 14.2 = 0.725234 dB per 100 ft,
//   0.0237937 dB/m, ML = 0.713811 dB over 30 m, a = 10^0.0713811 = 1.178640;
//   lambda in the line 299.792458 / 14.2 x 0.66 = 13.934016 m, so
//   2 beta l = 4 pi 30 / 13.934016 = 27.055928 rad, 1.922713 rad past 4 turns;
//   |Gin| = |G| / a.
LossyLine Rg213ThirtyMetres() {
  LossyLine line;
  line.z0 = 50;
  line.velocity_factor = 0.66;
  line.loss_db_per_m = 0.725234 / 30.48;
  line.length_m = 30;
  return line;
}

TEST(FeedLine, ThirtyMetresOfRg213WorkedByHand) {
  const double kMhz = 14.2;
  const LossyLine line = Rg213ThirtyMetres();
  // The table's RG-213 gives the same matched loss as the hand's fit.
  EXPECT_NEAR(MatchedLossDbPerM(*CoaxCableNamed("RG-213"), kMhz), line.loss_db_per_m, 1e-6);

  // Into 50 ohms: no reflection, the matched loss alone, 50 ohms at the shack.
  const LineFigures matched = ThroughTheLine(Complex{50, 0}, line, kMhz);
  EXPECT_NEAR(matched.matched_loss_db, 0.713811, 1e-5);
  ASSERT_TRUE(matched.added_loss_db && matched.total_loss_db && matched.Zshack && matched.shack_swr);
  EXPECT_NEAR(*matched.added_loss_db, 0, 1e-6);
  EXPECT_NEAR(*matched.total_loss_db, 0.713811, 1e-5);
  EXPECT_NEAR(matched.Zshack->re, 50, 1e-4);
  EXPECT_NEAR(matched.Zshack->im, 0, 1e-4);
  EXPECT_NEAR(*matched.shack_swr, 1, 1e-6);

  // Into 100 + j0: G = 1/3, SWR 2 at the antenna.
  //   TL = 10 log10[(a^2 - 1/9) / (a (1 - 1/9))]
  //      = 10 log10[(1.389192 - 0.111111) / (1.178640 x 0.888889)] = 0.863297 dB,
  //   added 0.149486 dB;
  //   |Gin| = 0.333333 / 1.178640 = 0.282812, SWR (1.282812 / 0.717188) = 1.788669;
  //   Gin = 0.282812 (cos 1.922713 - j sin 1.922713) = -0.097485 - j 0.265479,
  //   Zin = 50 (0.902515 - j 0.265479) / (1.097485 + j 0.265479)
  //       = 36.0805 - j 20.8227 ohms.
  const LineFigures high = ThroughTheLine(Complex{100, 0}, line, kMhz);
  ASSERT_TRUE(high.added_loss_db && high.total_loss_db && high.Zshack && high.shack_swr &&
              high.load_swr);
  EXPECT_NEAR(*high.load_swr, 2, 1e-6);
  EXPECT_NEAR(*high.total_loss_db, 0.863297, 1e-5);
  EXPECT_NEAR(*high.added_loss_db, 0.149486, 1e-5);
  EXPECT_NEAR(*high.shack_swr, 1.788669, 1e-5);
  EXPECT_NEAR(high.Zshack->re, 36.0805, 1e-3);
  EXPECT_NEAR(high.Zshack->im, -20.8227, 1e-3);

  // Into 25 - j25: G = (-25 - j25) / (75 - j25) = -0.2 - j0.4, |G| = 0.447214.
  //   TL = 10 log10[(1.389192 - 0.2) / (1.178640 x 0.8)] = 1.007808 dB;
  //   Gin = G e^(-j 1.922713) / a = -0.260085 + j 0.276269,
  //   Zin = 25.7200 + j 16.6013 ohms.
  const LineFigures reactive = ThroughTheLine(Complex{25, -25}, line, kMhz);
  ASSERT_TRUE(reactive.total_loss_db && reactive.Zshack);
  EXPECT_NEAR(*reactive.total_loss_db, 1.007808, 1e-5);
  EXPECT_NEAR(reactive.Zshack->re, 25.7200, 1e-3);
  EXPECT_NEAR(reactive.Zshack->im, 16.6013, 1e-3);
}

// A load that takes no power (a pure reactance) leaves the loss undefined,
// but the shack still sees the line's loss between it and the reactance.
TEST(FeedLine, APureReactanceTakesNoPowerYetTheShackSeesTheLine) {
  const LineFigures f = ThroughTheLine(Complex{0, 50}, Rg213ThirtyMetres(), 14.2);
  EXPECT_NEAR(f.matched_loss_db, 0.713811, 1e-5);
  EXPECT_FALSE(f.added_loss_db.has_value());
  EXPECT_FALSE(f.total_loss_db.has_value());
  EXPECT_FALSE(f.load_swr.has_value());
  // |Gin| = 1 / a = 0.848436: SWR 1.848436 / 0.151564 = 12.1957.
  ASSERT_TRUE(f.shack_swr.has_value());
  EXPECT_NEAR(*f.shack_swr, 12.1957, 1e-3);
}

// The longest line of the lossiest cable at a UHF frequency: hundreds of dB,
// whose a^2 no float holds; the shack sees the line's own impedance and the
// added loss stays finite.
TEST(FeedLine, AKilometreOfRg58AtUhfStaysFinite) {
  Feedline line;
  line.cable = CoaxCableNamed("RG-58");
  line.length = static_cast<float>(1000 / 0.0254);
  const LossyLine lossy = LineOf(line, 2400);
  EXPECT_GT(lossy.loss_db_per_m * lossy.length_m, 500);
  const LineFigures f = ThroughTheLine(Complex{5, 300}, lossy, 2400);
  ASSERT_TRUE(f.added_loss_db && f.Zshack && f.shack_swr);
  EXPECT_TRUE(std::isfinite(*f.added_loss_db));
  EXPECT_FLOAT_EQ(f.Zshack->re, 52);
  EXPECT_FLOAT_EQ(f.Zshack->im, 0);
  EXPECT_FLOAT_EQ(*f.shack_swr, 1);
}

TEST(FeedLine, TheLengthIsShownInTheUnitACableIsSoldBy) {
  Feedline line;
  line.cable = CoaxCableNamed("RG-213");
  line.length = static_cast<float>(30 / 0.0254);
  EXPECT_EQ(FeedlineText(line, *LengthUnitNamed("mm")),
            "30 m of RG-213 (50 ohms, velocity factor 0.66)");
  line.length = 1200;
  EXPECT_EQ(FeedlineText(line, Inches()), "100 ft of RG-213 (50 ohms, velocity factor 0.66)");
  line.unit = LengthUnitNamed("m");
  EXPECT_EQ(FeedlineText(line, Inches()), "30.48 m of RG-213 (50 ohms, velocity factor 0.66)");
}

}  // namespace
}  // namespace qyx::testing
