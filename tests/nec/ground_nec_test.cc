// The beam over ground and in stacks against nec2c on the same beam: the
// equivalent-model deck, raised to the height over GN 1 (perfect ground) or
// GN 2 (Sommerfeld's real ground), or copied into a stack, run at the band's
// centre. The expected figures are nec2c's, from the runs the tests make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "array/ground_point.h"
#include "design/design_reader.h"
#include "model/band_values.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx::testing {
namespace {

// The named ground of the tests: average ground, permittivity 13 and
// conductivity 0.005 S/m.
Ground AverageGround(double height) {
  Ground g;
  g.kind = GroundKind::kReal;
  g.height = static_cast<float>(height);
  g.permittivity = 13.0f;
  g.conductivity = 0.005f;
  return g;
}

Ground PerfectGround(double height) {
  Ground g;
  g.kind = GroundKind::kPerfect;
  g.height = static_cast<float>(height);
  return g;
}

// The example with its band cut to its centre frequency, so that the deck's
// elements, reduced at the band's centre, are the ones the model sweeps.
YagiDesign AtCentre(const char* example, float& f) {
  const DesignRead read = ReadAnyDesign((SourceDir() / "examples" / example).string());
  EXPECT_TRUE(read.error.empty()) << read.error;
  YagiDesign d = read.design;
  f = DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid;
  d.FreqLow = d.FreqHigh = f;
  return d;
}

// Every deck's band is one frequency: two points of it are enough.
constexpr int kStride = kSweepPoints - 1;

double Wavelength(float f) { return double{kInchesPerWavelength} / f; }

struct Peak {
  double gain_dbi;
  double elevation_deg;
};

// nec2c's lobe in the plane of the boom over the ground, to 0.1 degree: the
// middle of the directions that share its printed peak.
Peak NecPeak(const YagiDesign& d, const Ground& ground) {
  std::string deck = NecDeck(d, NecModel::kEquivalent, NecPattern::kCuts, kStride, nullptr, ground);
  const std::string coarse = "RP 0 91 2 1000 0 0 1 180";
  const std::size_t at = deck.find(coarse);
  EXPECT_NE(at, std::string::npos) << deck;
  if (at == std::string::npos) return {};
  deck.replace(at, coarse.size(), "RP 0 901 2 1000 0 0 0.1 180");
  const NecRun run = RunNec2c(deck, ProcessPath(), NecDeckPoints(kStride));
  EXPECT_TRUE(run.ok()) << run.message;
  if (!run.ok()) return {};
  double best = -1e9;
  std::vector<double> at_best;
  for (const NecLevel& level : run.points.front().CutH) {
    if (level.angle > 90.0f) continue;  // the rear, over the top
    if (level.gain_db > best) {
      best = level.gain_db;
      at_best.clear();
    }
    if (level.gain_db == best) at_best.push_back(level.angle);
  }
  double sum = 0;
  for (const double a : at_best) sum += a;
  return {best, sum / at_best.size()};
}

GroundFigures Model(const YagiDesign& d, float f, const Ground& ground, const Stack& stack = {}) {
  auto sweep = std::make_unique<SweepState>();
  GroundArray array;
  EXPECT_TRUE(SolveGroundArray(d, f, ground, stack, *sweep, array));
  return ComputeGroundFigures(array);
}

struct GroundCase {
  const char* example;
  bool perfect;
  double height_wl;
};

// The HF examples at 0.5 to 2 wavelengths: over perfect ground the peak
// within 0.2 dB of nec2c and its elevation within 0.5 degree, over average
// ground within 0.3 dB.
TEST(GroundAgainstNec, PeakGainAndTakeOffAngle) {
  SKIP_WITHOUT_NEC2C();
  const GroundCase cases[] = {
      {"5el-20m.toml", true, 0.5},         {"5el-20m.toml", true, 1.0},
      {"5el-20m.toml", true, 2.0},         {"3el-20m-single.toml", true, 0.5},
      {"3el-20m-single.toml", true, 1.0},  {"6el-10m.toml", true, 1.5},
      {"5el-20m.toml", false, 0.5},        {"5el-20m.toml", false, 1.5},
      {"3el-20m-single.toml", false, 1.0}, {"6el-10m.toml", false, 0.5},
      {"6el-10m.toml", false, 2.0},
  };
  for (const GroundCase& c : cases) {
    SCOPED_TRACE(std::string(c.example) + (c.perfect ? " perfect " : " average ") +
                 std::to_string(c.height_wl));
    float f = 0;
    const YagiDesign d = AtCentre(c.example, f);
    const double height = c.height_wl * Wavelength(f);
    const Ground ground = c.perfect ? PerfectGround(height) : AverageGround(height);
    const Peak nec = NecPeak(d, ground);
    const GroundFigures qyx = Model(d, f, ground);
    EXPECT_NEAR(qyx.peak_gain_dbi, nec.gain_dbi, c.perfect ? 0.2 : 0.3);
    EXPECT_NEAR(qyx.takeoff_deg, nec.elevation_deg, 0.5);
  }
}

// The feed impedance follows the height as nec2c's does: from a quarter
// wavelength to half a wavelength over perfect ground the 5-element beam's
// feed resistance rises by 2.5 ohms in nec2c (5.6 to 8.1 ohms); the model,
// a free-space offset of its own aside, moves with it.
TEST(GroundAgainstNec, FeedResistanceFollowsTheHeight) {
  SKIP_WITHOUT_NEC2C();
  float f = 0;
  const YagiDesign d = AtCentre("5el-20m.toml", f);
  std::vector<double> nec_r, qyx_r;
  for (const double h : {0.25, 0.5}) {
    const Ground ground = PerfectGround(h * Wavelength(f));
    const NecRun run =
        RunNec2c(NecDeck(d, NecModel::kEquivalent, NecPattern::kCuts, kStride, nullptr, ground),
                 ProcessPath(), NecDeckPoints(kStride));
    ASSERT_TRUE(run.ok()) << run.message;
    nec_r.push_back(run.points.front().Zin.re);
    auto sweep = std::make_unique<SweepState>();
    GroundArray array;
    ASSERT_TRUE(SolveGroundArray(d, f, ground, Stack{}, *sweep, array));
    qyx_r.push_back(array.feed[0].real());
  }
  const double nec_rise = nec_r[1] - nec_r[0], qyx_rise = qyx_r[1] - qyx_r[0];
  EXPECT_GT(nec_rise, 1.0);
  EXPECT_NEAR(qyx_rise, nec_rise, 0.5 * nec_rise);
}

// Two beams of a VHF example stacked in free space, one above the other and
// side by side: the stack's gain over one beam within 0.25 dB of nec2c's.
TEST(StackAgainstNec, StackGainOverOneBeam) {
  SKIP_WITHOUT_NEC2C();
  float f = 0;
  const YagiDesign d = AtCentre("20el-70cm-single.toml", f);
  const NecRun lone = RunNec2c(NecDeck(d, NecModel::kEquivalent, NecPattern::kCuts, kStride),
                               ProcessPath(), NecDeckPoints(kStride));
  ASSERT_TRUE(lone.ok()) << lone.message;
  const double qyx_lone = Model(d, f, Ground{}).peak_gain_dbi;
  struct StackCase {
    StackDirection direction;
    double spacing_wl;
  };
  for (const StackCase& c :
       {StackCase{StackDirection::kVertical, 0.75}, StackCase{StackDirection::kVertical, 1.5},
        StackCase{StackDirection::kHorizontal, 1.0}, StackCase{StackDirection::kHorizontal, 2.0}}) {
    SCOPED_TRACE(c.spacing_wl);
    Stack stack;
    stack.count = 2;
    stack.spacing = static_cast<float>(c.spacing_wl * Wavelength(f));
    stack.direction = c.direction;
    const NecRun two = RunNec2c(
        NecDeck(d, NecModel::kEquivalent, NecPattern::kCuts, kStride, nullptr, Ground{}, stack),
        ProcessPath(), NecDeckPoints(kStride));
    ASSERT_TRUE(two.ok()) << two.message;
    const double nec_gain = two.points.front().GainDb - lone.points.front().GainDb;
    const double qyx_gain = Model(d, f, Ground{}, stack).peak_gain_dbi - qyx_lone;
    EXPECT_NEAR(qyx_gain, nec_gain, 0.25);
  }
}

}  // namespace
}  // namespace qyx::testing
