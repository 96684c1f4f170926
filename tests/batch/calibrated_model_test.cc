// qyx-batch --model: the calibrated model against nec2c on the bundled
// examples (nec2c run by the test), the label every output of it carries,
// the specified model's outputs untouched, and the model a TOML design names.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/nec2c.h"
#include "../support/program_run.h"

namespace qyx::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLabel = "calibrated to NEC-2";

Ran Batch(const std::string& arguments) {
  return RunCommand(std::string(QYX_BATCH_BINARY) + " " + arguments);
}

std::string Example(const std::string& name) {
  return "'" + (SourceDir() / "examples" / name).string() + "'";
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

// The check's CSV rows, header dropped, split into fields.
std::vector<std::vector<std::string>> CheckRows(const std::string& design,
                                                const std::string& model) {
  const Ran ran = Batch(design + " --check-nec --nec-model equivalent --csv" +
                        (model.empty() ? "" : " --model " + model));
  EXPECT_EQ(ran.status, 0) << ran.err;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : Split(ran.out, '\n')) rows.push_back(Split(row, ','));
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

struct Misfit {
  double gain, r, x;  // |QYX - NEC|: dB, ohms, ohms
};

Misfit MisfitOf(const std::vector<std::string>& row) {
  const auto f = [&](int i) { return std::stod(row[static_cast<std::size_t>(i)]); };
  return {std::fabs(f(5)), std::fabs(f(9) - f(11)), std::fabs(f(10) - f(12))};
}

using CalibratedModel = InTempDir;

// At mid band within 0.3 dB and 6 ohms of nec2c on its own equivalent deck,
// and within 0.4 dB and 6 ohms at every point; the specified model is not,
// on the same examples (up to 1.96 dB and 12.9 ohms at mid band).
TEST_F(CalibratedModel, AgreesWithNec2cOnTheExamples) {
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  bool specified_outside = false;
  for (const char* name : {"12el-2m.toml", "35el-2m.toml", "3el-20m-single.toml",
                           "20el-70cm-single.toml"}) {
    SCOPED_TRACE(name);
    const auto rows = CheckRows(Example(name), "calibrated");
    ASSERT_EQ(rows.size(), 19u);
    for (const auto& row : rows) {
      SCOPED_TRACE(row[1]);
      ASSERT_EQ(row.size(), 16u);
      EXPECT_EQ(row[15], kLabel);
      const Misfit m = MisfitOf(row);
      const bool mid = row[1] == "10";
      EXPECT_LE(m.gain, mid ? 0.3 : 0.4);
      EXPECT_LE(m.r, 6.0);
      EXPECT_LE(m.x, 6.0);
    }
    const Misfit specified = MisfitOf(CheckRows(Example(name), "")[9]);
    specified_outside = specified_outside || specified.gain > 0.3 || specified.r > 6.0 ||
                        specified.x > 6.0;
  }
  EXPECT_TRUE(specified_outside);
}

// Every output of the calibrated model says so; without --model every
// output is the specified model's, byte for byte as with --model specified,
// and says nothing of a model.
TEST_F(CalibratedModel, EveryOutputSaysWhichModel) {
  const std::string design = Example("5el-20m.yag");
  const std::vector<std::string> views = {"", "--table", "--csv", "--json", "--svg -"};
  for (const std::string& view : views) {
    SCOPED_TRACE(view);
    const Ran plain = Batch(design + " " + view);
    const Ran by_default = Batch(design + " " + view + " --model specified");
    const Ran calibrated = Batch(design + " " + view + " --model calibrated");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(calibrated.status, 0) << calibrated.err;
    EXPECT_EQ(plain.out, by_default.out);
    EXPECT_EQ(plain.out.find(kLabel), std::string::npos);
    EXPECT_NE(calibrated.out.find(kLabel), std::string::npos);
    EXPECT_NE(calibrated.out, plain.out);
  }
  const Ran csv = Batch(design + " --csv --model calibrated");
  EXPECT_EQ(Split(csv.out, '\n')[0].substr(Split(csv.out, '\n')[0].rfind(',')), ",qyx_model");
}

// A TOML design that names the calibrated model is swept in it without
// --model, and --model overrides it; the CSV then gains the model column.
TEST_F(CalibratedModel, ATomlDesignNamesItsModel) {
  const std::string text = FileBytes(SourceDir() / "examples" / "5el-20m.toml");
  WriteFileBytes("calibrated.toml", text + "\n[analysis]\nmodel = \"calibrated\"\n");
  const Ran named = Batch("calibrated.toml --csv");
  const Ran asked = Batch(Example("5el-20m.toml") + " --csv --model calibrated");
  const Ran overridden = Batch("calibrated.toml --csv --model specified");
  const Ran plain = Batch(Example("5el-20m.toml") + " --csv");
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(CsvFigures(named.out), CsvFigures(asked.out));
  EXPECT_EQ(CsvFigures(overridden.out), CsvFigures(plain.out));
  EXPECT_NE(CsvFigures(named.out), CsvFigures(plain.out));

  // A conversion keeps the table; the fixed-column file, which cannot, says
  // it leaves it out.
  ASSERT_EQ(Batch("--convert again.toml calibrated.toml").status, 0);
  EXPECT_NE(FileBytes("again.toml").find("[analysis]\nmodel = \"calibrated\""), std::string::npos);
  const Ran fixed = Batch("--convert again.yag calibrated.toml");
  EXPECT_EQ(fixed.status, 0);
  EXPECT_NE(fixed.err.find("no place for the analysis model"), std::string::npos) << fixed.err;
}

// A design read from a pipe is read once, by the analysis: a CSV cannot
// look ahead for its model, so its calibrated rows are named on standard
// error instead.
TEST_F(CalibratedModel, ADesignFromAPipeIsReadOnce) {
  const std::string text = FileBytes(SourceDir() / "examples" / "5el-20m.toml");
  WriteFileBytes("calibrated.toml", text + "\n[analysis]\nmodel = \"calibrated\"\n");
  const Ran piped = RunCommand("mkfifo design.pipe && { cat calibrated.toml > design.pipe & } && " +
                               std::string(QYX_BATCH_BINARY) + " design.pipe --csv");
  ASSERT_EQ(piped.status, 0) << piped.err;
  const Ran named = Batch("calibrated.toml --csv --model calibrated");
  EXPECT_EQ(Split(piped.out, '\n').size(), 20u);
  EXPECT_NE(piped.err.find("calibrated to NEC-2"), std::string::npos) << piped.err;
  // The same figures as the file read by name in the calibrated model.
  const auto figures = [](const std::string& csv, bool drop_model) {
    std::string out;
    for (const std::string& row : Split(csv, '\n')) {
      std::string r = row.substr(row.find(','));
      if (drop_model) r = r.substr(0, r.rfind(','));
      out += r + "\n";
    }
    return out;
  };
  EXPECT_EQ(figures(piped.out, false).substr(figures(piped.out, false).find('\n')),
            figures(named.out, true).substr(figures(named.out, true).find('\n')));
}

// A match sized in the calibrated model (asked for on QYX's model, not
// nec2c's where it is installed) says so, is saved with the model,
// and is the match nec2c finds on the line: SWR under 1.2 through it at the
// band centre, where the specified model's sizing leaves 1.71 (3el-20m-single).
TEST_F(CalibratedModel, AMatchSizedInItSaysSoAndHoldsInNec2c) {
  const std::string design = Example("3el-20m-single.toml");
  const Ran calibrated = Batch(design + " --model calibrated --match hairpin cal.toml --size-in qyx");
  ASSERT_EQ(calibrated.status, 0) << calibrated.err;
  EXPECT_NE(calibrated.out.find("MHz, calibrated to NEC-2, feed at element 2"), std::string::npos)
      << calibrated.out;
  EXPECT_NE(FileBytes("cal.toml").find("[analysis]\nmodel = \"calibrated\""), std::string::npos);
  const Ran by_default = Batch(design + " --match hairpin default-model.toml --size-in qyx");
  ASSERT_EQ(by_default.status, 0) << by_default.err;
  EXPECT_EQ(by_default.out.find(kLabel), std::string::npos);
  EXPECT_EQ(FileBytes("default-model.toml").find("[analysis]"), std::string::npos);
  if (!Nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed (scripts/setup installs it)";
  const auto nec_swr = [](const std::string& report) {
    const std::size_t at = report.find(", SWR ", report.find("In nec2c"));
    return at == std::string::npos ? -1.0 : std::stod(report.substr(at + 6));
  };
  EXPECT_GT(nec_swr(calibrated.out), 0.99);
  EXPECT_LT(nec_swr(calibrated.out), 1.2);
  EXPECT_GT(nec_swr(by_default.out), 1.5);
}

TEST_F(CalibratedModel, AModelItDoesNotHaveOrCannotUseIsBadUsage) {
  const std::string design = Example("5el-20m.yag");
  for (const std::string& args : {design + " --model nec", design + " --model calibrated --cut-sheet"}) {
    SCOPED_TRACE(args);
    const Ran ran = Batch(args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find("--model"), std::string::npos) << ran.err;
    EXPECT_FALSE(fs::exists("m.toml"));
  }
}

}  // namespace
}  // namespace qyx::testing
