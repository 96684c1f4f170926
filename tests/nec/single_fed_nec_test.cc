// The single-fed model against independent figures: a uniform 3-element
// 20 m Yagi of 1-inch tubing (reflector half-length 17.280 ft at 0, driven
// element 16.500 ft at 10.455 ft, director 15.525 ft at 22.544 ft) whose
// NEC-4 figures are published, and a lone half-wave element. nec2c runs on
// the deck qyx-batch writes for the same design; the program's own figures
// come from the sweep routines at the same frequencies.
//
// The tolerances say how far each source is to be trusted. nec2c and the
// published NEC-4 run are both moment-method solutions of the same wires
// and differ only by their kernels and segments. The induced-EMF model
// assumes sinusoidal currents on every element: its forward gain stays
// close, its impedances less so, and its front-to-back ratio, a difference
// of two nearly cancelling fields, can be several dB off either way; the
// tests hold it to being a beam at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "array/angle_tables.h"
#include "array/feed_impedance.h"
#include "array/sweep_point.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "../support/nec2c.h"

namespace qyx {
namespace {

constexpr float kInchesPerFoot = 12.0f;

// Published NEC-4 figures of the 3-element Yagi.
struct Published {
  float Freq;
  float GainDb;
  float FbDb;
  Complex Zin;
};
constexpr Published kPublished[] = {
    {14.0f, 7.94f, 20.81f, {27.04f, -13.25f}},
    {14.2f, 8.14f, 25.68f, {25.38f, 0.93f}},
    {14.35f, 8.35f, 17.69f, {22.90f, 12.96f}},
};

// nec2c beside NEC-4 on the same wires.
constexpr float kNecGainDb = 0.1f;
constexpr float kNecFbDb = 1.0f;
constexpr float kNecOhms = 0.6f;
// The induced-EMF model beside both.
constexpr float kModelGainDb = 0.3f;
constexpr float kModelResistanceFraction = 0.2f;
constexpr float kModelReactanceOhms = 20.0f;
constexpr float kModelLeastFbDb = 10.0f;
// A half-wave dipole: 2.15 dBi.
constexpr float kDipoleGainDbi = 2.15f;
constexpr float kDipoleGainTolerance = 0.05f;
// Broadside both ways, a lone element has no front or back: what remains is
// rounding (nec2c prints two decimals).
constexpr float kNoFrontToBackDb = 0.01f;

// The Yagi with its band cut to the one frequency `f`: every sweep point,
// and every frequency of its deck, is f.
YagiDesign ThreeElementYagi(float f) {
  YagiDesign d;
  d.Label.fill(' ');
  d.Numel = 3;
  d.Feed = {FeedKind::kSingle, 2};
  d.FreqLow = f;
  d.FreqHigh = f;
  const float half_length_ft[] = {17.280f, 16.500f, 15.525f};
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 1.0f;
    d.SegLen(i, 1) = half_length_ft[i - 1] * kInchesPerFoot;
  }
  d.ElSpace(1) = 10.455f * kInchesPerFoot;
  d.ElSpace(2) = (22.544f - 10.455f) * kInchesPerFoot;
  return d;
}

// The driven element of the Yagi alone.
YagiDesign Dipole(float f) {
  YagiDesign d = ThreeElementYagi(f);
  d.Numel = 1;
  d.Feed = {FeedKind::kSingle, 1};
  d.SegLen(1, 1) = 16.500f * kInchesPerFoot;
  d.MaxSeg(2) = d.MaxSeg(3) = 0;
  d.ElSpace(1) = d.ElSpace(2) = 0.0f;
  return d;
}

struct ModelPoint {
  float GainDb;
  float FbDb;
  std::optional<Complex> Zfeed;
};

ModelPoint Model(const YagiDesign& d) {
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  EXPECT_EQ(RunSweepPoint(d, d.FreqLow, *sweep), PointOutcome::kSolved);
  return {sweep->common.GainDb, sweep->common.FbDb,
          DesignFeedImpedance(d, sweep->Z, sweep->model.PhaseLen)};
}

NecPoint Nec(const YagiDesign& d) {
  const NecRun run = RunNec2c(NecDeck(d, NecModel::kEquivalent));
  EXPECT_TRUE(run.ok()) << run.message;
  return run.ok() ? run.points.front() : NecPoint{};
}

TEST(SingleFedAgainstNec, Nec2cOnTheDeckGivesThePublishedFigures) {
  SKIP_WITHOUT_NEC2C();
  for (const Published& p : kPublished) {
    SCOPED_TRACE(p.Freq);
    const NecPoint nec = Nec(ThreeElementYagi(p.Freq));
    EXPECT_NEAR(nec.GainDb, p.GainDb, kNecGainDb);
    EXPECT_NEAR(nec.FbDb, p.FbDb, kNecFbDb);
    EXPECT_NEAR(nec.Zin.re, p.Zin.re, kNecOhms);
    EXPECT_NEAR(nec.Zin.im, p.Zin.im, kNecOhms);
  }
}

TEST(SingleFedAgainstNec, ModelStaysWithinItsKnownDepartures) {
  SKIP_WITHOUT_NEC2C();
  for (const Published& p : kPublished) {
    SCOPED_TRACE(p.Freq);
    const YagiDesign d = ThreeElementYagi(p.Freq);
    const ModelPoint qyx = Model(d);
    const NecPoint nec = Nec(d);
    for (const float reference : {p.GainDb, nec.GainDb}) {
      EXPECT_NEAR(qyx.GainDb, reference, kModelGainDb);
    }
    EXPECT_GT(qyx.FbDb, kModelLeastFbDb);
    ASSERT_TRUE(qyx.Zfeed.has_value());
    for (const Complex& reference : {p.Zin, nec.Zin}) {
      EXPECT_NEAR(qyx.Zfeed->re, reference.re, kModelResistanceFraction * reference.re);
      EXPECT_NEAR(qyx.Zfeed->im, reference.im, kModelReactanceOhms);
    }
  }
}

TEST(SingleFedAgainstNec, LoneElementIsAHalfWaveDipoleInBoth) {
  SKIP_WITHOUT_NEC2C();
  const YagiDesign d = Dipole(14.2f);
  const ModelPoint qyx = Model(d);
  const NecPoint nec = Nec(d);
  EXPECT_NEAR(qyx.GainDb, kDipoleGainDbi, kDipoleGainTolerance);
  EXPECT_NEAR(nec.GainDb, kDipoleGainDbi, kDipoleGainTolerance);
  // Broadside both ways: no front or back.
  EXPECT_NEAR(nec.FbDb, 0.0f, kNoFrontToBackDb);
  EXPECT_NEAR(qyx.FbDb, 0.0f, kNoFrontToBackDb);
}

// The deck of a single-fed design drives its one element and has no line.
TEST(SingleFedNecDeck, SourceOnTheDrivenElementAndNoLine) {
  const std::string deck = NecDeck(ThreeElementYagi(14.2f), NecModel::kEquivalent);
  EXPECT_EQ(deck.find("\nTL "), std::string::npos) << deck;
  // Element 2 of 21 segments (at most 1/42 wavelength each): segment 11 is
  // its centre.
  EXPECT_NE(deck.find("\nEX 0 2 11 0 1 0\n"), std::string::npos) << deck;
  const std::string dipole = NecDeck(Dipole(14.2f), NecModel::kStepped);
  EXPECT_NE(dipole.find("\nEX 0 1 "), std::string::npos) << dipole;
  EXPECT_EQ(dipole.find("\nTL "), std::string::npos) << dipole;
}

}  // namespace
}  // namespace qyx
