// The [analysis] table of a TOML design: the model it names, read, written
// back and refused when it names none the program has.
#include <gtest/gtest.h>

#include <string>

#include "design/toml_design.h"
#include "model/analysis_model.h"

namespace qyx {
namespace {

constexpr const char* kDipole = R"([band]
low = 14.0
high = 14.35
[feed]
kind = "single"
element = 1
[[element]]
tubes = [ { diameter = 1, length = 198 } ]
)";

TEST(TomlAnalysis, ReadsTheModelAndWritesItBack) {
  struct Case {
    std::string table;
    std::optional<AnalysisModel> model;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"[analysis]\nmodel = \"calibrated\"\n", AnalysisModel::kCalibrated},
      {"[analysis]\nmodel = \"specified\"\n", AnalysisModel::kSpecified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const TomlRead read = ReadTomlDesign(kDipole + c.table, "d.toml");
    ASSERT_TRUE(read.ok()) << read.fault->message;
    EXPECT_EQ(read.details.model, c.model);
    std::string why;
    const std::string text = TomlDesignText(read.design, why, read.details);
    ASSERT_FALSE(text.empty()) << why;
    const TomlRead again = ReadTomlDesign(text, "again.toml");
    ASSERT_TRUE(again.ok());
    // The second read is of the program's own text, so a writer that dropped or changed the model
    // fails here even when the first read was right.
    EXPECT_EQ(again.details.model, c.model);
    // A design that names no model is written without the table, as before.
    EXPECT_EQ(text.find("[analysis]") != std::string::npos, c.model.has_value());
  }
  const TomlRead calibrated =
      ReadTomlDesign(std::string(kDipole) + "[analysis]\nmodel = \"calibrated\"\n", "c.toml");
  std::string why;
  EXPECT_NE(TomlDesignText(calibrated.design, why, calibrated.details)
                .find("[analysis]\nmodel = \"calibrated\"  # calibrated to NEC-2\n"),
            std::string::npos);
}

TEST(TomlAnalysis, RefusesAModelItDoesNotHave) {
  struct Case {
    std::string table;
    int line, column;
    std::string message;
  };
  const Case cases[] = {
      {"[analysis]\nmodel = \"nec\"\n", 10, 9, "model must be \"specified\" or \"calibrated\""},
      {"[analysis]\nmodel = 2\n", 10, 9, "model must be \"specified\" or \"calibrated\""},
      {"[analysis]\n", 9, 1,
       "the analysis has no model: give model = \"specified\" or \"calibrated\""},
      {"[analysis]\nmodel = \"calibrated\"\nsegments = 21\n", 11, 1,
       "unknown key 'segments' in the analysis (expected model)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const TomlRead read = ReadTomlDesign(kDipole + c.table, "d.toml");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.fault->message, c.message);
    EXPECT_EQ(read.fault->line, c.line);
    EXPECT_EQ(read.fault->column, c.column);
  }
  // The key goes before the first header because a bare key after [[element]] would belong to that
  // element and not to the design.
  const TomlRead bare = ReadTomlDesign("analysis = \"calibrated\"\n" + std::string(kDipole), "d.toml");
  ASSERT_FALSE(bare.ok());
  EXPECT_EQ(bare.fault->message, "analysis must be a table");
  EXPECT_EQ(bare.fault->line, 1);
}

}  // namespace
}  // namespace qyx
