// The tuned sweep against the straightforward one (tests/driver/reference):
// every example design and a set of varied generated designs go through the
// whole 19-point sweep in both, and every float either of them stores must
// carry the same bits: the element model, the impedance matrix as the solver
// leaves it, the currents, the field contributions, GainDb, FbDb, every
// entry of both pattern planes and the figures read off them (the feed
// impedance and its SWR, the worst rear ratio, the beamwidths). The
// reference builds its angle tables from its own copy of the stored weights,
// so that a fault in the program's tables shows in every figure of the sweep.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "array/current_solver.h"
#include "array/far_field.h"
#include "array/feed_impedance.h"
#include "array/pattern_figures.h"
#include "array/angle_tables.h"
#include "model/design_limits.h"
#include "array/sweep_point.h"
#include "elements/lane_paths.h"
#include "elements/mutual_impedance.h"
#include "elements/sine_cosine_integrals.h"
#include "reference/reference_sweep.h"
#include "../support/lane_path_choice.h"
#include "../support/sweep_comparison.h"
#include "../support/varied_design.h"

namespace qyx {
namespace {

struct NamedDesign {
  std::string name;
  YagiDesign design;
};

// The figures a point gives beside GainDb and FbDb, from the program's
// routines and the reference's: the feed impedance (with the phasing line's
// current) and its SWR on 50 ohms and on the line's own impedance, the worst
// rear ratio and both beamwidths.
void CompareFigures(BitDiff& diff, const YagiDesign& design, const SweepState& tuned,
                    const reference::SweepState& reference) {
  const std::optional<Complex> tuned_z = DesignFeedImpedance(design, tuned.Z, tuned.model.PhaseLen);
  const std::optional<Complex> reference_z = reference::FeedImpedance(
      reference.Z, design.Numel, reference.model.PhaseLen, design.TransZo);
  diff.Check("Zfeed R", "Zfeed X", tuned_z, reference_z);
  for (const float Z0 : {50.0f, design.TransZo}) {
    if (tuned_z && reference_z) {
      diff.Check(Z0 == 50.0f ? "SWR on 50 ohms" : "SWR on TransZo", StandingWaveRatio(*tuned_z, Z0),
                 reference::StandingWaveRatio(*reference_z, Z0));
    }
  }
  diff.Check("F/R", WorstRearRatioDb(tuned.common), reference::WorstRearRatioDb(reference.common));
  diff.Check("beamwidth E", BeamwidthDeg(tuned.common.EPlane),
             reference::BeamwidthDeg(reference.common.EPlane));
  diff.Check("beamwidth H", BeamwidthDeg(tuned.common.HPlane),
             reference::BeamwidthDeg(reference.common.HPlane));
}

// Runs both sweeps side by side, in the driver's order and as the programs
// run them (SweepRun), and compares the whole state after every point. One
// state of each kind serves the whole sweep, as in a run, so that what a
// point leaves for the next is compared too.
::testing::AssertionResult SweepsAgree(const YagiDesign& design) {
  if (!CheckDesignLimits(design).ok()) {
    return ::testing::AssertionFailure() << "the design is outside the program's limits";
  }
  static SweepState tuned;
  static reference::SweepState reference;
  tuned = SweepState{};
  reference = reference::SweepState{};
  BuildAngleTables(tuned.common.tables);
  reference::BuildAngleTables(reference.common.tables);

  const float step = static_cast<float>(
      (static_cast<double>(design.FreqHigh) - design.FreqLow) / (kSweepPoints - 1));
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, step);
  const reference::SweepFrequencies reference_freq =
      reference::SweepFrequenciesOf(design.FreqLow, step);
  SweepRun points(design, freq, tuned);
  for (int point = 1; point <= kSweepPoints; ++point) {
    BitDiff diff;
    diff.Check("Freq", freq(point), reference_freq(point));
    points.Point(point);
    reference::AnalysePoint(design, reference_freq(point), reference);
    reference::ComputePattern(design.Numel, reference.common);
    CompareState(diff, tuned, reference, reference::RelativeLevel);
    CompareFigures(diff, design, tuned, reference);
    const ::testing::AssertionResult result = diff.Result();
    if (!result) return ::testing::AssertionFailure() << "point " << point << ": " << result.message();
  }
  return ::testing::AssertionSuccess();
}

// --- Example designs --------------------------------------------------------

// A design file's values, read by position: the label line, then one value per
// line, after the '=' where the line has one. The layout is checked by the
// design-file tests; here only the numbers matter, and both sweeps get the
// same ones.
YagiDesign ParseDesignText(const std::string& text) {
  std::vector<std::string> values;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // label
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string::size_type eq = line.rfind('=');
    values.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
  }
  std::size_t next = 0;
  auto number = [&] { return next < values.size() ? std::strtof(values[next++].c_str(), nullptr) : 0.0f; };

  YagiDesign d;
  d.Numel = static_cast<int>(number());
  d.FreqLow = number();
  d.FreqHigh = number();
  d.TransZo = number();
  for (int i = 1; i <= d.Numel && i <= kMaxElements; ++i) {
    d.MaxSeg(i) = static_cast<int>(number());
    for (int j = 1; j <= d.MaxSeg(i) && j <= kMaxSegments; ++j) {
      d.SegDia(i, j) = number();
      d.SegLen(i, j) = number();
    }
    if (i < d.Numel) d.ElSpace(i) = number();
  }
  return d;
}

std::vector<NamedDesign> ExampleDesigns() {
  std::vector<NamedDesign> designs;
  const std::filesystem::path dir = std::filesystem::path(QYX_SOURCE_DIR) / "examples";
  if (!std::filesystem::is_directory(dir)) return designs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".yag") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    designs.push_back({entry.path().filename().string(), ParseDesignText(text.str())});
  }
  return designs;
}

// The sweeps run on every lane path the build holds (scalar, AVX2,
// AVX-512), each forced in turn; one this processor lacks is skipped, named.
class SweepBitsOnPath : public ::testing::TestWithParam<LanePath> {
 protected:
  void SetUp() override {
    before_ = ActiveLanePath();
    if (const std::string why = NotTestedHere(GetParam()); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(UseLanePath(GetParam()));
  }
  void TearDown() override { UseLanePath(before_); }

 private:
  LanePath before_ = LanePath::kScalar;
};

std::string PathName(const ::testing::TestParamInfo<LanePath>& info) {
  return LanePathName(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, SweepBitsOnPath, ::testing::ValuesIn(BuiltLanePaths()),
                         PathName);

TEST_P(SweepBitsOnPath, EveryExampleDesignMatchesTheReference) {
  const std::vector<NamedDesign> designs = ExampleDesigns();
  ASSERT_FALSE(designs.empty()) << "no example designs under " << QYX_SOURCE_DIR << "/examples";
  for (const NamedDesign& d : designs) {
    EXPECT_TRUE(SweepsAgree(d.design)) << d.name;
  }
}

// --- Generated designs ------------------------------------------------------

TEST_P(SweepBitsOnPath, VariedGeneratedDesignsMatchTheReference) {
  constexpr int kDesigns = 60;
  for (int seed = 1; seed <= kDesigns; ++seed) {
    EXPECT_TRUE(SweepsAgree(VariedDesign(seed))) << "generated design " << seed;
  }
}

// A design whose elements all stand at one position: every spacing is zero,
// so every integral argument goes through the zero replacement of Ci.
TEST_P(SweepBitsOnPath, AllElementsAtOnePositionMatchTheReference) {
  YagiDesign d = VariedDesign(7);
  for (int i = 1; i < d.Numel; ++i) d.ElSpace(i) = 0.0f;
  EXPECT_TRUE(SweepsAgree(d));
}

// A point whose solution has an exactly zero current, after a full point:
// both far-field passes must leave the previous point's pattern alone.
TEST_P(SweepBitsOnPath, FailedPointAfterAFullOneMatchesTheReference) {
  const YagiDesign design = VariedDesign(3);
  static SweepState tuned;
  static reference::SweepState reference;
  tuned = SweepState{};
  reference = reference::SweepState{};
  BuildAngleTables(tuned.common.tables);
  reference::BuildAngleTables(reference.common.tables);
  RunSweepPoint(design, design.FreqLow, tuned);
  reference::AnalysePoint(design, design.FreqLow, reference);
  reference::ComputePattern(design.Numel, reference.common);

  const int last = design.Numel;
  tuned.Z(last, last + 1) = Complex{};
  reference.Z(last, last + 1) = Complex{};
  ComputeGain(tuned.Z, tuned.model.ElPos, design.Numel, tuned.common);
  ComputePattern(design.Numel, tuned.common);
  reference::ComputeGain(reference.Z, reference.model.ElPos, design.Numel, reference.common);
  reference::ComputePattern(design.Numel, reference.common);
  EXPECT_EQ(tuned.common.GainDb, 0.0f);
  BitDiff diff;
  CompareState(diff, tuned, reference, reference::RelativeLevel);
  EXPECT_TRUE(diff.Result());
}

// --- The pieces the sweep is built from -------------------------------------

// Arguments on both sides of every branch point of Si and Ci, the zero, the
// smallest spacings and the range the mutual impedances use.
std::vector<float> IntegralArguments() {
  std::vector<float> x = {0.0f, 0.0001f, 1e-30f, 0.5f, 1.0f, 6.28318548f, 10.0f, 100.0f, 1000.0f};
  x.push_back(std::nextafter(1.0f, 0.0f));
  x.push_back(std::nextafter(1.0f, 2.0f));
  for (float v = 1e-4f; v < 400.0f; v *= 1.0137f) x.push_back(v);
  return x;
}

TEST(SweepBits, MutualImpedancePairMatchesTheReferenceAtEverySpacing) {
  std::vector<float> spacings = {0.0f, 0x1.0p-13f, std::nextafter(0x1.0p-13f, 1.0f), 0.0001f,
                                 0.1f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 0.159154f, 0.43f};
  for (float d = 1e-5f; d < 12.0f; d *= 1.011f) spacings.push_back(d);
  for (const float d : spacings) {
    MutualArgs tuned_args;
    reference::MutualArgs reference_args;
    const float tuned_r = MutualR(d, tuned_args);
    const float tuned_x = MutualX(d, tuned_args);
    const float reference_r = reference::MutualR(d, reference_args);
    const float reference_x = reference::MutualX(d, reference_args);
    BitDiff diff;
    diff.Check("R", tuned_r, reference_r);
    diff.Check("X", tuned_x, reference_x);
    diff.Check("u0", tuned_args.u0, reference_args.u0);
    diff.Check("u1", tuned_args.u1, reference_args.u1);
    diff.Check("u2", tuned_args.u2, reference_args.u2);

    MutualArgs fused_args;
    const Complex fused = MutualZ(d, fused_args);
    diff.Check("fused R", fused.re, reference_r);
    diff.Check("fused X", fused.im, reference_x);
    diff.Check("fused u0", fused_args.u0, reference_args.u0);
    diff.Check("fused u1", fused_args.u1, reference_args.u1);
    diff.Check("fused u2", fused_args.u2, reference_args.u2);
    EXPECT_TRUE(diff.Result()) << "d = " << d;
  }
}

TEST(SweepBits, FusedSineCosineIntegralsMatchTheSeparateOnes) {
  for (const float x0 : IntegralArguments()) {
    float fused_x = x0;
    float reference_x = x0;
    const SiCiPair fused = SiCi(fused_x);
    const float reference_ci = reference::Ci(reference_x);
    const float reference_si = reference::Si(reference_x);
    BitDiff diff;
    diff.Check("Si", fused.si, reference_si);
    diff.Check("Ci", fused.ci, reference_ci);
    diff.Check("argument", fused_x, reference_x);
    EXPECT_TRUE(diff.Result()) << "x = " << x0;
  }
}

// Matrices a design does not easily produce: an exactly zero current, a row
// exchange forced by a zero real part on the diagonal, a step without any
// pivot, and an entry right at the clean-up threshold.
TEST(SweepBits, SolverMatchesTheReferenceOnSpecialMatrices) {
  struct Case {
    const char* name;
    int n;
    float L;
    std::vector<std::vector<Complex>> block;  // rows of the N x N block
  };
  const Complex z50{50.0f, 0.0f};
  const Complex zero{};
  const float at_threshold = 1.0e-5f;
  const std::vector<Case> cases = {
      {"uncoupled elements", 3, 0.0f, {{z50, zero, zero}, {zero, z50, zero}, {zero, zero, z50}}},
      {"zero real part on the diagonal", 3, 0.3f,
       {{{0.0f, 50.0f}, {30.0f, 10.0f}, {20.0f, -5.0f}},
        {{30.0f, 10.0f}, {73.0f, 20.0f}, {60.0f, 15.0f}},
        {{20.0f, -5.0f}, {60.0f, 15.0f}, {73.0f, 9.0f}}}},
      {"no pivot in a whole step", 3, 0.0f,
       {{{0.0f, 1.0f}, {0.0f, 2.0f}, {0.0f, 3.0f}},
        {{0.0f, 4.0f}, {0.0f, 5.0f}, {0.0f, 6.0f}},
        {{0.0f, 7.0f}, {0.0f, 8.0f}, {0.0f, 9.0f}}}},
      {"entries at and beside the clean-up threshold", 4, 1.0f,
       {{{73.0f, 1.0f}, {at_threshold, 0.0f}, {std::nextafter(at_threshold, 1.0f), 0.0f}, {0.0f, at_threshold}},
        {{at_threshold, 0.0f}, {73.0f, 2.0f}, {40.0f, -28.0f}, {-12.5f, -29.9f}},
        {{std::nextafter(at_threshold, 1.0f), 0.0f}, {40.0f, -28.0f}, {73.0f, 3.0f}, {40.0f, -28.0f}},
        {{0.0f, at_threshold}, {-12.5f, -29.9f}, {40.0f, -28.0f}, {73.0f, 4.0f}}}},
      {"signed zeros off the diagonal", 3, 2.0f,
       {{{73.0f, 5.0f}, {-0.0f, -0.0f}, {61.0f, -5.0f}},
        {{-0.0f, -0.0f}, {73.0f, -7.0f}, {-0.0f, 0.0f}},
        {{61.0f, -5.0f}, {-0.0f, 0.0f}, {73.0f, 9.0f}}}},
  };
  for (const Case& c : cases) {
    ImpedanceMatrix tuned;
    // Whatever stands outside the block must stay untouched by both.
    for (auto& entry : tuned.slot) entry = Complex{-1.5f, 2.5f};
    for (int r = 1; r <= c.n; ++r) {
      for (int col = 1; col <= c.n; ++col) tuned(r, col) = c.block[r - 1][col - 1];
    }
    ImpedanceMatrix reference = tuned;
    SolveCurrents(tuned, c.n, c.L);
    reference::SolveCurrents(reference, c.n, c.L);
    BitDiff diff;
    CompareMatrix(diff, tuned, reference);
    EXPECT_TRUE(diff.Result()) << c.name;
  }
}

}  // namespace
}  // namespace qyx
