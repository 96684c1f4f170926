#include "export/csv_report.h"

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qyx {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every point computed; point 2 failed; point 3 without a phasing line;
// point 4 with a gain that a numerical fault left NaN.
DesignAnalysis Analysis() {
  DesignAnalysis a;
  a.path = "beam.yag";
  for (int n = 1; n <= kSweepPoints; ++n) {
    PointFigures& p = a.points[n - 1];
    p.PointNo = n;
    p.Freq = 14.0f;
    p.GainDb = 7.25f;
    p.GainDbd = 5.1f;
    p.FbDb = 22.5f;
    p.FrDb = 18.75f;
    p.BeamwidthE = 60.5f;
    p.BeamwidthH = 120.25f;
    p.Zfeed = Complex{25.0f, -8.5f};
    p.Swr = 2.0625f;
  }
  a.points[1] = PointFigures{};
  a.points[1].PointNo = 2;
  a.points[1].Freq = 14.019444f;
  a.points[1].failed = true;
  a.points[2].Zfeed.reset();
  a.points[2].Swr.reset();
  a.points[3].GainDb = std::numeric_limits<float>::quiet_NaN();
  a.points[3].FbDb = -std::numeric_limits<float>::infinity();
  return a;
}

TEST(CsvReportTest, HeaderNamesEveryColumn) {
  EXPECT_EQ(CsvHeaderRow(),
            "design,point,freq_mhz,gain_dbi,gain_dbd,fb_db,fr_db,beamwidth_e_deg,"
            "beamwidth_h_deg,feed_r_ohm,feed_x_ohm,swr,failed\n");
}

TEST(CsvReportTest, OneRowPerSweepPoint) {
  const std::vector<std::string> rows = Lines(CsvRows(Analysis()));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kSweepPoints));
  EXPECT_EQ(rows[0], "beam.yag,1,14,7.25,5.1,22.5,18.75,60.5,120.25,25,-8.5,2.0625,0");
  // A failed point: gain and F/B 0 as the model marks it, nothing else.
  // A figure that is not defined is an empty cell.
  EXPECT_EQ(rows[1], "beam.yag,2,14.019444,0,,0,,,,,,,1");
  EXPECT_EQ(rows[2], "beam.yag,3,14,7.25,5.1,22.5,18.75,60.5,120.25,,,,0");
  EXPECT_EQ(rows[3], "beam.yag,4,14,,5.1,,18.75,60.5,120.25,25,-8.5,2.0625,0");
  EXPECT_EQ(rows[18].substr(0, 12), "beam.yag,19,");
}

TEST(CsvReportTest, FieldsWithSeparatorsAreQuoted) {
  EXPECT_EQ(CsvField("plain/5el.yag"), "plain/5el.yag");
  EXPECT_EQ(CsvField("a,b.yag"), "\"a,b.yag\"");
  EXPECT_EQ(CsvField("say \"hi\".yag"), "\"say \"\"hi\"\".yag\"");
}

TEST(CsvReportTest, ControlCharactersInAPathAreEscaped) {
  EXPECT_EQ(CsvField("two\nlines"), "two\\x0Alines");
  EXPECT_EQ(CsvField("\x1b]0;owned\x07.yag"), "\\x1B]0;owned\\x07.yag");
  EXPECT_EQ(CsvField("a,\x9b.yag"), "\"a,\\x9B.yag\"");  // a lone byte that is not UTF-8
}

}  // namespace
}  // namespace qyx
