// qyx-batch --stack-scan, the real program: the stack's gain against the
// spacing agrees with nec2c's on stacked decks of the same beam, the rule of
// thumb is worked from the beam's own beamwidth in the plane of the stack,
// the best spacings are the best of the table, and what makes no scan is
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../support/nec2c.h"
#include "../support/program_run.h"
#include "design/design_reader.h"
#include "model/band_values.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"

namespace qyx::testing {
namespace {

Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) {
  return "'" + (SourceDir() / "examples" / name).string() + "'";
}

struct ScanRow {
  double spacing_wl;
  double spacing;  // in the design's unit
  int point;
  double gain_db;  // NaN where the point has none
};

std::vector<ScanRow> CsvRows(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "design,count,direction,spacing_wl,spacing,units,point,freq_mhz,stack_gain_db");
  std::vector<ScanRow> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, ',');) f.push_back(s);
    if (f.size() == 8) f.emplace_back();
    EXPECT_EQ(f.size(), 9u) << line;
    if (f.size() != 9) continue;
    rows.push_back({std::stod(f[3]), std::stod(f[4]), std::stoi(f[6]),
                    f[8].empty() ? NAN : std::stod(f[8])});
  }
  return rows;
}

// The number after `key` in the line of the text that starts with `line`.
double NumberAfter(const std::string& text, const std::string& line, const std::string& key) {
  const std::size_t at = text.find(line);
  EXPECT_NE(at, std::string::npos) << text;
  if (at == std::string::npos) return NAN;
  const std::size_t k = text.find(key, at);
  return std::stod(text.substr(k + key.size()));
}

using StackScanBatch = InTempDir;

// Two beams of the 70 cm example, one above the other 0.75 and 2.5
// wavelengths apart in free space (1.5 and 3.1 dB in nec2c): the scan's gain at the band's centre
// within 0.25 dB of nec2c's stack over one beam, from the decks of the
// beam's equivalent elements at that frequency.
TEST_F(StackScanBatch, TheStackGainIsNec2csAtTwoSpacings) {
  SKIP_WITHOUT_NEC2C();
  const Ran ran = Batch(Example("20el-70cm-single.toml") + " --stack-scan --csv");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<ScanRow> rows = CsvRows(ran.out);
  ASSERT_EQ(rows.size(), 51u * kSweepPoints);

  const DesignRead read = ReadAnyDesign((SourceDir() / "examples" / "20el-70cm-single.toml").string());
  ASSERT_TRUE(read.ok()) << read.error;
  YagiDesign d = read.design;
  const float f = DeriveBandValues(d.FreqLow, d.FreqHigh).FreqMid;
  d.FreqLow = d.FreqHigh = f;
  constexpr int kStride = kSweepPoints - 1;
  const NecRun lone = RunNec2c(NecDeck(d, NecModel::kEquivalent, NecPattern::kCuts, kStride),
                               ProcessPath(), NecDeckPoints(kStride));
  ASSERT_TRUE(lone.ok()) << lone.message;
  for (const double spacing_wl : {0.75, 2.5}) {
    SCOPED_TRACE(spacing_wl);
    const ScanRow* centre = nullptr;
    for (const ScanRow& r : rows) {
      if (std::fabs(r.spacing_wl - spacing_wl) < 1e-9 && r.point == 10) centre = &r;
    }
    ASSERT_NE(centre, nullptr);
    // Wavelengths at the band's centre, in millimetres.
    EXPECT_NEAR(centre->spacing, spacing_wl * kInchesPerWavelength / f * 25.4, 0.01);
    Stack stack;
    stack.count = 2;
    stack.spacing = static_cast<float>(centre->spacing / 25.4);  // the example is in millimetres
    const NecRun two = RunNec2c(
        NecDeck(d, NecModel::kEquivalent, NecPattern::kCuts, kStride, nullptr, Ground{}, stack),
        ProcessPath(), NecDeckPoints(kStride));
    ASSERT_TRUE(two.ok()) << two.message;
    EXPECT_NEAR(centre->gain_db, two.points.front().GainDb - lone.points.front().GainDb, 0.25);
  }
}

// Two lone half-wave dipoles, fed alike, by hand: twice the field for twice
// the current, into 2 (R + Rm) ohms, so the stack gains 10 log10(2 R /
// (R + Rm)) over one dipole of R = 73 ohms. One above the other they stand
// side by side, Rm = -12.53 ohms half a wavelength apart and +4.0 ohms a
// wavelength apart (Kraus, Antennas, the mutual impedance of parallel
// half-wave dipoles): 3.83 and 2.78 dB.
TEST_F(StackScanBatch, TwoDipolesGainWhatTheirMutualResistanceGives) {
  PutFile("dipole.toml",
          "label = \"half-wave dipole\"\nunits = \"in\"\n[band]\nlow = 14.1\nhigh = 14.3\n"
          "[feed]\nkind = \"single\"\nelement = 1\n[[element]]\nposition = 0\n"
          "tubes = [ { diameter = 0.5, length = 199.4566 } ]\n");
  const Ran ran = Batch("dipole.toml --stack-scan --csv");
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::map<double, double> at_centre;
  for (const ScanRow& r : CsvRows(ran.out)) {
    if (r.point == 10) at_centre[r.spacing_wl] = r.gain_db;
  }
  auto gain = [](double mutual) { return 10 * std::log10(2 * 73.0 / (73.0 + mutual)); };
  EXPECT_NEAR(at_centre.at(0.5), gain(-12.53), 0.02);
  EXPECT_NEAR(at_centre.at(1.0), gain(4.0), 0.02);
}

// D = lambda / (2 sin(B/2)) from the beam's -3 dB beamwidth at the band's
// centre: the H plane's for beams one above another, the E plane's for
// beams side by side; and the best spacings are at least as good as every
// row of the table.
TEST_F(StackScanBatch, TheRuleOfThumbIsWorkedFromTheBeamwidthOfItsPlane) {
  const Ran json = Batch(Example("5el-20m.yag") + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json centre = nlohmann::json::parse(json.out)["designs"][0]["points"][9];
  for (const char* direction : {"vertical", "horizontal"}) {
    SCOPED_TRACE(direction);
    const bool vertical = std::string(direction) == "vertical";
    const double width = centre[vertical ? "beamwidth_h_deg" : "beamwidth_e_deg"].get<double>();
    const Ran ran =
        Batch(Example("5el-20m.yag") + " --stack-scan --stack-direction " + direction);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const double rule = NumberAfter(ran.out, "DL6WU's rule of thumb:", ":");
    EXPECT_NEAR(rule, 1.0 / (2.0 * std::sin(width / 2.0 * std::numbers::pi / 180.0)), 0.0005);
    EXPECT_NE(ran.out.find(std::string(vertical ? "in the H plane, " : "in the E plane, ")),
              std::string::npos);

    const Ran csv =
        Batch(Example("5el-20m.yag") + " --stack-scan --csv --stack-direction " + direction);
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::map<double, double> at_centre, worst;
    for (const ScanRow& r : CsvRows(csv.out)) {
      if (r.point == 10) at_centre[r.spacing_wl] = r.gain_db;
      worst[r.spacing_wl] = worst.count(r.spacing_wl) ? std::min(worst[r.spacing_wl], r.gain_db)
                                                      : r.gain_db;
    }
    const double best_centre = NumberAfter(ran.out, "Best at the band's centre:", "in: ");
    const double best_band = NumberAfter(ran.out, "Best across the band:", "at the centre, ");
    for (const auto& [spacing, gain] : at_centre) EXPECT_LE(gain, best_centre + 0.005) << spacing;
    for (const auto& [spacing, gain] : worst) EXPECT_LE(gain, best_band + 0.005) << spacing;
  }
}

// Over ground the scan stacks the beam where it stands and says so.
TEST_F(StackScanBatch, OverGroundTheScanSaysWhereTheBeamStands) {
  const Ran ran =
      Batch(Example("5el-20m.yag") + " --stack-scan --ground average --height 20m --stack 3");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("The gain of a vertical stack of 3 over one beam, over average ground"),
            std::string::npos)
      << ran.out;
  const Ran free = Batch(Example("5el-20m.yag") + " --stack-scan --stack 3");
  ASSERT_EQ(free.status, 0) << free.err;
  EXPECT_NE(ran.out, free.out);
}

TEST_F(StackScanBatch, RefusesWhatMakesNoScan) {
  struct Case {
    std::string arguments;
    std::string says;
  };
  const Case cases[] = {
      {"--stack-scan --stack-spacing 2m", "--stack-spacing excludes --stack-scan"},
      {"--stack-scan --stack 1", "--stack: is the number of beams the scan stacks"},
      {"--stack-scan --json", "--json excludes --stack-scan"},
      {"--stack-scan --svg x.svg", "--svg excludes --stack-scan"},
      {"--stack-scan --csv --z0 75", "--z0: has no effect with --stack-scan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Batch(Example("5el-20m.toml") + " " + c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "");
  }
  // A design that cannot be read fails alone; the others are scanned.
  PutFile("broken.yag", "not a design\n");
  const Ran some = Batch("broken.yag " + Example("5el-20m.toml") + " --stack-scan");
  EXPECT_EQ(some.status, 1);
  EXPECT_NE(some.out.find("Best at the band's centre:"), std::string::npos);
}

}  // namespace
}  // namespace qyx::testing
