// QYX beside nec2c: the reader of nec2c's output on a saved real run, the
// search of PATH, the failures, the bundled examples' decks run in nec2c, a
// lone half-wave element's gain, and the mid-band agreement of the two
// methods on the HF examples. The tests that run nec2c are skipped when it is
// not installed (scripts/setup installs it).
#include "nec/nec_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/nec2c.h"
#include "model/band_values.h"
#include "design/design_reader.h"
#include "array/angle_tables.h"
#include "array/sweep_point.h"
#include "nec/nec_deck.h"

namespace qyx::testing {
namespace {

// nec2c prints gains and impedances in decimal; read into floats they are
// exact to float rounding, and a difference of two is carried in double.
constexpr float kParsedTolerance = 1e-5f;
// A half-wave dipole's gain over isotropic is 2.15 dBi; nec2c prints two
// decimals and a wire of finite radius moves it by a few hundredths.
constexpr float kDipoleGainDbi = 2.15f;
constexpr float kDipoleGainTolerance = 0.05f;
// The agreement of the induced-EMF model with nec2c's moment method that
// the program promises for mid-band forward gain on the HF examples.
constexpr float kMidBandGainAgreementDb = 0.3f;
// nec2c prints each frequency to five significant digits.
constexpr double kPrintedFrequencyRelTolerance = 5e-5;
constexpr int kMidBandPoint = 10;

std::filesystem::path FixtureDir() { return SourceDir() / "tests" / "nec" / "nec2c_fixture"; }

// A bundled example design file, read as the program reads it.
YagiDesign ReadExample(const std::string& name) {
  const std::string path = (SourceDir() / "examples" / (name + ".yag")).string();
  const DesignRead read = ReadAnyDesign(path);
  EXPECT_TRUE(read.ok()) << read.error;
  return read.design;
}

// The program's forward gain of every sweep point, from the sweep routines.
std::vector<float> QyxGains(const YagiDesign& design) {
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, band.FreqStep);
  auto sweep = std::make_unique<SweepState>();
  BuildAngleTables(sweep->common.tables);
  std::vector<float> gains;
  for (int point = 1; point <= kSweepPoints; ++point) {
    RunSweepPoint(design, freq(point), *sweep);
    gains.push_back(sweep->common.GainDb);
  }
  return gains;
}

TEST(NecOutputTest, SavedRunOfTheThreeElementDeckReadsPointByPoint) {
  // 3el-20m-edges.nec is the equivalent-model deck of examples/3el-20m.yag
  // with the sweep cut to the two band edges and a 3 x 3 far-field grid;
  // the .out file is nec2c's output of it, less the geometry listing that the
  // reader does not use.
  const NecRun run = ParseNecOutput(FileBytes(FixtureDir() / "3el-20m-edges.out"));
  ASSERT_TRUE(run.ok()) << run.message;
  ASSERT_EQ(run.points.size(), 2u);
  struct Want {
    float freq, gain, rear, fb, zre, zim;
  };
  // Read off the output: FREQUENCY, ANTENNA INPUT PARAMETERS (impedance),
  // and the TOTAL gain of the rows theta 90, phi 0 and phi 180.
  const Want want[] = {
      {14.0f, 6.66f, -7.31f, 13.97f, 9.6733f, 16.123f},
      {14.35f, 6.67f, -5.09f, 11.76f, 12.521f, 33.995f},
  };
  for (std::size_t n = 0; n < 2; ++n) {
    const NecPoint& p = run.points[n];
    EXPECT_FLOAT_EQ(p.Freq, want[n].freq) << n;
    EXPECT_FLOAT_EQ(p.GainDb, want[n].gain) << n;
    EXPECT_FLOAT_EQ(p.RearDb, want[n].rear) << n;
    EXPECT_NEAR(p.FbDb, want[n].fb, kParsedTolerance) << n;
    EXPECT_FLOAT_EQ(p.Zin.re, want[n].zre) << n;
    EXPECT_FLOAT_EQ(p.Zin.im, want[n].zim) << n;
  }
}

TEST(NecOutputTest, PatternCutsThroughTheFrontInOrderOfAngle) {
  // The saved run's grid is theta 80, 90, 100 by phi 0, 90, 180. Read off
  // its TOTAL column: the E plane is the theta 90 row at each phi; the H
  // plane takes the upper half, theta 80 and 90, at phi 0 (10 and 0 degrees
  // off the front) and phi 180 (170 and 180 degrees).
  const std::string text = FileBytes(FixtureDir() / "3el-20m-edges.out");
  // The same with the theta 80 rows moved straight up (theta 0), where phi
  // 0, 90 and 180 are one direction, 90 degrees off the front in the H
  // plane: the first of those lines (phi 0) gives it.
  std::string up = text;
  for (std::size_t at = 0; (at = up.find("\n   80.00 ", at)) != std::string::npos;) {
    up.replace(at, 11, "\n    0.00 ");
  }
  struct Case {
    const char* situation;
    const std::string* text;
    std::vector<std::vector<NecLevel>> e, h;  // per frequency
  };
  const Case cases[] = {
      {"saved run",
       &text,
       {{{0, 6.66f}, {90, -999.99f}, {180, -7.31f}}, {{0, 6.67f}, {90, -999.99f}, {180, -5.09f}}},
       {{{0, 6.66f}, {10, 6.60f}, {170, -7.50f}, {180, -7.31f}},
        {{0, 6.67f}, {10, 6.60f}, {170, -5.28f}, {180, -5.09f}}}},
      {"theta 80 moved to 0",
       &up,
       {{{0, 6.66f}, {90, -999.99f}, {180, -7.31f}}, {{0, 6.67f}, {90, -999.99f}, {180, -5.09f}}},
       {{{0, 6.66f}, {90, 6.60f}, {180, -7.31f}}, {{0, 6.67f}, {90, 6.60f}, {180, -5.09f}}}},
  };
  for (const Case& c : cases) {
    const NecRun run = ParseNecOutput(*c.text);
    ASSERT_TRUE(run.ok()) << c.situation << ": " << run.message;
    ASSERT_EQ(run.points.size(), 2u) << c.situation;
    auto same = [&](const std::vector<NecLevel>& cut, const std::vector<NecLevel>& want,
                    const std::string& where) {
      ASSERT_EQ(cut.size(), want.size()) << where;
      for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(cut[k].angle, want[k].angle) << where << " " << k;
        EXPECT_EQ(cut[k].gain_db, want[k].gain_db) << where << " " << k;
      }
    };
    for (std::size_t n = 0; n < 2; ++n) {
      const std::string where = std::string(c.situation) + " frequency " + std::to_string(n + 1);
      same(run.points[n].CutE, c.e[n], where + " E");
      same(run.points[n].CutH, c.h[n], where + " H");
    }
  }
}

TEST(NecOutputTest, OutputCutShortNamesWhatIsMissing) {
  const std::string whole = FileBytes(FixtureDir() / "3el-20m-edges.out");
  const std::size_t second_frequency = whole.find("FREQUENCY :", whole.find("FREQUENCY :") + 1);
  const std::size_t second_pattern =
      whole.find("RADIATION PATTERNS", whole.find("RADIATION PATTERNS") + 1);
  ASSERT_NE(second_frequency, std::string::npos);
  ASSERT_NE(second_pattern, std::string::npos);
  struct Case {
    const char* situation;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty output", "", "nec2c output: no frequency"},
      {"cut after the second frequency line", whole.substr(0, whole.find('\n', second_frequency)),
       "nec2c output: frequency 2 has no input impedance"},
      {"cut at the second pattern", whole.substr(0, second_pattern),
       "nec2c output: frequency 2 has no gain at theta 90, phi 0 and 180"},
  };
  for (const Case& c : cases) {
    const NecRun run = ParseNecOutput(c.text);
    EXPECT_EQ(run.fault, NecFault::kBadOutput) << c.situation;
    EXPECT_EQ(run.message, c.message) << c.situation;
    EXPECT_TRUE(run.points.empty()) << c.situation;
  }
}

TEST(NecOutputTest, FigureThatIsNotFiniteFailsTheRun) {
  std::string text = FileBytes(FixtureDir() / "3el-20m-edges.out");
  const std::size_t z = text.find("9.6733E+00");
  ASSERT_NE(z, std::string::npos);
  for (const char* figure : {"nan", "inf", "-INF"}) {
    std::string bad = text;
    bad.replace(z, std::strlen("9.6733E+00"), figure);
    const NecRun run = ParseNecOutput(bad);
    EXPECT_EQ(run.fault, NecFault::kBadOutput) << figure;
    EXPECT_EQ(run.message, "nec2c output: frequency 1 has a figure that is not a finite number")
        << figure;
  }
  // A level off the forward and backward directions, which only the worst
  // rear ratio and the H-plane cut take: 1e39 dB is beyond a float.
  const std::string rear_line = "   80.00    180.00   -999.99    -7.50    -7.50";
  const std::size_t rear = text.find(rear_line);
  ASSERT_NE(rear, std::string::npos);
  std::string bad = text;
  bad.replace(rear + rear_line.size() - std::strlen("-7.50"), std::strlen("-7.50"), " 1e39");
  const NecRun run = ParseNecOutput(bad);
  EXPECT_EQ(run.fault, NecFault::kBadOutput);
  EXPECT_EQ(run.message, "nec2c output: frequency 1 has a figure that is not a finite number");
}

TEST(NecOutputTest, StreamIsReadAsTheWholeTextIs) {
  const std::string text = FileBytes(FixtureDir() / "3el-20m-edges.out");
  std::istringstream in(text);
  const NecRun streamed = ParseNecOutput(in);
  const NecRun whole = ParseNecOutput(std::string_view(text));
  ASSERT_TRUE(streamed.ok()) << streamed.message;
  ASSERT_EQ(streamed.points.size(), whole.points.size());
  for (std::size_t n = 0; n < whole.points.size(); ++n) {
    EXPECT_EQ(streamed.points[n].GainDb, whole.points[n].GainDb);
    EXPECT_EQ(streamed.points[n].FbDb, whole.points[n].FbDb);
    EXPECT_EQ(streamed.points[n].Zin.re, whole.points[n].Zin.re);
  }
}

TEST(NecRunTest, DefaultTimeoutGrowsWithTheCubeOfTheSegments) {
  // A minute for a small deck; a deck of 1000 segments and 19 frequencies
  // gets 20 s per frequency more.
  EXPECT_DOUBLE_EQ(DefaultNecTimeoutSeconds("GW 1 11 0 -5 0 0 5 0 0.01\nFR 0 1 0 0 14 0\n"),
                   60.0 + 20.0 * 1.1e-2 * 1.1e-2 * 1.1e-2);
  EXPECT_DOUBLE_EQ(DefaultNecTimeoutSeconds("GW 1 600 0 -5 0 0 5 0 0.01\n"
                                            "GW 2 400 1 -5 0 1 5 0 0.01\nFR 0 19 0 0 14 0.1\n"),
                   60.0 + 20.0 * 19);
}

using NecPathTest = InTempDir;

void MakeFile(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST_F(NecPathTest, FirstExecutableFileInAnAbsoluteDirectoryIsTaken) {
  MakeFile(dir_ / "plain" / "nec2c", 0644);
  std::filesystem::create_directories(dir_ / "dir" / "nec2c");
  MakeFile(dir_ / "here" / "nec2c", 0755);  // reached only by a relative entry
  MakeFile(dir_ / "bin" / "nec2c", 0755);
  MakeFile(dir_ / "later" / "nec2c", 0755);
  const std::string d = dir_.string();
  const std::string path =
      "::here:" + d + "/missing:" + d + "/plain:" + d + "/dir:" + d + "/bin:" + d + "/later";
  EXPECT_EQ(FindOnPath("nec2c", path), d + "/bin/nec2c");
  EXPECT_EQ(FindOnPath("nec2c", "here:.:"), std::nullopt);
  EXPECT_EQ(FindOnPath("nec2c", ""), std::nullopt);
}

TEST(NecRunTest, NoNec2cOnThePathSaysHowToInstallIt) {
  const NecRun run = RunNec2c("CE\nEN\n", "/nonexistent-qyx-dir");
  EXPECT_EQ(run.fault, NecFault::kNotInstalled);
  EXPECT_EQ(run.message,
            "nec2c is not installed (no nec2c on PATH); on Debian: apt-get install nec2c");
}

TEST(NecRunTest, DeckErrorIsReportedWithNec2csOwnWords) {
  SKIP_WITHOUT_NEC2C();
  const NecRun run = RunNec2c(
      "CM a source on a tag that does not exist\nCE\nGW 1 11 0 -5 0 0 5 0 0.01\nGE 0\n"
      "EX 0 2 6 0 1 0\nXQ\nEN\n");
  EXPECT_EQ(run.fault, NecFault::kFailed);
  EXPECT_EQ(run.message, "nec2c failed (exit status 255): NO SEGMENT HAS AN ITAG OF 2");
}

// Points TMPDIR at a directory of the test's own for its lifetime.
class PrivateTmpDir {
 public:
  explicit PrivateTmpDir(const std::filesystem::path& dir) : dir_(dir) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    std::filesystem::create_directories(dir_);
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~PrivateTmpDir() {
    if (had_) {
      ::setenv("TMPDIR", old_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::filesystem::path dir_;
  std::string old_;
  bool had_ = false;
};

TEST_F(NecPathTest, RunOfTheFixtureDeckMatchesTheSavedOutputAndLeavesNothingBehind) {
  SKIP_WITHOUT_NEC2C();
  const std::filesystem::path tmp = dir_ / "tmp";
  NecRun run;
  {
    PrivateTmpDir private_tmp(tmp);
    run = RunNec2c(FileBytes(FixtureDir() / "3el-20m-edges.nec"), ProcessPath(), 2);
  }
  ASSERT_TRUE(run.ok()) << run.message;
  const NecRun saved = ParseNecOutput(FileBytes(FixtureDir() / "3el-20m-edges.out"));
  ASSERT_EQ(run.points.size(), saved.points.size());
  for (std::size_t n = 0; n < run.points.size(); ++n) {
    EXPECT_EQ(run.points[n].GainDb, saved.points[n].GainDb) << n;
    EXPECT_EQ(run.points[n].FbDb, saved.points[n].FbDb) << n;
    EXPECT_EQ(run.points[n].Zin.re, saved.points[n].Zin.re) << n;
    EXPECT_EQ(run.points[n].Zin.im, saved.points[n].Zin.im) << n;
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the private directory is removed";
}

struct ExampleDeck {
  const char* example;
  NecModel model;
};

class BundledExampleDeckTest : public ::testing::TestWithParam<ExampleDeck> {};

TEST_P(BundledExampleDeckTest, RunsInNec2cOverTheWholeSweepWithTheBeamForward) {
  SKIP_WITHOUT_NEC2C();
  const YagiDesign design = ReadExample(GetParam().example);
  const NecRun run = RunNec2c(NecDeck(design, GetParam().model));
  ASSERT_TRUE(run.ok()) << run.message;
  ASSERT_EQ(run.points.size(), static_cast<std::size_t>(kSweepPoints));
  const BandValues band = DeriveBandValues(design.FreqLow, design.FreqHigh);
  const SweepFrequencies freq = SweepFrequenciesOf(design.FreqLow, band.FreqStep);
  for (int point = 1; point <= kSweepPoints; ++point) {
    EXPECT_NEAR(run.points[point - 1].Freq, freq(point),
                freq(point) * kPrintedFrequencyRelTolerance)
        << "point " << point;
  }
  // Element numbers increase toward +X, so the beam points there.
  EXPECT_GT(run.points[kMidBandPoint - 1].FbDb, 0.0f);
}

std::string ExampleDeckName(const ::testing::TestParamInfo<ExampleDeck>& info) {
  std::string name = std::string(info.param.example) + "_" + NecModelName(info.param.model);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    AllExamples, BundledExampleDeckTest,
    ::testing::Values(ExampleDeck{"3el-20m", NecModel::kEquivalent},
                      ExampleDeck{"3el-20m", NecModel::kStepped},
                      ExampleDeck{"5el-20m", NecModel::kEquivalent},
                      ExampleDeck{"5el-20m", NecModel::kStepped},
                      ExampleDeck{"6el-10m", NecModel::kEquivalent},
                      ExampleDeck{"6el-10m", NecModel::kStepped},
                      ExampleDeck{"12el-2m", NecModel::kEquivalent},
                      ExampleDeck{"12el-2m", NecModel::kStepped},
                      ExampleDeck{"35el-2m", NecModel::kEquivalent},
                      ExampleDeck{"35el-2m", NecModel::kStepped}),
    ExampleDeckName);

TEST(NecGeometryTest, LoneHalfWaveElementHasTheDipolesGain) {
  SKIP_WITHOUT_NEC2C();
  // Element 3 is a half wave at 14 MHz (one tube of the standard diameter,
  // so EqLen is twice its length exactly); elements 1 and 2 are 2-inch
  // stubs ten wavelengths away, which neither radiate nor couple to speak of.
  constexpr float kFreq = 14.0f;
  const float wavelength = kInchesPerWavelength / kFreq;
  const float spacing = 10.0f * wavelength;
  YagiDesign d;
  d.Label.fill(' ');
  d.Numel = 3;
  d.FreqLow = kFreq;
  d.FreqHigh = kFreq;
  d.TransZo = 50.0f;
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 0.5f;
    d.SegLen(i, 1) = i == 3 ? wavelength / 4.0f : 1.0f;
  }
  d.ElSpace(1) = spacing;
  d.ElSpace(2) = spacing;
  const NecRun run = RunNec2c(NecDeck(d, NecModel::kEquivalent));
  ASSERT_TRUE(run.ok()) << run.message;
  EXPECT_NEAR(run.points[0].GainDb, kDipoleGainDbi, kDipoleGainTolerance);
  // Broadside to a lone element the rear is as strong as the front.
  EXPECT_NEAR(run.points[0].FbDb, 0.0f, kDipoleGainTolerance);
}

class MidBandAgreementTest : public ::testing::TestWithParam<ExampleDeck> {};

TEST_P(MidBandAgreementTest, ForwardGainAgreesWithinAThirdOfADecibel) {
  SKIP_WITHOUT_NEC2C();
  const std::string name = GetParam().example;
  const YagiDesign design = ReadExample(name);
  const DesignAnalysis analysis =
      AnalyseDesign((SourceDir() / "examples" / (name + ".yag")).string(), {});
  ASSERT_TRUE(analysis.ok()) << analysis.error;
  const NecCheck check = CheckAgainstNec(analysis, GetParam().model);
  ASSERT_TRUE(check.ok()) << check.run.message;
  ASSERT_EQ(check.rows.size(), static_cast<std::size_t>(kSweepPoints));
  EXPECT_TRUE(check.same_drive);
  const NecCheckRow& mid = check.rows[kMidBandPoint - 1];
  const float qyx = QyxGains(design)[kMidBandPoint - 1];
  ASSERT_TRUE(mid.QyxGainDb.has_value());
  EXPECT_EQ(*mid.QyxGainDb, qyx) << "the check row carries the program's own gain";
  EXPECT_NEAR(mid.NecGainDb, qyx, kMidBandGainAgreementDb) << NecCheckTable(check.rows);
}

INSTANTIATE_TEST_SUITE_P(HfExamples, MidBandAgreementTest,
                         ::testing::Values(ExampleDeck{"3el-20m", NecModel::kStepped},
                                           ExampleDeck{"3el-20m", NecModel::kEquivalent},
                                           ExampleDeck{"5el-20m", NecModel::kStepped},
                                           ExampleDeck{"5el-20m", NecModel::kEquivalent},
                                           ExampleDeck{"6el-10m", NecModel::kStepped},
                                           ExampleDeck{"6el-10m", NecModel::kEquivalent}),
                         ExampleDeckName);

TEST(NecCheckTableTest, RowsLineUpUnderTheHeading) {
  NecCheckRow full;
  full.PointNo = 1;
  full.Freq = 14.0f;
  full.QyxGainDb = 6.62f;
  full.NecGainDb = 6.66f;
  full.QyxFbDb = 15.0f;
  full.NecFbDb = 13.97f;
  full.QyxZfeed = Complex{10.06f, 11.21f};
  full.NecZin = {9.6733f, 16.123f};

  NecCheckRow no_line;  // no feed impedance; a difference that rounds to 0
  no_line.PointNo = 10;
  no_line.Freq = 14.175f;
  no_line.QyxGainDb = 6.66f;
  no_line.NecGainDb = 6.661f;
  no_line.QyxFbDb = 12.85f;
  no_line.NecFbDb = 12.85f;
  no_line.NecZin = {10.845f, 24.165f};

  NecCheckRow failed;  // the program's point failed: no figure of its own
  failed.PointNo = 19;
  failed.Freq = 14.35f;
  failed.NecGainDb = 6.67f;
  failed.NecFbDb = 11.76f;
  failed.NecZin = {12.521f, -33.991f};

  EXPECT_EQ(NecCheckTable({full, no_line, failed}),
            "Point Freq MHz  QYX dBi  NEC dBi   Diff  QYX F/B  NEC F/B   Diff"
            "    QYX feed Z ohms         NEC Z ohms\n"
            "    1   14.000     6.62     6.66  -0.04    15.00    13.97   1.03"
            "    10.06 +j  11.21     9.67 +j  16.12\n"
            "   10   14.175     6.66     6.66   0.00    12.85    12.85   0.00"
            "                  -    10.85 +j  24.17\n"
            "   19   14.350        -     6.67      -        -    11.76      -"
            "                  -    12.52 -j  33.99\n");
}

}  // namespace
}  // namespace qyx::testing
