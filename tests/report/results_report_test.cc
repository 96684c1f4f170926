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

}  // namespace
}  // namespace qyx
