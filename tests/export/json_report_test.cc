/*
 * Builds one small design analysis by hand and checks the JSON made from it, through its keys, as
 * raw text and after parsing. Analysis() gives each test a fresh copy, which some alter before
 * conversion. The tests cover single designs and also a whole document joined from head, designs,
 * separator and tail.
 */
#include "export/json_report.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace qyx {
namespace {

// Swr is left unset at every point, and point 5 alone is failed. Most figures, such as 7.25 and
// 0.125, are exact in binary, so the tests can compare them with ==.
DesignAnalysis Analysis() {
  DesignAnalysis a;
  a.path = "beam.yag";
  YagiDesign& d = a.design;
  const char label[] = "test beam";
  // Label has a fixed width: the spaces come first, and strlen keeps the terminating zero out, so
  // padding follows the text directly.
  std::fill(d.Label.begin(), d.Label.end(), ' ');
  std::memcpy(d.Label.data(), label, std::strlen(label));
  d.Numel = 3;
  d.FreqLow = 14.0f;
  d.FreqHigh = 14.35f;
  d.TransZo = 50.0f;
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 1.0f;
    d.SegLen(i, 1) = 100.0f + i;
    a.centre.EqLen(i) = 200.0f + i;
    a.centre.ElPos(i) = 0.125f * (i - 1);
  }
  d.ElSpace(1) = 96.0f;
  d.ElSpace(2) = 60.0f;
  a.centre.StdDia = 1.0f;
  a.band.FreqMid = 14.174f;
  for (int n = 1; n <= kSweepPoints; ++n) {
    PointFigures& p = a.points[n - 1];
    p.PointNo = n;
    p.Freq = 14.175f;
    p.GainDb = 7.25f;
    p.Zfeed = Complex{25.0f, -8.5f};
    p.LevelE.assign(kAngleSteps, -1.5f);
    p.LevelH.assign(kAngleSteps, -0.5f);
  }
  a.points[4].failed = true;
  a.points[4].Zfeed.reset();
  a.points[4].LevelE.clear();
  a.points[4].LevelH.clear();
  return a;
}

TEST(JsonReportTest, DesignAsReadAndCentreModel) {
  const Json j = DesignJson(Analysis(), false);
  EXPECT_EQ(j["file"], "beam.yag");
  EXPECT_EQ(j["design"]["Label"], "test beam");  // without its padding
  EXPECT_EQ(j["design"]["Numel"], 3);
  EXPECT_EQ(j["design"]["elements"][0]["SegLen"], Json::array({101.0}));
  EXPECT_EQ(j["design"]["elements"][1]["ElSpace"], 60.0);
  // The last element has no spacing in the file.
  EXPECT_FALSE(j["design"]["elements"][2].contains("ElSpace"));
  EXPECT_EQ(j["centre_model"]["EqLen"], Json::array({201.0, 202.0, 203.0}));
  EXPECT_EQ(j["centre_model"]["ElPos"], Json::array({0.0, 0.125, 0.25}));
  EXPECT_FALSE(j["points"][0].contains("e_plane_db"));
  // Analysis() sets no feed, so this is the default of YagiDesign.
  EXPECT_EQ(j["design"]["Feed"], Json({{"kind", "phased"}}));
}

TEST(JsonReportTest, SingleFeedNamesItsDrivenElement) {
  DesignAnalysis a = Analysis();
  a.design.Feed = {FeedKind::kSingle, 2};
  const Json j = DesignJson(a, false);
  // The whole object is compared, so a missing or additional key fails too.
  EXPECT_EQ(j["design"]["Feed"], Json({{"kind", "single"}, {"DrivenEl", 2}}));
}

TEST(JsonReportTest, PointsUnderTheCsvNamesWithNullWhereNotDefined) {
  const Json j = DesignJson(Analysis(), true);
  ASSERT_EQ(j["points"].size(), static_cast<std::size_t>(kSweepPoints));
  const Json& p = j["points"][0];
  EXPECT_EQ(p["point"], 1);
  EXPECT_EQ(p["feed_r_ohm"], 25.0);
  EXPECT_EQ(p["feed_x_ohm"], -8.5);
  // A figure can be null on a point that did not fail.
  EXPECT_TRUE(p["swr"].is_null());
  EXPECT_EQ(p["failed"], false);
  EXPECT_EQ(p["e_plane_db"].size(), static_cast<std::size_t>(kAngleSteps));
  // The H levels are -0.5 and the E levels -1.5, so swapped planes would show here.
  EXPECT_EQ(p["h_plane_db"][179], -0.5);
  const Json& failed = j["points"][4];
  EXPECT_EQ(failed["failed"], true);
  EXPECT_TRUE(failed["feed_r_ohm"].is_null());
  EXPECT_TRUE(failed["e_plane_db"].is_null());
}

TEST(JsonReportTest, FloatsAreWrittenAsTheirShortestDecimal) {
  const std::string text = JsonText(DesignJson(Analysis(), false));
  // 14.175f widened to double is about 14.17500019; the comma in the searched text rules out such
  // trailing digits.
  EXPECT_NE(text.find("\"freq_mhz\":14.175,"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("\"FreqHigh\":14.35,"), std::string::npos);
}

TEST(JsonReportTest, PiecesMakeOneDocument) {
  DesignAnalysis gone;
  gone.path = "gone.yag";
  gone.error = "gone.yag: File not found";
  // A design with an error takes its place in the list like any other, and only the joined text is
  // parsed.
  const std::string document = JsonHead("1.0.0", 50.0f, true) +
                               JsonText(DesignJson(Analysis(), true)) + kJsonSeparator +
                               JsonText(DesignJson(gone, true)) + kJsonTail;
  const Json j = Json::parse(document);
  EXPECT_EQ(j["program"], "qyx-batch");
  EXPECT_EQ(j["z0_ohm"], 50.0);
  EXPECT_EQ(j["pattern_angles_deg"].size(), static_cast<std::size_t>(kAngleSteps));
  EXPECT_EQ(j["pattern_angles_deg"][0], 0.5);
  ASSERT_EQ(j["designs"].size(), 2u);
  EXPECT_EQ(j["designs"][1]["error"], "gone.yag: File not found");
}

TEST(JsonReportTest, LabelBytesThatAreNotUtf8AreReplaced) {
  DesignAnalysis a = Analysis();
  a.design.Label[0] = static_cast<char>(0x81);  // a code-page byte
  const Json back = Json::parse(JsonText(DesignJson(a, false)));
  // The literal is split because the hex escape would otherwise take in the "e" of "est".
  EXPECT_EQ(back["design"]["Label"], "\xEF\xBF\xBD" "est beam");  // U+FFFD
}

}  // namespace
}  // namespace qyx
