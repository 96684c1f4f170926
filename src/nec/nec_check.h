// QYX beside NEC-2: a design's deck (batch/nec_deck.h) run through nec2c
// and the program's own figures of each sweep point set beside nec2c's. The
// front-to-back ratio is the gain toward +X minus that toward -X.
#ifndef QYX_NEC_NEC_CHECK_H_
#define QYX_NEC_NEC_CHECK_H_

#include <optional>
#include <string>
#include <vector>

#include "analysis/design_analysis.h"
#include "nec/nec_deck.h"
#include "nec/nec_runner.h"
#include "model/model.h"

namespace qyx {

// One sweep point of the program beside nec2c's figures for the same
// frequency. The program's GainDb and FbDb are empty at a failed point (an
// element current exactly zero); its feed impedance also where it is not
// defined (no phasing line, cos PhaseLen = 0).
struct NecCheckRow {
  int PointNo = 0;
  float Freq = 0;  // MHz, the program's sweep frequency
  std::optional<float> QyxGainDb;
  float NecGainDb = 0;
  std::optional<float> QyxFbDb;
  float NecFbDb = 0;
  std::optional<Complex> QyxZfeed;
  Complex NecZin{};
  // Over a ground: the elevation of each program's lobe, degrees; the gains
  // above are then the lobe's peak in the plane of the boom and the F/B is
  // at that elevation (QYX's at its own, nec2c's at nec2c's).
  std::optional<float> QyxTakeoffDeg;
  std::optional<float> NecTakeoffDeg;
};

// nec2c's lobe over a ground, from its elevation cut in the plane of the
// boom (NecPoint::CutH): the peak forward, its elevation refined by the
// parabola through the highest step and its neighbours, and the F/B there
// (the rear of the cut at the same elevation, interpolated between steps).
struct NecLobe {
  float gain_db = 0;
  float elevation_deg = 0;
  float fb_db = 0;
};
std::optional<NecLobe> NecLobeOverGround(const NecPoint& point);

// What the check compares over a ground or for a stack, one line without
// its end; empty for one beam in free space.
std::string NecCheckSurroundingsNote(const DesignAnalysis& analysis);

// The program's figures of each sweep point beside `nec`, which holds
// nec2c's points for the same frequencies.
// QYX's impedance is the line's (through the design's match); so is nec2c's.
std::vector<NecCheckRow> NecCheckRows(const std::array<PointFigures, kSweepPoints>& points,
                                      const std::vector<NecPoint>& nec,
                                      const std::optional<MatchNetwork>& match = std::nullopt);

struct NecCheck {
  NecRun run;
  std::vector<NecCheckRow> rows;  // empty unless run.ok()
  NecModel model = NecModel::kStepped;
  // False when the deck cannot drive the antenna as the program does: a
  // phased design with TransZo 0 or less, where the program still drives
  // element 2 (at -1 / cos PhaseLen of element 3's voltage), but the deck
  // has no phasing line and leaves element 2 a plain element shorted at its
  // centre. The figures then belong to two different antennas.
  bool same_drive = true;

  bool ok() const { return run.ok(); }
};

// Whether the deck of `design` drives it as the program does (see
// NecCheck::same_drive).
bool NecDeckHasSameDrive(const YagiDesign& design);

// The deck of the analysed design in `model` through nec2c (on the
// process's PATH), then CompareWithNec (nec/nec_check_run.cc: the one part
// of the check that starts a process).
NecCheck CheckAgainstNec(const DesignAnalysis& analysis, NecModel model,
                         const NecLimits& limits = {});

// The check of the analysed design against `run`, nec2c's output of its
// deck in `model` however it was run: NecCheckRows, once nec2c's
// frequencies are found to be the sweep's (to the five significant digits
// it prints); otherwise the check fails with kBadOutput.
NecCheck CompareWithNec(const DesignAnalysis& analysis, NecModel model, NecRun run);

// The lines above the table: the design (its path as given, control
// characters escaped) and the deck used; and, when the drive differs, a
// line that says so.
std::string NecCheckHeading(const std::string& path, const YagiDesign& design, NecModel model);

// The note of a check whose drive differs, one line without its end.
std::string NecDifferentDriveNote(const YagiDesign& design);

// The rows as a plain-text table, a heading line and one line per point,
// each ended by LF; differences are QYX minus NEC; "-" stands for a figure
// the program does not have at that point.
std::string NecCheckTable(const std::vector<NecCheckRow>& rows);

// nec2c's feed at the band centre, the middle point of the sweep: the
// impedance at the source of the design's deck in `model`, through the
// match when one is given (a hairpin in the deck, a balun's ratio applied).
struct NecCentreFeed {
  std::string error;  // not empty: nec2c gave no figure, and why
  double mhz = 0;     // the frequency nec2c ran
  Complex z{};        // ohms

  bool ok() const { return error.empty(); }
};
// The band centre as nec2c runs it there, MHz.
double NecCentreMhz(const YagiDesign& design);
NecCentreFeed NecFeedAtCentre(const YagiDesign& design, NecModel model, const MatchNetwork* match,
                              const NecLimits& limits = {});

}  // namespace qyx

#endif  // QYX_NEC_NEC_CHECK_H_
