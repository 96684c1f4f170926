#include "report/results_report.h"

#include "array/far_field.h"
#include "report/printer_pages.h"

namespace qyx {

namespace {

constexpr int kTableStep = 10;   // angle indices per table line
constexpr int kEntryStep = 2;    // between the five entries of a line
constexpr int kFileRowStep = 5;  // between the rows of a pattern-file block

// The sweep points whose patterns go to the pattern file: first, middle, last.
bool IsPatternFilePoint(int PointNo) {
  return PointNo == 1 || PointNo == (kSweepPoints + 1) / 2 || PointNo == kSweepPoints;
}

float LevelE(const CommonArea& c, int k) { return RelativeLevel(c.EPlane(1), c.EPlane(k)); }
float LevelH(const CommonArea& c, int k) { return RelativeLevel(c.HPlane(1), c.HPlane(k)); }

}  // namespace

IoStatus ReportPoint(float Freq, int& LineCount, const OutputChoice& choice, int PointNo,
                     const CommonArea& common, Units& units) {
  const int channel = choice.ToPrinter ? kPrinterUnit : kConsoleUnit;
  auto counted = [&]() -> IoStatus {
    if (choice.ToPrinter) return CountLine(LineCount, units);
    return {};
  };

  QYX_RETURN_IF_ERROR(
      units.Write(channel, "(5X,'Freq.= ',F7.3,4X,'Forward Gain = ',F6.2,3X,'F/B = ',   F6.2)",
                  {Freq, common.GainDb, common.FbDb}));
  QYX_RETURN_IF_ERROR(counted());
  if (!choice.FullPattern) return {};

  if (!choice.PatternFile) {
    // Reconnecting the printer ends the pending summary line, which leaves
    // one empty, uncounted line above the table.
    if (choice.ToPrinter) QYX_RETURN_IF_ERROR(units.Open(kPrinterUnit, "LPT1:", OpenStatus::kOpenExisting));
    for (int j = 0; j < kAngleSteps; j += kTableStep) {
      const float l0 = LevelE(common, j);
      const float l2 = LevelE(common, j + kEntryStep);
      const float l4 = LevelE(common, j + 2 * kEntryStep);
      const float l6 = LevelE(common, j + 3 * kEntryStep);
      const float l8 = LevelE(common, j + 4 * kEntryStep);
      QYX_RETURN_IF_ERROR(units.Write(
          channel,
          "(5X,'G(',I3,')=',F5.1,1X,'G(',I3,')=',F5.1,1X,             "
          "'G(',I3,')=',F5.1,1X,'G(',I3,')=',F5.1,1X,                        "
          "'G(',I3,')=',F5.1,1X)",
          {j, l0, j + 2, l2, j + 4, l4, j + 6, l6, j + 8, l8}));
      QYX_RETURN_IF_ERROR(counted());
    }
    // The last line starts at index 180, the rear; the pattern ends there,
    // so the line holds that one entry.
    QYX_RETURN_IF_ERROR(
        units.Write(channel, "(5X,'G(',I3,')=',F5.1,1X)", {kAngleSteps, LevelE(common, kAngleSteps)}));
    QYX_RETURN_IF_ERROR(counted());
    QYX_RETURN_IF_ERROR(units.Write(channel, "(1X,' ')"));
    return counted();
  }

  if (!IsPatternFilePoint(PointNo)) return {};
  QYX_RETURN_IF_ERROR(units.Write(kPatternUnit, "(1X,'Frequency = ',F7.3,' MHz')", {Freq}));
  QYX_RETURN_IF_ERROR(units.Write(kPatternUnit, "(1X,'Degrees,  Gain: E Plane,  H Plane')"));
  for (int j = 0; j <= kAngleSteps; j += kFileRowStep) {
    const float e = LevelE(common, j);
    const float h = LevelH(common, j);
    QYX_RETURN_IF_ERROR(units.Write(kPatternUnit, "(1X,I3,'  ',F5.1,'  ',F5.1)", {j, e, h}));
  }
  return {};
}

}  // namespace qyx

