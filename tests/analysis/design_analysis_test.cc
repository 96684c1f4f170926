#include "analysis/design_analysis.h"
#include "analysis/design_warnings.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "records/format.h"

namespace qyx::testing {
namespace {

// GainDb - 2.15 carried in double and stored in float.
constexpr double kDbdTolerance = 1.0e-6;
// The summary line's F6.2 fields stand in record columns 39-44 and 54-59;
// the report's lines lack the carriage-control column 1.
constexpr std::size_t kGainAt = 39 - 2;
// One of the two subtracted is the missing column 1, the other turns a 1-based column into a
// string index: column 54 becomes index 52.
constexpr std::size_t kFbAt = 54 - 2;

std::string Example(const char* name) { return FileBytes(SourceDir() / "examples" / name); }

// `text` with line `number` (from 1) replaced.
std::string WithLine(const std::string& text, int number, const std::string& line) {
  std::istringstream in(text);
  std::string out;
  int n = 0;
  // getline drops only the "\n", so untouched lines keep any "\r" of their own, while the
  // replacement needs one added. A number beyond the last line changes nothing.
  for (std::string l; std::getline(in, l);) out += (++n == number ? line + "\r" : l) + "\n";
  return out;
}

// `text` must hold at least `count` newlines: a failed find gives npos, and npos + 1 wraps to 0,
// which starts the count again from the top.
std::string FirstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int n = 0; n < count; ++n) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

std::vector<std::string> SweepLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("    Freq.= ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

using DesignAnalysisTest = InTempDir;

TEST_F(DesignAnalysisTest, ExampleHasEveryFigureAtEveryPoint) {
  const DesignAnalysis a = AnalyseDesign((SourceDir() / "examples/5el-20m.yag").string(), {});
  ASSERT_TRUE(a.ok()) << a.error;
  EXPECT_EQ(a.design.Numel, 5);
  EXPECT_EQ(a.points[0].Freq, 14.0f);
  const std::vector<std::string> lines = SweepLines(a.report);
  // Fatal on purpose: the loop below indexes `lines` by PointNo - 1.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSweepPoints));
  for (const PointFigures& p : a.points) {
    SCOPED_TRACE(p.PointNo);
    EXPECT_FALSE(p.failed);
    EXPECT_NEAR(*p.GainDbd, p.GainDb - 2.15, kDbdTolerance);
    EXPECT_TRUE(p.FrDb && p.BeamwidthE && p.BeamwidthH && p.Zfeed && p.Swr);
    // The report line of the point shows the same figures, rounded.
    const std::string& line = lines[p.PointNo - 1];
    EXPECT_EQ(line.substr(kGainAt, 6), FormatReal(p.GainDb, 6, 2));
    EXPECT_EQ(line.substr(kFbAt, 6), FormatReal(p.FbDb, 6, 2));
    // No levels unless asked for.
    EXPECT_TRUE(p.LevelE.empty());
  }
}

// Every figure of `b` the same bits as `a`'s, the levels included.
void ExpectSameFigures(const DesignAnalysis& a, const DesignAnalysis& b) {
  const auto same = [](std::optional<float> x, std::optional<float> y) {
    return x.has_value() == y.has_value() && (!x || std::memcmp(&*x, &*y, sizeof(float)) == 0);
  };
  const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  EXPECT_EQ(a.warnings, b.warnings);
  EXPECT_EQ(bits(a.BoomFt), bits(b.BoomFt));
  EXPECT_EQ(a.model, b.model);
  for (int n = 0; n < kSweepPoints; ++n) {
    SCOPED_TRACE(n + 1);
    const PointFigures& p = a.points[n];
    const PointFigures& q = b.points[n];
    EXPECT_EQ(p.failed, q.failed);
    EXPECT_EQ(bits(p.GainDb), bits(q.GainDb));
    EXPECT_EQ(bits(p.FbDb), bits(q.FbDb));
    EXPECT_TRUE(same(p.GainDbd, q.GainDbd) && same(p.FrDb, q.FrDb) && same(p.Swr, q.Swr));
    EXPECT_TRUE(same(p.BeamwidthE, q.BeamwidthE) && same(p.BeamwidthH, q.BeamwidthH));
    for (const auto& [z, w] : {std::pair{p.Zfeed, q.Zfeed}, std::pair{p.Zline, q.Zline}}) {
      EXPECT_EQ(z.has_value(), w.has_value());
      if (z && w) {
        EXPECT_TRUE(same(z->re, w->re) && same(z->im, w->im));
      }
    }
    ASSERT_EQ(p.LevelE.size(), q.LevelE.size());
    ASSERT_EQ(p.LevelH.size(), q.LevelH.size());
    for (std::size_t k = 0; k < p.LevelE.size(); ++k) {
      EXPECT_EQ(bits(p.LevelE[k]), bits(q.LevelE[k]));
      EXPECT_EQ(bits(p.LevelH[k]), bits(q.LevelH[k]));
    }
  }
}

// The page's engine asks for the figures alone: the same floats, in either
// model, without the console's lines.
TEST_F(DesignAnalysisTest, FiguresWithoutTheReportAreTheSame) {
  for (const char* name : {"5el-20m.yag", "35el-2m.toml", "3el-20m-single.toml"}) {
    for (const AnalysisModel model : {AnalysisModel::kSpecified, AnalysisModel::kCalibrated}) {
      SCOPED_TRACE(std::string(name) + " " + std::string(AnalysisModelName(model)));
      AnalysisOptions options;
      options.keep_levels = true;
      options.model = model;
      const DesignAnalysis with = AnalyseDesign((SourceDir() / "examples" / name).string(), options);
      options.report = false;
      const DesignAnalysis without = AnalyseDesign((SourceDir() / "examples" / name).string(), options);
      ASSERT_TRUE(with.ok() && without.ok()) << with.error << without.error;
      EXPECT_EQ(SweepLines(with.report).size(), static_cast<std::size_t>(kSweepPoints));
      EXPECT_EQ(without.report, "");
      ExpectSameFigures(with, without);
    }
  }
}

TEST_F(DesignAnalysisTest, NoPhasingLineLeavesTheFeedNotDefined) {
  // Only the line impedance becomes zero; the feed figures then have no value, while the gain is
  // still worked out.
  PutFile("noline.yag", WithLine(Example("3el-20m.yag"), 5, " Transmission Zo =   0.0"));
  const DesignAnalysis a = AnalyseDesign("noline.yag", {});
  ASSERT_TRUE(a.ok()) << a.error;
  for (const PointFigures& p : a.points) {
    EXPECT_FALSE(p.Zfeed.has_value());
    EXPECT_FALSE(p.Swr.has_value());
    EXPECT_TRUE(p.GainDbd.has_value());
  }
}

TEST_F(DesignAnalysisTest, NameOfADeviceIsReadAsAFile) {
  // To the units "con.yag" would be the console.
  PutFile("con.yag", Example("3el-20m.yag"));
  const DesignAnalysis a = AnalyseDesign("con.yag", {});
  EXPECT_TRUE(a.ok()) << a.error;
  // Three elements show that the contents written above were really read.
  EXPECT_EQ(a.design.Numel, 3);
}

struct Unreadable {
  const char* situation;
  int line;                 // replaced, or the number of lines kept when `text` is null
  const char* text;
  const char* error_start;  // the message begins so
  const char* error_part;   // and holds this; null: the message is error_start alone
};

const Unreadable kUnreadable[] = {
    {"LetterInAReal", 3, " FreqLow =  14.0x0",
     "beam.yag: Data format error (code 1236), ", "line 3"},
    {"FileEndsInsideAnElement", 9, nullptr, "beam.yag: Operation error (code 1298), ", "line 10"},
    {"TooManyElements", 2, " Numel = 40", "beam.yag: line 2: Numel must be 3 to 35", nullptr},
    {"SegmentWithoutLength", 8, "   0.000", "beam.yag: line 8: SegLen(1,1) must be above 0", nullptr},
};

TEST_F(DesignAnalysisTest, UnreadableDesignNamesItsFileAndLine) {
  for (const Unreadable& c : kUnreadable) {
    SCOPED_TRACE(c.situation);
    const std::string design = Example("3el-20m.yag");
    PutFile("beam.yag", c.text ? WithLine(design, c.line, c.text) : FirstLines(design, c.line));
    const DesignAnalysis a = AnalyseDesign("beam.yag", {});
    ASSERT_FALSE(a.ok());
    if (c.error_part == nullptr) {
      EXPECT_EQ(a.error, c.error_start);
      continue;
    }
    // The text between the two parts is left unchecked.
    EXPECT_EQ(a.error.rfind(c.error_start, 0), 0u) << a.error;
    EXPECT_NE(a.error.find(c.error_part), std::string::npos) << a.error;
  }
}

std::uint32_t Bits(float value) { return __builtin_bit_cast(std::uint32_t, value); }
std::uint32_t Bits(const std::optional<float>& value) { return value ? Bits(*value) : 0xffffffffu; }

// Every figure and level of `lone` has the bits of the same figure of `swept`.
void ExpectSameBits(const PointFigures& lone, const PointFigures& swept) {
  EXPECT_EQ(lone.failed, swept.failed);
  EXPECT_EQ(Bits(lone.Freq), Bits(swept.Freq));
  EXPECT_EQ(Bits(lone.GainDb), Bits(swept.GainDb));
  EXPECT_EQ(Bits(lone.FbDb), Bits(swept.FbDb));
  EXPECT_EQ(Bits(lone.GainDbd), Bits(swept.GainDbd));
  EXPECT_EQ(Bits(lone.FrDb), Bits(swept.FrDb));
  EXPECT_EQ(Bits(lone.BeamwidthE), Bits(swept.BeamwidthE));
  EXPECT_EQ(Bits(lone.BeamwidthH), Bits(swept.BeamwidthH));
  EXPECT_EQ(Bits(lone.Swr), Bits(swept.Swr));
  ASSERT_EQ(lone.Zfeed.has_value(), swept.Zfeed.has_value());
  if (lone.Zfeed) {
    EXPECT_EQ(Bits(lone.Zfeed->re), Bits(swept.Zfeed->re));
    EXPECT_EQ(Bits(lone.Zfeed->im), Bits(swept.Zfeed->im));
  }
  ASSERT_EQ(lone.LevelE.size(), swept.LevelE.size());
  ASSERT_EQ(lone.LevelH.size(), swept.LevelH.size());
  for (std::size_t k = 0; k < lone.LevelE.size(); ++k) {
    EXPECT_EQ(Bits(lone.LevelE[k]), Bits(swept.LevelE[k])) << "E step " << k + 1;
    EXPECT_EQ(Bits(lone.LevelH[k]), Bits(swept.LevelH[k])) << "H step " << k + 1;
  }
}

struct LonePointCase {
  const char* example;
  AnalysisModel model;
};

const LonePointCase kLonePoints[] = {
    {"5el-20m.toml", AnalysisModel::kSpecified},          // the phased pair
    {"20el-70cm-single.toml", AnalysisModel::kSpecified},  // one driven element
    {"35el-2m.toml", AnalysisModel::kSpecified},           // the most elements
    {"12el-2m.toml", AnalysisModel::kCalibrated},
};

// A point asked for alone at a sweep point's frequency is that sweep point,
// bit for bit, whether the sweep solved it alone or beside its neighbours.
TEST_F(DesignAnalysisTest, LonePointAtASweepFrequencyIsThatSweepPoint) {
  for (const LonePointCase& c : kLonePoints) {
    SCOPED_TRACE(c.example);
    AnalysisOptions options;
    options.keep_levels = true;
    options.model = c.model;
    const DesignAnalysis a = AnalyseDesign((SourceDir() / "examples" / c.example).string(), options);
    ASSERT_TRUE(a.ok()) << a.error;
    for (const int n : {1, 2, 7, 10, 19}) {
      SCOPED_TRACE(n);
      const PointFigures& swept = a.points[n - 1];
      ASSERT_FALSE(swept.failed);
      ASSERT_EQ(swept.LevelE.size(), static_cast<std::size_t>(kAngleSteps));
      ExpectSameBits(AnalysePoint(a.design, swept.Freq, options, a.details), swept);
    }
  }
}

// Between two sweep points, the point is the one a sweep whose band starts
// there gives first (qyx-batch --band): the same routines at that frequency.
TEST_F(DesignAnalysisTest, LonePointBetweenSweepPointsIsTheFirstOfABandStartingThere) {
  for (const LonePointCase& c : kLonePoints) {
    SCOPED_TRACE(c.example);
    AnalysisOptions options;
    options.keep_levels = true;
    options.model = c.model;
    const std::string path = (SourceDir() / "examples" / c.example).string();
    const DesignAnalysis own = AnalyseDesign(path, options);
    ASSERT_TRUE(own.ok()) << own.error;
    // a third of the way from sweep point 4 to point 5
    const float between = static_cast<float>(own.points[3].Freq + (own.points[4].Freq - own.points[3].Freq) / 3.0);
    ASSERT_NE(Bits(between), Bits(own.points[3].Freq));
    ASSERT_NE(Bits(between), Bits(own.points[4].Freq));
    options.read.band = Band{between, own.design.FreqHigh};
    const DesignAnalysis shifted = AnalyseDesign(path, options);
    ASSERT_TRUE(shifted.ok()) << shifted.error;
    ASSERT_EQ(Bits(shifted.points[0].Freq), Bits(between));
    const PointFigures lone = AnalysePoint(own.design, between, options, own.details);
    ExpectSameBits(lone, shifted.points[0]);
    // and it is not either neighbour's
    EXPECT_NE(Bits(lone.GainDb), Bits(own.points[3].GainDb));
    EXPECT_NE(Bits(lone.GainDb), Bits(own.points[4].GainDb));
  }
}

TEST_F(DesignAnalysisTest, MissingFile) {
  const DesignAnalysis a = AnalyseDesign("absent.yag", {});
  EXPECT_EQ(a.error.rfind("absent.yag: File not found error (code 1032), ", 0), 0u) << a.error;
}

}  // namespace
TEST(BackwardsBeamWarning, SaysHowOftenAndWhereTheFbIsLowest) {
  EXPECT_EQ(BackwardsBeamWarning({{14.0f, 12.5f}, {14.1f, 0.0f}, {14.2f, 20.0f}}), std::nullopt);
  EXPECT_EQ(BackwardsBeamWarning({}), std::nullopt);
  const std::optional<std::string> w =
      BackwardsBeamWarning({{130.0f, -3.92f}, {131.1f, -0.004f}, {132.2f, 1.5f}, {133.3f, -4.5f}});
  ASSERT_TRUE(w);
  EXPECT_EQ(*w,
            "F/B is below 0 dB at 3 of the 4 points (-4.50 dB at 133.300 MHz at its lowest): the "
            "beam fires backwards or elsewhere there, so the forward gain is not the beam's; check "
            "the design in nec2c (--check-nec)");
}

TEST(DesignWarnings, ElementsTooThickForTheModelAreNamedOnce) {
  // Three uniform elements 1 in across on 146 MHz (a half wave is 40.4 in):
  // 20, 38 and 24 in long, 20, 38 and 24 diameters; the model's equivalent
  // of a uniform element is the element itself.
  YagiDesign d{};
  d.Label.fill(' ');
  d.Numel = 3;
  d.FreqLow = 145;
  d.FreqHigh = 147;
  d.Feed = {FeedKind::kSingle, 2};
  const float halves[] = {10, 19, 12};
  for (int i = 1; i <= 3; ++i) {
    d.MaxSeg(i) = 1;
    d.SegDia(i, 1) = 1;
    d.SegLen(i, 1) = halves[i - 1];
    if (i < 3) d.ElSpace(i) = 12;
  }
  std::vector<std::string> thick;
  for (const std::string& w : DesignWarnings(d)) {
    if (w.find("diameters long") != std::string::npos) thick.push_back(w);
  }
  ASSERT_EQ(thick.size(), 1u);
  EXPECT_EQ(thick[0].substr(0, thick[0].find(" at the band centre")),
            "elements 1 and 3: only 20.0 to 24.0 diameters long");
}

}  // namespace qyx::testing
