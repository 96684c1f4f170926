// The sweep on each vector lane path against the scalar path, float for
// float: thousands of generated designs, a few consecutive points of each as
// the programs run them (SweepRun, the currents of several points solved
// side by side), every record compared after every point; and the solver
// side by side on matrices that send some lanes back to the scalar path.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../support/lane_path_choice.h"
#include "../support/sweep_comparison.h"
#include "../support/varied_design.h"
#include "array/angle_tables.h"
#include "array/current_solver.h"
#include "array/sweep_point.h"
#include "elements/lane_paths.h"

namespace qyx {
namespace {

SweepFrequencies FrequenciesOf(const YagiDesign& d) {
  const float step =
      static_cast<float>((static_cast<double>(d.FreqHigh) - d.FreqLow) / (kSweepPoints - 1));
  return SweepFrequenciesOf(d.FreqLow, step);
}

// The scalar path and `path` side by side, point by point, each with a
// state of its own that serves every design in turn, as a program's does,
// so that what one design leaves for the next is compared too.
class SideBySide {
 public:
  explicit SideBySide(LanePath path, AnalysisModel model = AnalysisModel::kSpecified)
      : path_(path), model_(model) {
    BuildAngleTables(scalar_->common.tables);
    BuildAngleTables(vector_->common.tables);
  }

  // Points first..first + count - 1 of the design's sweep; the failures of
  // the comparisons counted.
  int Compare(const YagiDesign& d, int seed, int first, int count) {
    const SweepFrequencies freq = FrequenciesOf(d);
    SweepRun scalar_run(d, freq, *scalar_, model_);
    SweepRun vector_run(d, freq, *vector_, model_);
    int failures = 0;
    for (int p = first; p < first + count; ++p) {
      EXPECT_TRUE(UseLanePath(LanePath::kScalar));
      scalar_run.Point(p);
      EXPECT_TRUE(UseLanePath(path_));
      vector_run.Point(p);
      BitDiff diff;
      CompareState(diff, *vector_, *scalar_, RelativeLevel);
      const ::testing::AssertionResult same = diff.Result();
      if (!same) ++failures;
      EXPECT_TRUE(same) << LanePathName(path_) << ", design " << seed << ", point " << p;
    }
    return failures;
  }

 private:
  LanePath path_;
  AnalysisModel model_;
  std::unique_ptr<SweepState> scalar_ = std::make_unique<SweepState>();
  std::unique_ptr<SweepState> vector_ = std::make_unique<SweepState>();
};

// Every vector path the build holds; one the processor lacks is skipped,
// named.
class VectorPathSweep : public ::testing::TestWithParam<LanePath> {
 protected:
  void SetUp() override {
    if (const std::string why = NotTestedHere(GetParam()); !why.empty()) GTEST_SKIP() << why;
  }
};

std::string PathName(const ::testing::TestParamInfo<LanePath>& info) {
  return LanePathName(info.param);
}

// None in a build without vector paths.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorPathSweep);
INSTANTIATE_TEST_SUITE_P(EveryVectorPath, VectorPathSweep, ::testing::ValuesIn(BuiltVectorPaths()),
                         PathName);

TEST_P(VectorPathSweep, LeavesTheScalarPathsFloatsOnThousandsOfDesigns) {
  const KeepLanePath keep;
  constexpr int kDesigns = 2000;
  constexpr int kPointsEach = 4;
  SideBySide both(GetParam());
  int failures = 0;
  for (int seed = 100001; seed <= 100000 + kDesigns && failures < 3; ++seed) {
    // Any run of points, so that the groups the solver takes side by side
    // start anywhere and some end at the last point.
    const int first = 1 + seed % (kSweepPoints - kPointsEach + 1);
    failures += both.Compare(VariedDesign(seed), seed, first, kPointsEach);
  }
}

// The calibrated model's integrals across lanes (ExactSiCiAcross, in its
// impedance fill) leave its scalar path's floats, on designs of every size;
// its elements apart, as that model needs them (the readers refuse two
// elements at one place), each spacing of 0 made half an inch.
TEST_P(VectorPathSweep, CalibratedModelLeavesTheScalarPathsFloats) {
  const KeepLanePath keep;
  constexpr int kDesigns = 150;
  SideBySide both(GetParam(), AnalysisModel::kCalibrated);
  int failures = 0;
  for (int seed = 200001; seed <= 200000 + kDesigns && failures < 3; ++seed) {
    YagiDesign d = VariedDesign(seed);
    for (int i = 1; i < d.Numel; ++i) {
      if (d.ElSpace(i) == 0.0f) d.ElSpace(i) = 0.5f;
    }
    failures += both.Compare(d, seed, 1 + seed % (kSweepPoints - 1), 2);
  }
}

// An impedance block with the given rows, the rest of the matrix filled with
// a value the solver must leave alone.
ImpedanceMatrix MatrixOf(const std::vector<std::vector<Complex>>& rows) {
  ImpedanceMatrix Z;
  for (auto& entry : Z.slot) entry = Complex{-1.5f, 2.5f};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows.size(); ++c) {
      Z(static_cast<int>(r + 1), static_cast<int>(c + 1)) = rows[r][c];
    }
  }
  return Z;
}

// Lanes side by side where some need a pivot off the diagonal at their
// first or a later step, or find none at all, beside ordinary ones: each
// must end as SolveCurrents leaves it alone.
TEST(LanePathSweep, SolverLanesThatNeedARowExchangeFinishOnTheScalarPath) {
  const KeepLanePath keep;
  const Complex zero{};
  const std::vector<std::vector<std::vector<Complex>>> blocks = {
      // ordinary: a coupled three-element beam
      {{{73.0f, 12.0f}, {40.0f, -28.0f}, {-12.5f, -29.9f}},
       {{40.0f, -28.0f}, {73.0f, -3.0f}, {40.0f, -28.0f}},
       {{-12.5f, -29.9f}, {40.0f, -28.0f}, {73.0f, 25.0f}}},
      // no real part on the first diagonal entry: a row exchange at step 1
      {{{0.0f, 50.0f}, {30.0f, 10.0f}, {20.0f, -5.0f}},
       {{30.0f, 10.0f}, {73.0f, 20.0f}, {60.0f, 15.0f}},
       {{20.0f, -5.0f}, {60.0f, 15.0f}, {73.0f, 9.0f}}},
      // row 2 untouched by step 1 and without a real diagonal part: step 2
      {{{73.0f, 5.0f}, zero, {61.0f, -5.0f}},
       {zero, {0.0f, -7.0f}, {12.0f, 3.0f}},
       {{61.0f, -5.0f}, {12.0f, 3.0f}, {73.0f, 9.0f}}},
      // purely reactive: no pivot in any column
      {{{0.0f, 1.0f}, {0.0f, 2.0f}, {0.0f, 3.0f}},
       {{0.0f, 4.0f}, {0.0f, 5.0f}, {0.0f, 6.0f}},
       {{0.0f, 7.0f}, {0.0f, 8.0f}, {0.0f, 9.0f}}},
      // entries at and beside the clean-up threshold
      {{{73.0f, 1.0f}, {1.0e-5f, 0.0f}, {0.0f, 1.0e-5f}},
       {{1.0e-5f, 0.0f}, {73.0f, 2.0f}, {40.0f, -28.0f}},
       {{0.0f, 1.0e-5f}, {40.0f, -28.0f}, {73.0f, 3.0f}}},
  };
  const float L = 0.3f;
  for (const LanePath path : VectorPaths()) {
    ASSERT_TRUE(UseLanePath(path));
    // Every case in every lane position: the cases in turn, then rotated.
    for (std::size_t shift = 0; shift < blocks.size(); ++shift) {
      constexpr int kCount = kMaxLanes;
      std::array<ImpedanceMatrix, kCount> across, alone;
      std::array<ImpedanceMatrix*, kCount> each;
      std::array<float, kCount> drive;
      for (int j = 0; j < kCount; ++j) {
        across[j] = MatrixOf(blocks[(j + shift) % blocks.size()]);
        alone[j] = across[j];
        each[j] = &across[j];
        drive[j] = L * static_cast<float>(j + 1);
      }
      auto work = std::make_unique<PackedMatrices>();
      SolveCurrentsAcross(each.data(), kCount, 3, drive.data(), *work);
      for (int j = 0; j < kCount; ++j) {
        SolveCurrents(alone[j], 3, drive[j]);
        BitDiff diff;
        CompareMatrix(diff, across[j], alone[j]);
        EXPECT_TRUE(diff.Result())
            << LanePathName(path) << ", lane " << j << ", case " << (j + shift) % blocks.size();
      }
    }
  }
}

}  // namespace
}  // namespace qyx
