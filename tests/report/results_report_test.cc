// The lines of one sweep point, from pattern arrays set up by hand.
#include "report/results_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/unit_harness.h"

namespace qyx {
namespace {

class ResultsReport : public UnitHarness {
 protected:
  // A failed point: the sweep leaves the earlier pattern as it stands.
  IoStatus ReportFailedPoint(const OutputChoice& choice, int PointNo) {
    common_.GainDb = 0;
    common_.FbDb = 0;
    return ReportPoint(freq_, line_count_, choice, PointNo, common_, units());
  }

  CommonArea common_{};
  float freq_ = 14.0f;
  int line_count_ = 1;
};

TEST_F(ResultsReport, FailedPointShowsZerosAndKeepsTheEarlierPattern) {
  // An earlier point left a pattern with the rear 10 dB below the front.
  for (int k = 0; k <= kAngleSteps; ++k) {
    common_.EPlane(k) = 1.0f;
    common_.HPlane(k) = 1.0f;
  }
  common_.EPlane(180) = 0.1f;
  ASSERT_TRUE(ReportFailedPoint({.FullPattern = true}, 2).ok());
  const std::string screen = Screen();
  EXPECT_EQ(screen.substr(0, 60),
            "    Freq.=  14.000    Forward Gain =    .00   F/B =    .00\r\n");
  // The table's last line and its end, a line holding one blank.
  EXPECT_EQ(screen.substr(screen.size() - 22), "\r\n    G(180)=-10.0 \r\n ");
}

TEST_F(ResultsReport, PatternNeverComputedPrintsAsterisksAndGoesOn) {
  // A first point that failed: the pattern arrays are still all zero, so
  // every level is 0/0, which is no number and prints as asterisks.
  ASSERT_TRUE(ReportFailedPoint({.FullPattern = true}, 1).ok());
  const std::string screen = Screen();
  EXPECT_NE(screen.find("\r\n    G(  0)=***** G(  2)=***** G(  4)=***** G(  6)=***** G(  8)=***** "),
            std::string::npos);
  freq_ = 14.5f;
  ASSERT_TRUE(ReportFailedPoint({.FullPattern = true}, 2).ok());
  EXPECT_NE(Screen().find("\r\n    Freq.=  14.500    Forward Gain ="), std::string::npos);
}

TEST_F(ResultsReport, PatternFileBlockOnlyAtTheFirstMiddleAndLastPoints) {
  for (int k = 0; k <= kAngleSteps; ++k) {
    common_.EPlane(k) = 1.0f;
    common_.HPlane(k) = 1.0f;
  }
  ASSERT_TRUE(units().Open(kPatternUnit, "p.txt", OpenStatus::kOpenWrite).ok());
  const OutputChoice choice{.FullPattern = true, .PatternFile = true};
  // Each point at its own frequency, 14 MHz for point 1 up to 32 MHz for
  // point 19, so that each block shows which point wrote it.
  for (int point = 1; point <= kSweepPoints; ++point) {
    freq_ = 13.0f + static_cast<float>(point);
    ASSERT_TRUE(ReportFailedPoint(choice, point).ok());
  }
  ASSERT_TRUE(units().Close(kPatternUnit).ok());
  const std::string file = Contents("p.txt");
  int records = 0;
  for (char c : file) records += c == '\n';
  EXPECT_EQ(records, 3 * 39);
  // The blocks of points 1, 10 and 19, one after the other.
  std::vector<std::string> headings;
  for (std::size_t at = file.find(" Frequency ="); at != std::string::npos;
       at = file.find(" Frequency =", at + 1)) {
    headings.push_back(file.substr(at, 26));
  }
  EXPECT_EQ(headings, (std::vector<std::string>{" Frequency =  14.000 MHz\r\n",
                                                " Frequency =  23.000 MHz\r\n",
                                                " Frequency =  32.000 MHz\r\n"}));
}

// Planes that differ from each other and from angle to angle: the E plane
// falls by 0.5 dB and the H plane by 0.2 dB per step from step 1, so that
// LE(k) = -(k - 1) / 2 and LH(k) = -(k - 1) / 5 (none a tie for F5.1).
class ResultsReportOfSlopes : public ResultsReport {
 protected:
  void SetUp() override {
    ResultsReport::SetUp();
    for (int k = 1; k <= kAngleSteps; ++k) {
      common_.EPlane(k) = static_cast<float>(std::pow(10.0, -(k - 1) / 20.0));
      common_.HPlane(k) = static_cast<float>(std::pow(10.0, -(k - 1) / 50.0));
    }
    common_.EPlane(0) = common_.EPlane(1);
    common_.HPlane(0) = common_.HPlane(1);
    common_.GainDb = 7.254f;
    common_.FbDb = 22.305f;
  }
};

// The screen's table: the E-plane level of every second step under its own
// label, five to a line.
TEST_F(ResultsReportOfSlopes, EveryTableEntryIsTheEPlaneLevelOfItsOwnStep) {
  ASSERT_TRUE(ReportPoint(freq_, line_count_, {.FullPattern = true}, 5, common_, units()).ok());
  const std::string screen = Screen();
  for (const char* line : {
           "    Freq.=  14.000    Forward Gain =   7.25   F/B =  22.31\r\n",
           "\r\n    G(  0)=   .0 G(  2)=  -.5 G(  4)= -1.5 G(  6)= -2.5 G(  8)= -3.5 \r\n",
           "\r\n    G( 10)= -4.5 G( 12)= -5.5 G( 14)= -6.5 G( 16)= -7.5 G( 18)= -8.5 \r\n",
           "\r\n    G( 90)=-44.5 G( 92)=-45.5 G( 94)=-46.5 G( 96)=-47.5 G( 98)=-48.5 \r\n",
           "\r\n    G(170)=-84.5 G(172)=-85.5 G(174)=-86.5 G(176)=-87.5 G(178)=-88.5 \r\n",
       }) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\nin\n" << screen;
  }
  // The last line holds step 180 alone; the table's end follows.
  EXPECT_EQ(screen.substr(screen.size() - 22), "\r\n    G(180)=-89.5 \r\n ");
}

// The pattern file: every fifth step, the E-plane level, then the H-plane
// level.
TEST_F(ResultsReportOfSlopes, EveryFileRowHoldsTheEPlaneThenTheHPlaneLevelOfItsStep) {
  ASSERT_TRUE(units().Open(kPatternUnit, "p.txt", OpenStatus::kOpenWrite).ok());
  ASSERT_TRUE(ReportPoint(freq_, line_count_, {.FullPattern = true, .PatternFile = true}, 1, common_,
                          units())
                  .ok());
  ASSERT_TRUE(units().Close(kPatternUnit).ok());
  const std::string file = Contents("p.txt");
  EXPECT_EQ(file.substr(0, 62), " Frequency =  14.000 MHz\r\n Degrees,  Gain: E Plane,  H Plane\r\n");
  for (const char* row : {
           "\n   0     .0     .0\r\n",
           "\n   5   -2.0    -.8\r\n",
           "\n  10   -4.5   -1.8\r\n",
           "\n  45  -22.0   -8.8\r\n",
           "\n  90  -44.5  -17.8\r\n",
           "\n 180  -89.5  -35.8\r\n",
       }) {
    EXPECT_NE(file.find(row), std::string::npos) << row << "in\n" << file;
  }
}

}  // namespace
}  // namespace qyx
