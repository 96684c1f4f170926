// qyx-opt over ground, the real program: its figures are those qyx-batch
// gives the same design at the same place (the gain the lobe's peak at the
// take-off angle), the start design's own [ground] is where it is judged
// unless an option says otherwise, its NEC check and polish run over the
// same ground, and what it cannot yet do over ground is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

Ran Opt(const std::string& arguments) {
  return RunCommand(std::string(QYX_OPT_BINARY) + " " + arguments);
}

Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) {
  return "'" + (SourceDir() / "examples" / name).string() + "'";
}

// The report's row `name`: its start and result figures in QYX's model.
std::pair<double, double> Row(const std::string& report, const std::string& name) {
  const std::size_t at = report.find("\n" + name);
  EXPECT_NE(at, std::string::npos) << report;
  std::istringstream line(report.substr(at + 1 + name.size()));
  std::string start, nec, result;
  line >> start >> nec >> result;
  return {std::stod(start), std::stod(result)};
}

// The same row's figures in NEC, start and result.
std::pair<double, double> NecRow(const std::string& report, const std::string& name) {
  const std::size_t at = report.find("\n" + name);
  EXPECT_NE(at, std::string::npos) << report;
  std::istringstream line(report.substr(at + 1 + name.size()));
  std::string start, nec, result, result_nec;
  line >> start >> nec >> result >> result_nec;
  return {std::stod(nec), std::stod(result_nec)};
}

// The band's least peak gain over the ground in nec2c, as qyx-batch
// --check-nec runs it on the same stepped deck over the same ground.
double NecMinGainOver(const std::string& design, const std::string& place) {
  const Ran ran = Batch(design + " --check-nec --csv " + place);
  EXPECT_EQ(ran.status, 0) << ran.err;
  std::istringstream rows(ran.out);
  std::string row;
  std::getline(rows, row);  // the header
  double least = 1e9;
  while (std::getline(rows, row)) {
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
    if (fields.size() > 4) least = std::min(least, std::stod(fields[4]));
  }
  return least;
}

// The band's least and worst figures over the ground, from qyx-batch.
struct BatchBand {
  double min_gain = 1e9, worst_fb = 1e9;
};

BatchBand BatchOver(const std::string& design, const std::string& place) {
  const Ran ran = Batch(design + " --json " + place);
  EXPECT_EQ(ran.status, 0) << ran.err;
  BatchBand band;
  const nlohmann::json doc = nlohmann::json::parse(ran.out);
  for (const auto& p : doc["designs"][0]["points"]) {
    band.min_gain = std::min(band.min_gain, p["peak_gain_dbi"].get<double>());
    band.worst_fb = std::min(band.worst_fb, p["ground_fb_db"].get<double>());
  }
  return band;
}

using OptGround = InTempDir;

TEST_F(OptGround, ItsFiguresAreQyxBatchsOverTheSameGround) {
  const std::string place = "--ground average --height 20m";
  const Ran ran = Opt(Example("5el-20m.yag") + " -o best.toml --starts 2 --evaluations 60 " + place);
  ASSERT_EQ(ran.status, 0) << ran.err << ran.out;
  EXPECT_NE(ran.out.find("Judged over average ground (permittivity 13, conductivity 0.005 S/m) at "
                         "787.4 in: the gain is the lobe's peak at the take-off angle"),
            std::string::npos)
      << ran.out;
  // Checked and polished in nec2c over the same ground: its figures are
  // those qyx-batch --check-nec gives the start and the result there.
  EXPECT_EQ(ran.out.find("NEC check skipped"), std::string::npos) << ran.out;
  const auto [start_nec, result_nec] = NecRow(ran.out, "min gain, dBi");
  EXPECT_NEAR(start_nec, NecMinGainOver(Example("5el-20m.yag"), place), 0.006);
  EXPECT_NEAR(result_nec, NecMinGainOver("best.toml", place), 0.006);
  const auto [start_gain, result_gain] = Row(ran.out, "min gain, dBi");
  const auto [start_fb, result_fb] = Row(ran.out, "worst F/B, dB");
  const BatchBand start = BatchOver(Example("5el-20m.yag"), place);
  const BatchBand result = BatchOver("best.toml", place);
  EXPECT_NEAR(start_gain, start.min_gain, 0.005);
  EXPECT_NEAR(start_fb, start.worst_fb, 0.005);
  EXPECT_NEAR(result_gain, result.min_gain, 0.005);
  EXPECT_NEAR(result_fb, result.worst_fb, 0.005);
  // Over ground the lobe gains the ground's reflection: some 5 dB over the
  // free-space gain the same options give without it.
  const Ran free = Opt(Example("5el-20m.yag") + " -o free.toml --starts 2 --evaluations 60 --no-nec");
  ASSERT_EQ(free.status, 0) << free.err;
  EXPECT_GT(start_gain - Row(free.out, "min gain, dBi").first, 4.0);
}

TEST_F(OptGround, TheStartsOwnGroundIsWhereItIsJudged) {
  const std::string source = FileBytes(SourceDir() / "examples" / "3el-20m-single.toml");
  PutFile("grounded.toml", source + "\n[ground]\nkind = \"perfect\"\nheight = 600\n");
  const Ran ran = Opt("grounded.toml -o best.toml --starts 1 --evaluations 30");
  ASSERT_EQ(ran.status, 0) << ran.err << ran.out;
  EXPECT_NE(ran.out.find("Judged over perfect ground at 600.0 in"), std::string::npos) << ran.out;
  EXPECT_NEAR(Row(ran.out, "min gain, dBi").first, BatchOver("grounded.toml", "").min_gain, 0.005);
  // The result keeps the start's [ground].
  EXPECT_NE(FileBytes("best.toml").find("[ground]"), std::string::npos);
  // --ground free judges it in free space, as before.
  const Ran free = Opt("grounded.toml -o free.toml --starts 1 --evaluations 30 --no-nec --ground free");
  ASSERT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(free.out.find("Judged over"), std::string::npos);
}

TEST_F(OptGround, WhatItCannotYetDoOverGroundIsRefused) {
  struct Case {
    std::string arguments;
    std::string says;
  };
  const Case cases[] = {
      {"--height 12m", "a height needs a ground"},
      {"--ground perfect", "needs its height"},
      {"--ground clay --height 12m", "'clay' is not a ground"},
      {"--ground perfect --height 12m --model calibrated", "use --model specified"},
      {"--ground perfect --height 12m --tolerance 1mm", "--tolerance is not yet taken over ground"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Ran ran = Opt(Example("5el-20m.yag") + " -o best.toml " + c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace qyx::testing
