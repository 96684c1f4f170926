// qyx-opt --model: the search on the calibrated model, its report's label,
// and its figures those qyx-batch gives the written design in that model.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/program_run.h"

namespace qyx::testing {
namespace {

// Begins with a space because it is appended straight onto the last option of a command line.
constexpr const char* kQuick = " --no-nec --starts 1 --evaluations 60 -j 1";

Ran Opt(const std::string& arguments) {
  return RunCommand(std::string(QYX_OPT_BINARY) + " " + arguments);
}

Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

// The report's "min gain" figure of the result in QYX's model.
double ResultMinGain(const std::string& report) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // A position of 0 accepts the label only at the start of a line, not in the middle of other
    // text.
    if (line.rfind("min gain, dBi", 0) != 0) continue;
    // The label "min gain, dBi" is 13 characters long, so the figures start right after it.
    std::istringstream fields(line.substr(13));
    std::string start_qyx, start_nec, result_qyx;
    // The NEC column is read as text and never converted: without a NEC run it holds "-", on which
    // std::stod would throw.
    fields >> start_qyx >> start_nec >> result_qyx;
    return std::stod(result_qyx);
  }
  return -1;
}

// The band's least gain of qyx-batch's CSV.
double CsvMinGain(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  // Above any real gain, so the first row replaces it; a CSV with no rows returns it and fails the
  // comparison.
  double least = 1e9;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    least = std::min(least, std::stod(f[3]));
  }
  return least;
}

using OptModel = InTempDir;

TEST_F(OptModel, SearchesInTheCalibratedModelAndSaysSo) {
  // The quotes keep a source path with spaces one shell word.
  const std::string start = "'" + (SourceDir() / "examples" / "5el-20m.yag").string() + "'";
  const Ran calibrated = Opt(start + " -o cal.toml --model calibrated" + kQuick);
  ASSERT_EQ(calibrated.status, 0) << calibrated.err;
  EXPECT_NE(calibrated.out.find("QYX's model: calibrated to NEC-2"), std::string::npos);
  const Ran check = Batch("cal.toml --csv --model calibrated");
  ASSERT_EQ(check.status, 0) << check.err;
  // The report rounds to two decimals, so 8.234 shows as 8.23: up to 0.005 of difference is
  // rounding alone.
  EXPECT_NEAR(ResultMinGain(calibrated.out), CsvMinGain(check.out), 0.006);

  // Neither program is given --model here, so this also checks that their defaults agree.
  const Ran by_default = Opt(start + " -o default-model.toml" + kQuick);
  ASSERT_EQ(by_default.status, 0) << by_default.err;
  EXPECT_EQ(by_default.out.find("calibrated to NEC-2"), std::string::npos);
  EXPECT_NEAR(ResultMinGain(by_default.out), CsvMinGain(Batch("default-model.toml --csv").out),
              0.006);
}

TEST_F(OptModel, WhatDoesNotYetTakeItIsRefused) {
  const std::string start = "'" + (SourceDir() / "examples" / "5el-20m.yag").string() + "'";
  // The first two pair an accepted model with a second option; the third is refused for its value
  // alone.
  const std::string refused[] = {"--model calibrated --svg p.svg", "--model calibrated --tolerance 1",
                                 "--model nec"};
  for (const std::string& options : refused) {
    SCOPED_TRACE(options);
    const Ran ran = Opt(start + " -o x.toml " + options + kQuick);
    // Status 2 is refusal; a search that ran but missed its goals exits with 1.
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_NE(ran.err.find("model"), std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace qyx::testing
