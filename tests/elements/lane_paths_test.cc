// The vector sine and cosine of every lane path this processor has, against
// the C library's, rounded to float as the core takes them: a large random
// sample over the range the vector code serves, the arguments where its
// reduction cancels most, and arguments it must hand to the C library. A
// path the build holds but the processor lacks is a skipped test naming it.
#include "elements/lane_paths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/lane_path_choice.h"
#include "elements/lane_kernels.h"
#include "elements/exact_sine_cosine.h"
#include "elements/mutual_impedance.h"

namespace qyx {
namespace {

// The floats of a fixed generator spread evenly over the exponents from
// 2^lowest to 2^8 and over significands, both signs: |x| < 512.
std::vector<float> RandomArguments(int n, int lowest) {
  std::vector<float> x;
  std::uint64_t state = 0x243f6a8885a308d3ull;
  while (static_cast<int>(x.size()) < n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint32_t bits = static_cast<std::uint32_t>(state >> 32);
    const std::uint32_t exponent = 127 + lowest + (bits >> 23 & 0xff) % (9 - lowest);
    x.push_back(__builtin_bit_cast(float, (bits & 0x807fffffu) | exponent << 23));
  }
  return x;
}

// Around every multiple of pi/2 below 512 in size, the float nearest it and
// its neighbours four units either way: where x - k pi/2 cancels most.
std::vector<float> NearQuarterTurns() {
  std::vector<float> x;
  for (int k = 1; k * 1.5707963267948966 < 512.0; ++k) {
    float v = static_cast<float>(k * 1.5707963267948966);
    for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0f);
    for (int step = 0; step < 9; ++step) {
      x.push_back(v);
      x.push_back(-v);
      v = std::nextafter(v, 1024.0f);
    }
  }
  return x;
}

// Arguments the vector code must hand to the C library whole, and the edges
// of the range it keeps.
std::vector<float> EdgeArguments() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> x = {0.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                          0x1.0p-30f,
                          512.0f,
                          std::nextafter(512.0f, 0.0f),
                          -512.0f,
                          513.0f,
                          1.0e4f,
                          1.0e30f,
                          std::numeric_limits<float>::max(),
                          inf,
                          -inf,
                          std::numeric_limits<float>::quiet_NaN()};
  // Enough of them that the vector code takes every one in a block of lanes.
  while (x.size() < 64) x.push_back(static_cast<float>(x.size()) * 37.5f - 900.0f);
  return x;
}

std::string Where(LanePath path, float x) {
  char text[64];
  std::snprintf(text, sizeof text, "%s, x = %a", LanePathName(path), double{x});
  return text;
}

// Every float of `x` through SinCosFloats on `path` against the C library.
::testing::AssertionResult AgreesWithTheCLibrary(LanePath path, const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<float> sin_x(x.size()), cos_x(x.size());
  SinCosFloats(path, x.data(), n, sin_x.data(), cos_x.data());
  int differing = 0;
  std::string first;
  for (int m = 0; m < n; ++m) {
    const float s = static_cast<float>(std::sin(double{x[m]}));
    const float c = static_cast<float>(std::cos(double{x[m]}));
    if (__builtin_bit_cast(std::uint32_t, s) == __builtin_bit_cast(std::uint32_t, sin_x[m]) &&
        __builtin_bit_cast(std::uint32_t, c) == __builtin_bit_cast(std::uint32_t, cos_x[m])) {
      continue;
    }
    if (differing++ == 0) first = Where(path, x[m]);
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " of " << n << " differ, first " << first;
}

// Whether the processor's flags, as Linux lists them in /proc/cpuinfo,
// hold `flag`; none where there is no such list.
std::optional<bool> CpuInfoLists(const std::string& flag) {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) {
      if (word == flag) return true;
    }
    return false;
  }
  return std::nullopt;
}

// Each vector path the build holds, once: taken where the processor has its
// instructions (by the processor's own list of flags, where Linux gives
// one), and otherwise skipped with the path's name, so that a green run on a
// processor without it does not read as every path tested.
class BuiltVectorPath : public ::testing::TestWithParam<LanePath> {};

std::string PathName(const ::testing::TestParamInfo<LanePath>& info) {
  return LanePathName(info.param);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BuiltVectorPath);
INSTANTIATE_TEST_SUITE_P(EveryBuiltPath, BuiltVectorPath, ::testing::ValuesIn(BuiltVectorPaths()),
                         PathName);

TEST_P(BuiltVectorPath, IsTestedWhereTheProcessorHasIt) {
  const LanePath path = GetParam();
  const std::string why = NotTestedHere(path);
  // The x86 paths by the processor's list; SIMD128 is there wherever its
  // build runs.
  const std::optional<bool> listed =
      path == LanePath::kSimd128 ? std::nullopt
                                 : CpuInfoLists(path == LanePath::kAvx512 ? "avx512f" : "avx2");
  if (listed) {
    EXPECT_EQ(why.empty(), *listed) << LanePathName(path) << ": " << (*listed ? "listed" : "not listed")
                                    << " in /proc/cpuinfo; " << (why.empty() ? "available" : why);
  }
  if (!why.empty()) GTEST_SKIP() << why;
  const KeepLanePath keep;
  EXPECT_TRUE(UseLanePath(path));
  EXPECT_EQ(ActiveLanePath(), path);
  EXPECT_TRUE(LanePathPassesSample(path));
}

TEST(LanePaths, ScalarIsAlwaysAvailableAndListedFirst) {
  const std::vector<LanePath> paths = AvailableLanePaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), LanePath::kScalar);
  const KeepLanePath keep;
  EXPECT_TRUE(UseLanePath(LanePath::kScalar));
  EXPECT_EQ(ActiveLanePath(), LanePath::kScalar);
}

TEST(LanePaths, EveryPathPassesTheStartUpSample) {
  for (const LanePath path : AvailableLanePaths()) {
    EXPECT_TRUE(LanePathPassesSample(path)) << LanePathName(path);
  }
}

// A C library whose results stray from the true values by a relative 2^-30
// (about 2^23 units of a double) rounds some of the sample to other floats
// than the vector code: the start-up check must see it. Straying by 2^-60,
// well inside the window the vector code hands over, it must not.
double SinOff(double x) { return std::sin(x) * (1.0 + 0x1.0p-30); }
double CosOff(double x) { return std::cos(x) * (1.0 - 0x1.0p-30); }
double SinNearlyOn(double x) { return std::sin(x) * (1.0 + 0x1.0p-52); }
double CosNearlyOn(double x) { return std::cos(x) * (1.0 - 0x1.0p-52); }

TEST(LanePaths, StartUpSampleTellsALibraryThatRoundsOtherwise) {
  for (const LanePath path : VectorPaths()) {
    EXPECT_FALSE(LanePathAgreesOnSample(path, SinOff, std::cos)) << LanePathName(path);
    EXPECT_FALSE(LanePathAgreesOnSample(path, std::sin, CosOff)) << LanePathName(path);
    EXPECT_TRUE(LanePathAgreesOnSample(path, SinNearlyOn, CosNearlyOn)) << LanePathName(path);
  }
}

TEST(LanePaths, VectorSineCosineMatchesTheCLibraryOnARandomSample) {
  // Down to 2^-126, where the vector code hands over to the library.
  const std::vector<float> x = RandomArguments(1 << 18, -126);
  for (const LanePath path : VectorPaths()) EXPECT_TRUE(AgreesWithTheCLibrary(path, x));
}

TEST(LanePaths, VectorSineCosineMatchesTheCLibraryNearMultiplesOfHalfPi) {
  const std::vector<float> x = NearQuarterTurns();
  for (const LanePath path : VectorPaths()) EXPECT_TRUE(AgreesWithTheCLibrary(path, x));
}

TEST(LanePaths, VectorSineCosineMatchesTheCLibraryAtTheEdgesOfItsRange) {
  const std::vector<float> x = EdgeArguments();
  for (const LanePath path : VectorPaths()) EXPECT_TRUE(AgreesWithTheCLibrary(path, x));
}

// The agreement must come from the vector code, not from handing everything
// to the C library: inside the range only a few lanes in ten thousand fall
// back, and every argument outside it does.
TEST(LanePaths, VectorKernelsFallBackRarelyInsideTheirRangeAndAlwaysOutside) {
  if (VectorPaths().empty()) GTEST_SKIP() << "no vector path on this processor or build";
  const std::vector<float> inside = RandomArguments(1 << 16, -125);
  const std::vector<float> outside = {
      512.0f,   -512.0f,  600.0f, 1.0e6f,
      -3.0e38f, 1.0e-39f, 0.0f,   std::numeric_limits<float>::quiet_NaN()};
  for (const LanePath path : VectorPaths()) {
    const lane_kernels::SinCosRowKernel row = lane_kernels::ElementKernelsFor(path)->sin_cos_row;
    std::vector<float> s(inside.size()), c(inside.size());
    std::vector<int> redo(inside.size());
    const int redone =
        row(inside.data(), static_cast<int>(inside.size()), s.data(), c.data(), redo.data());
    EXPECT_LT(redone, static_cast<int>(inside.size()) / 1000) << LanePathName(path);
    std::vector<int> outside_redo(outside.size());
    std::vector<float> so(outside.size()), co(outside.size());
    EXPECT_EQ(row(outside.data(), static_cast<int>(outside.size()), so.data(), co.data(),
                    outside_redo.data()),
              static_cast<int>(outside.size()))
        << LanePathName(path);
  }
}

// The mutual impedances of many spacings at once on every path, against
// MutualZ one by one: spacings whose arguments take the series of the
// integrals (below 1), the zero replacement (a zero spacing, and spacings so
// small that u2 rounds to zero), and the rational branch.
TEST(LanePaths, MutualImpedancesAcrossLanesMatchMutualZ) {
  const KeepLanePath keep;
  std::vector<float> d = {0.0f, 0x1.0p-13f, 0.0001f, 0.1f, 0.125f, 0.159154f, 0.25f, 0.43f, 0.5f};
  for (float v = 1e-4f; v < 12.0f && static_cast<int>(d.size()) < kMutualAcrossMost; v *= 1.02f) {
    d.push_back(v);
  }
  std::vector<MutualResult> alone(d.size());
  for (std::size_t m = 0; m < d.size(); ++m) {
    MutualArgs args;
    const Complex z = MutualZ(d[m], args);
    alone[m] = {z.re, z.im, args.u0, args.u1, args.u2};
  }
  const auto bits = [](float v) { return __builtin_bit_cast(std::uint32_t, v); };
  for (const LanePath path : AvailableLanePaths()) {
    ASSERT_TRUE(UseLanePath(path));
    std::vector<MutualResult> across(d.size());
    MutualZAcross(d.data(), static_cast<int>(d.size()), across.data());
    for (std::size_t m = 0; m < d.size(); ++m) {
      const MutualResult& a = across[m];
      const MutualResult& b = alone[m];
      EXPECT_TRUE(bits(a.R) == bits(b.R) && bits(a.X) == bits(b.X) && bits(a.u0) == bits(b.u0) &&
                  bits(a.u1) == bits(b.u1) && bits(a.u2) == bits(b.u2))
          << Where(path, d[m]);
    }
  }
}

// The calibrated model's double integrals across lanes on every path,
// against ExactSiCi one by one: both sides of the series' limit of 12, the
// series' slowest and fastest arguments, the fraction's near its start and
// far out, each row length (a tail shorter than the lanes, and longer than a
// block of the gathering).
TEST(LanePaths, ExactIntegralsAcrossLanesMatchExactSiCi) {
  const KeepLanePath keep;
  std::vector<double> x = {1e-9, 1e-3, 0.5, 1.0, std::nextafter(12.0, 0.0), 12.0,
                           std::nextafter(12.0, 20.0), 12.5, 40.0, 300.0};
  for (double v = 1e-6; v < 400.0; v *= 1.013) x.push_back(v);
  for (double v = 11.0; v < 13.0; v += 0.001) x.push_back(v);
  const auto bits = [](double v) { return __builtin_bit_cast(std::uint64_t, v); };
  for (const LanePath path : AvailableLanePaths()) {
    ASSERT_TRUE(UseLanePath(path));
    for (const std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{9},
                                std::size_t{257}, x.size()}) {
      std::vector<SineCosine> across(n);
      ExactSiCiAcross(x.data(), static_cast<int>(n), across.data());
      int differing = 0;
      for (std::size_t m = 0; m < n; ++m) {
        const SineCosine alone = ExactSiCi(x[m]);
        if (bits(across[m].si) != bits(alone.si) || bits(across[m].ci) != bits(alone.ci)) {
          if (differing++ == 0) {
            ADD_FAILURE() << LanePathName(path) << ", " << n << " arguments: Si, Ci of " << x[m]
                          << " are " << across[m].si << ", " << across[m].ci << " against "
                          << alone.si << ", " << alone.ci;
          }
        }
      }
      EXPECT_EQ(differing, 0) << LanePathName(path) << ", " << n << " arguments";
    }
  }
}

}  // namespace
}  // namespace qyx
