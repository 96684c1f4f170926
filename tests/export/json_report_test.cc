/*
 * Checks the JSON report of analysed designs, from the value built for one design to the text of a
 * whole document. Analysis() supplies a small three-element beam with known figures, and each test
 * takes a fresh copy, so a change made in one cannot reach another. Some tests look at the value
 * DesignJson returns. Others turn it into text with JsonText and search or parse that, because
 * rounding, byte replacement and the joining of pieces show only in the text.
 */
#include "export/json_report.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "design/length_units.h"

namespace qyx {
namespace {

// The figures differ by element (SegLen 101, 102, 103; EqLen 201, 202, 203), so a mixed-up index
// shows. Feed and Swr are left at their defaults, which later tests rely on.
DesignAnalysis Analysis() {
  DesignAnalysis a;
  a.path = "beam.yag";
  YagiDesign& d = a.design;
  const char label[] = "test beam";
  // Blanks fill the whole label first, since memcpy brings only the nine characters and no
  // terminating zero.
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
  // Index 4 is point 5. It keeps its gain but loses its feed impedance and both patterns.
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
  // The model's accessors count from 1 and JSON arrays from 0, so elements[0] is element 1 with
  // its length of 100 + 1.
  EXPECT_EQ(j["design"]["elements"][0]["SegLen"], Json::array({101.0}));
  EXPECT_EQ(j["design"]["elements"][1]["ElSpace"], 60.0);
  // The last element has no spacing in the file.
  EXPECT_FALSE(j["design"]["elements"][2].contains("ElSpace"));
  EXPECT_EQ(j["centre_model"]["EqLen"], Json::array({201.0, 202.0, 203.0}));
  EXPECT_EQ(j["centre_model"]["ElPos"], Json::array({0.0, 0.125, 0.25}));
  // The false passed to DesignJson leaves the patterns out, although the point holds them.
  EXPECT_FALSE(j["points"][0].contains("e_plane_db"));
  // The whole object is compared, so a DrivenEl key beside a phased feed would fail here.
  EXPECT_EQ(j["design"]["Feed"], Json({{"kind", "phased"}}));
}

TEST(JsonReportTest, SingleFeedNamesItsDrivenElement) {
  DesignAnalysis a = Analysis();
  a.design.Feed = {FeedKind::kSingle, 2};
  const Json j = DesignJson(a, false);
  EXPECT_EQ(j["design"]["Feed"], Json({{"kind", "single"}, {"DrivenEl", 2}}));
}

TEST(JsonReportTest, PointsUnderTheCsvNamesWithNullWhereNotDefined) {
  const Json j = DesignJson(Analysis(), true);
  ASSERT_EQ(j["points"].size(), static_cast<std::size_t>(kSweepPoints));
  const Json& p = j["points"][0];
  EXPECT_EQ(p["point"], 1);
  EXPECT_EQ(p["feed_r_ohm"], 25.0);
  EXPECT_EQ(p["feed_x_ohm"], -8.5);
  EXPECT_TRUE(p["swr"].is_null());
  EXPECT_EQ(p["failed"], false);
  EXPECT_EQ(p["e_plane_db"].size(), static_cast<std::size_t>(kAngleSteps));
  EXPECT_EQ(p["h_plane_db"][179], -0.5);
  const Json& failed = j["points"][4];
  EXPECT_EQ(failed["failed"], true);
  EXPECT_TRUE(failed["feed_r_ohm"].is_null());
  EXPECT_TRUE(failed["e_plane_db"].is_null());
}

TEST(JsonReportTest, FloatsAreWrittenAsTheirShortestDecimal) {
  const std::string text = JsonText(DesignJson(Analysis(), false));
  // 14.175f widened to double is about 14.1750002. The comma in the searched text ends the number,
  // so extra digits cannot match.
  EXPECT_NE(text.find("\"freq_mhz\":14.175,"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("\"FreqHigh\":14.35,"), std::string::npos);
}

TEST(JsonReportTest, LengthsInTheDesignsUnitAsTyped) {
  // A beam typed in millimetres: its lengths come back as typed, beside the
  // stored inches of the record's own keys, and the unit is named.
  const struct {
    const char* unit;
    // boom is the sum of the two spacings, as in 137.8 + 51.7 = 189.5; the test stores no such
    // length itself.
    double dia, len[3], space[2], wave, std_dia, eq, boom;
  } cases[] = {
      {"mm", 4, {166.1, 162, 168.5}, {137.8, 51.7}, 689.5, 4.2, 332.2, 189.5},
      {"m", 0.025, {2.6, 2.55, 2.5}, {2.1, 1.9}, 21.2, 0.0254, 5.2, 4},
      {"in", 0.375, {101, 102, 103}, {96, 60}, 833.25, 1, 201, 156},
  };
  for (const auto& c : cases) {
    const LengthUnit& unit = *LengthUnitNamed(c.unit);
    DesignAnalysis a = Analysis();
    a.details.unit = &unit;
    for (int i = 1; i <= 3; ++i) {
      a.design.SegDia(i, 1) = InchesFrom(c.dia, unit);
      a.design.SegLen(i, 1) = InchesFrom(c.len[i - 1], unit);
      a.centre.EqLen(i) = InchesFrom(c.eq, unit);
    }
    a.design.ElSpace(1) = InchesFrom(c.space[0], unit);
    a.design.ElSpace(2) = InchesFrom(c.space[1], unit);
    a.band.WaveLen = InchesFrom(c.wave, unit);
    a.centre.StdDia = InchesFrom(c.std_dia, unit);
    // Parsing the text gives the doubles a consumer would read, and they must equal the typed
    // decimals exactly, with no tolerance.
    const Json j = Json::parse(JsonText(DesignJson(a, false)));
    const Json& l = j["lengths"];
    EXPECT_EQ(l["units"], c.unit);
    EXPECT_EQ(l["elements"][0]["diameter"], Json::array({c.dia})) << c.unit;
    EXPECT_EQ(l["elements"][2]["length"], Json::array({c.len[2]})) << c.unit;
    EXPECT_EQ(l["elements"][0]["spacing"], c.space[0]) << c.unit;
    EXPECT_EQ(l["elements"][1]["spacing"], c.space[1]) << c.unit;
    EXPECT_FALSE(l["elements"][2].contains("spacing"));
    EXPECT_EQ(l["wave_len"], c.wave) << c.unit;
    EXPECT_EQ(l["std_dia"], c.std_dia) << c.unit;
    EXPECT_EQ(l["eq_len"], Json::array({c.eq, c.eq, c.eq})) << c.unit;
    EXPECT_EQ(l["boom_length"], c.boom) << c.unit;
    // The record's keys keep their inches, each the stored float.
    EXPECT_EQ(j["design"]["elements"][2]["SegLen"][0].get<float>(), a.design.SegLen(3, 1));
    // Read as a double, a short decimal generally differs from the widened float; narrowing it to
    // float gives the stored value again.
    EXPECT_EQ(j["band"]["WaveLen"].get<float>(), a.band.WaveLen);
  }
}

TEST(JsonReportTest, PiecesMakeOneDocument) {
  // Only the path and the error are set, as for a design that could not be read.
  DesignAnalysis gone;
  gone.path = "gone.yag";
  gone.error = "gone.yag: File not found";
  // The head and the tail are not valid JSON alone: the head opens what the tail closes, and the
  // separator goes between designs.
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
  // 0x81 is a UTF-8 continuation byte, invalid without a lead byte before it. It overwrites the
  // first t of the label.
  a.design.Label[0] = static_cast<char>(0x81);  // a code-page byte
  const Json back = Json::parse(JsonText(DesignJson(a, false)));
  // The literal is split because a hex escape takes every hex digit that follows, and the e of
  // "est" would join \xBD.
  EXPECT_EQ(back["design"]["Label"], "\xEF\xBF\xBD" "est beam");  // U+FFFD
}

}  // namespace
}  // namespace qyx
