// The terminal table and its band summary, from constructed figures whose
// rows, extremes and SWR bandwidths are worked out by hand.
#include "export/band_table.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "construction/builder_lengths.h"

namespace qyx {
namespace {

// Interpolated band edges carry the rounding of a few double operations.
constexpr double kEdgeTolerance = 1e-6;

PointFigures WithSwr(float freq, std::optional<float> swr) {
  PointFigures p;
  p.Freq = freq;
  p.Swr = swr;
  return p;
}

TEST(SwrBandwidth, EdgesInterpolatedWhereTheSwrCrossesTheLimit) {
  // 14.0 to 14.4 MHz in steps of 0.1, SWR 3, 2.5, 1.5, 1.8, 2.4.
  const std::vector<PointFigures> points = {WithSwr(14.0f, 3.0f), WithSwr(14.1f, 2.5f),
                                            WithSwr(14.2f, 1.5f), WithSwr(14.3f, 1.8f),
                                            WithSwr(14.4f, 2.4f)};
  // SWR 2: from 14.1 + (2 - 2.5) / (1.5 - 2.5) * 0.1 = 14.15 to
  // 14.3 + (2 - 1.8) / (2.4 - 1.8) * 0.1 = 14.3333; 0.18333 MHz over the
  // centre 14.241667 is 1.2873 %.
  const std::optional<FreqSpan> two = SwrBandwidth(points, 2.0f);
  ASSERT_TRUE(two);
  EXPECT_NEAR(two->lo, 14.15, kEdgeTolerance);
  EXPECT_NEAR(two->hi, 14.333333, kEdgeTolerance);
  EXPECT_NEAR(two->percent(), 1.287302, kEdgeTolerance);
  EXPECT_FALSE(two->at_low_edge || two->at_high_edge);
  EXPECT_EQ(BandwidthText(two), "0.183 MHz, 1.29 % (14.150 to 14.333 MHz)");
  // SWR 1.5 only just at 14.2 MHz: no width.
  const std::optional<FreqSpan> touch = SwrBandwidth(points, 1.5f);
  ASSERT_TRUE(touch);
  EXPECT_NEAR(touch->width(), 0, kEdgeTolerance);
  EXPECT_EQ(SwrBandwidth(points, 1.4f), std::nullopt);
  EXPECT_EQ(BandwidthText(std::nullopt), "none");
}

TEST(SwrBandwidth, WholeBandAndTheWidestOfTwoRangesAcrossAGap) {
  const std::vector<PointFigures> flat = {WithSwr(28.0f, 1.2f), WithSwr(28.5f, 1.3f),
                                          WithSwr(29.0f, 1.2f)};
  const std::optional<FreqSpan> all = SwrBandwidth(flat, 1.5f);
  ASSERT_TRUE(all);
  EXPECT_EQ(BandwidthText(all), "1.000 MHz, 3.51 % (28.000 to 29.000 MHz, the whole band swept)");

  // Given downwards; no SWR at 12 MHz (no feed impedance) and a failed
  // point at 16 MHz both break a range, with no crossing to place.
  std::vector<PointFigures> gaps = {WithSwr(17.0f, 1.9f), WithSwr(16.0f, 1.1f),
                                    WithSwr(15.0f, 1.5f), WithSwr(14.0f, 1.5f),
                                    WithSwr(13.0f, 1.5f), WithSwr(12.0f, std::nullopt),
                                    WithSwr(11.0f, 1.5f), WithSwr(10.0f, 1.5f)};
  gaps[1].failed = true;
  const std::optional<FreqSpan> widest = SwrBandwidth(gaps, 2.0f);
  ASSERT_TRUE(widest);
  EXPECT_DOUBLE_EQ(widest->lo, 13.0);
  EXPECT_DOUBLE_EQ(widest->hi, 15.0);
  EXPECT_FALSE(widest->at_low_edge || widest->at_high_edge);
  // Only 17 MHz and above the gap at 16: that range is one point wide.
  const std::optional<FreqSpan> top = SwrBandwidth(std::span(gaps).first(1), 2.0f);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->at_low_edge && top->at_high_edge);
}

DesignAnalysis Constructed() {
  DesignAnalysis a;
  a.path = "beam\x1b[31m.yag";
  const std::string label = "test beam";
  std::fill(a.design.Label.begin(), a.design.Label.end(), ' ');
  std::copy(label.begin(), label.end(), a.design.Label.begin());
  a.design.Numel = 5;
  a.design.FreqLow = 14.0f;
  a.design.FreqHigh = 14.35f;
  a.BoomFt = 40.0f;
  for (int n = 0; n < kSweepPoints; ++n) {
    PointFigures& p = a.points[n];
    p.PointNo = n + 1;
    p.Freq = 14.0f + 0.35f * n / (kSweepPoints - 1);
    p.GainDb = 9.0f + 0.01f * n;
    p.GainDbd = p.GainDb - kDipoleGainDbi;
    p.FbDb = 20.0f - 0.1f * n;
    p.FrDb = 18.0f;
    p.BeamwidthE = 55.0f;
    p.BeamwidthH = 80.0f;
    p.Zfeed = Complex{50.0f, 0.0f};
    p.Zline = p.Zfeed;
    p.Swr = 1.0f + 0.2f * n;
  }
  PointFigures& first = a.points[0];
  first.GainDb = 9.35f;
  first.GainDbd = 7.2f;
  first.FbDb = 15.04f;
  first.FrDb = 14.79f;
  first.Zfeed = Complex{9.15f, 4.09f};
  first.Zline = first.Zfeed;
  first.Swr = 5.5f;
  first.BeamwidthE = 57.26f;
  first.BeamwidthH = 80.77f;
  a.points[1].BeamwidthH = std::nullopt;
  a.points[9] = PointFigures{};
  a.points[9].PointNo = 10;
  a.points[9].Freq = 14.175f;
  a.points[9].failed = true;
  return a;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(BandTable, TheBoomIsGivenInTheDesignsOwnUnit) {
  // 40 ft = 12192 mm = 1219.2 cm = 12.19 m.
  const struct {
    const char* unit;
    const char* boom;
  } cases[] = {{"mm", "12192 mm boom"}, {"cm", "1219.2 cm boom"}, {"m", "12.19 m boom"},
               {"ft", "40.0 ft boom"}};
  for (const auto& c : cases) {
    DesignAnalysis a = Constructed();
    a.details.unit = LengthUnitNamed(c.unit);
    const std::vector<std::string> lines = Lines(BandTable(a, 50.0f));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1].find(std::string(", ") + c.boom + ";"), std::string::npos) << lines[1];
  }
}

TEST(BandTable, RowsFailedPointAndSummary) {
  const std::vector<std::string> lines = Lines(BandTable(Constructed(), 50.0f));
  ASSERT_GE(lines.size(), 5u + kSweepPoints);
  // The escape in the file name is shown, not sent to the terminal.
  EXPECT_EQ(lines[0], "beam\\x1B[31m.yag: test beam");
  // A fixed-column design is in inches: the 40 ft boom is 480 inches.
  EXPECT_EQ(lines[1], "5 elements, 14.000 to 14.350 MHz, 480.0 in boom; feed at element 3, SWR on 50 ohms");
  EXPECT_EQ(lines[3], "     Freq   Gain   Gain    F/B    F/R   Feed R   Feed X     SWR   BW E   BW H");
  EXPECT_EQ(lines[4], "      MHz    dBi    dBd     dB     dB      ohm      ohm            deg    deg");
  EXPECT_EQ(lines[5], "   14.000   9.35   7.20  15.04  14.79     9.15     4.09    5.50   57.3   80.8");
  EXPECT_EQ(lines[6].substr(lines[6].size() - 7), "      -");  // no H beamwidth
  EXPECT_EQ(lines[14], "   14.175  failed: an element current is zero, no figure");

  auto line_of = [&](const std::string& start) {
    for (const std::string& l : lines) {
      if (l.rfind(start, 0) == 0) return l;
    }
    return std::string("<none>");
  };
  // Gain rises 0.01 dB a point from 9.00: best at point 19 (9.18), worst
  // 9.01 at point 2 (point 1 is 9.35, the best of all).
  EXPECT_EQ(line_of("  gain dBi"), "  gain dBi          9.35 at 14.000 MHz      9.01 at 14.019 MHz");
  // SWR 1.0 + 0.2 (n - 1): best 1.20 at point 2, worst 4.60 at point 19
  // against 5.50 at point 1.
  EXPECT_EQ(line_of("  SWR   "), "  SWR               1.20 at 14.019 MHz      5.50 at 14.000 MHz");
  EXPECT_EQ(line_of("  feed X ohm"), "  feed X ohm        0.00 at 14.019 MHz      4.09 at 14.000 MHz");
  // SWR at or below 2 from point 2 (1.2) to point 6 (2.0): the low edge
  // where the line from 5.5 at 14.000 to 1.2 at 14.019444 crosses 2,
  // 14.019444 - 0.8 / 4.3 * 0.019444 = 14.015827; the high edge point 6
  // itself, 14.097222. 0.081395 MHz over 14.056525 is 0.579 %.
  EXPECT_EQ(line_of("  SWR <= 2 "), "  SWR <= 2          0.081 MHz, 0.58 % (14.016 to 14.097 MHz)");
  // SWR 1.5: from 14.019444 - 0.3 / 4.3 * 0.019444 = 14.018088 to halfway
  // from 1.4 at 14.038889 to 1.6 at 14.058333, 14.048611: 0.030523 MHz,
  // 0.2175 %.
  EXPECT_EQ(line_of("  SWR <= 1.5"), "  SWR <= 1.5        0.031 MHz, 0.22 % (14.018 to 14.049 MHz)");
}

TEST(FittedFigure, AFigureTooWideForItsColumnIsShownInTheExponentForm) {
  const struct {
    double value;
    int decimals;
    std::size_t room;
    const char* shown;
  } cases[] = {
      {42.126, 2, 8, "42.13"},              // fixed, as ever
      {99999.99, 2, 8, "99999.99"},         // just fits
      {117773830.0, 2, 8, "1.18e+08"},      // would be 12 characters
      {-3.3238503880236e31, 2, 8, "-3.3e+31"},
      {8.19425e33, 2, 6, "8e+33"},
      {-8.19425e33, 2, 5, "*****"},         // not even the exponent fits
      {14.175, 3, 8, "14.175"},
      {9.996e8, 2, 8, "1.00e+09"},           // the mantissa rounds up to 10
  };
  for (const auto& c : cases) EXPECT_EQ(FittedFigure(c.value, c.decimals, c.room), c.shown);
}

TEST(BandTable, AFigureTooWideNeverRunsIntoTheNextColumn) {
  // A line impedance of a match no beam has: 117773830 - j3.3e31 ohms and an
  // SWR of 1.2e9 once ran the columns together ("0.0117773830.00").
  DesignAnalysis a = Constructed();
  PointFigures& p = a.points[2];
  p.Zline = Complex{117773830.0f, -3.3238504e31f};
  p.Swr = 1.2e9f;
  p.GainDb = -123456.0f;
  const std::vector<std::string> lines = Lines(BandTable(a, 50.0f));
  ASSERT_GE(lines.size(), 8u);
  // Each figure in its column's width less the blank before it: the gain's
  // 6 characters take "-1e+05", the feed's 8 "1.18e+08" (the float of
  // 117773830 is 117773832) and "-3.3e+31", the SWR's 7 "1.2e+09".
  EXPECT_EQ(lines[7], "   14.039 -1e+05   6.87  19.80  18.00 1.18e+08 -3.3e+31 1.2e+09   55.0   80.0");
  auto line_of = [&](const std::string& start) {
    for (const std::string& l : lines) {
      if (l.rfind(start, 0) == 0) return l;
    }
    return std::string("<none>");
  };
  // The summary's cells keep their 24 columns: " at 14.039 MHz" and a
  // blank leave the figure 9.
  EXPECT_EQ(line_of("  feed R ohm"), "  feed R ohm        9.15 at 14.000 MHz      1.178e+08 at 14.039 MHz");
  EXPECT_EQ(line_of("  feed X ohm"), "  feed X ohm        -3.32e+31 at 14.039 MHz 4.09 at 14.000 MHz");
}

}  // namespace
}  // namespace qyx
