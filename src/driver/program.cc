#include "driver/program.h"

#include "array/angle_tables.h"
#include "array/sweep_point.h"
#include "design/dialogue.h"
#include "model/band_values.h"
#include "model/design_limits.h"
#include "report/design_summary.h"
#include "report/printer_pages.h"
#include "report/results_report.h"

namespace qyx {

namespace {

// The records of the run, owned here for its whole length.
struct Run {
  YagiDesign design{};
  BandValues band{};
  SweepPoint point{};
  SweepState sweep{};
  OutputChoice choice{};
  int LineCount = 1;
};

IoStatus RunSweep(Run& run, Units& units, EntryOutcome& outcome) {
  BuildAngleTables(run.sweep.common.tables);
  run.LineCount = 1;
  QYX_RETURN_IF_ERROR(EnterDesign(units, run.design, run.choice, run.band, outcome));
  if (outcome == EntryOutcome::kRefused) return {};
  // The dialogue accepts nothing else; the numerical core relies on it.
  if (!CheckDesignLimits(run.design).ok()) {
    outcome = EntryOutcome::kRefused;
    return {};
  }
  QYX_RETURN_IF_ERROR(PrintDesignSummary(units, run.design, run.band, BoomFtOf(run.design),
                                         run.choice.ToPrinter, run.LineCount));

  const SweepFrequencies freq = SweepFrequenciesOf(run.design.FreqLow, run.band.FreqStep);
  SweepRun points(run.design, freq, run.sweep);
  for (run.point.PointNo = 1; run.point.PointNo <= kSweepPoints; ++run.point.PointNo) {
    run.point.Freq = freq(run.point.PointNo);
    points.Point(run.point.PointNo);
    QYX_RETURN_IF_ERROR(ReportPoint(run.point.Freq, run.LineCount, run.choice,
                                    run.point.PointNo, run.sweep.common, units));
  }

  if (run.choice.ToPrinter) {
    QYX_RETURN_IF_ERROR(units.Write(kPrinterUnit, kNewPageRecord));
    QYX_RETURN_IF_ERROR(units.Close(kPrinterUnit));
  }
  return units.Close(kPatternUnit);
}

}  // namespace

int RunProgram(const Environment& env) {
  Run run;
  Units units(env);
  EntryOutcome outcome = EntryOutcome::kReady;
  IoStatus status = RunSweep(run, units, outcome);
  // A printer command has printed only once it has ended well.
  if (status.ok()) status = units.EndRun();
  // The console's last line ends with the run, so that whatever follows on
  // the terminal starts on a line of its own.
  if (status.ok()) status = units.Close(kConsoleUnit);
  if (!status.ok()) {
    units.ReportFailure(status);
    return kExitFailure;
  }
  return outcome == EntryOutcome::kRefused ? kExitFailure : kExitOk;
}

}  // namespace qyx
