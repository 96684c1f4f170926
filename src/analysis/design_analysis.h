// One design analysed for qyx-batch: read from its design file, swept at the
// 19 points by the routines of the interactive program, and reduced to the
// figures the batch outputs print.
//
// The screen of the interactive program is reproduced, not imitated: the
// design summary and every sweep point's line are written by
// PrintDesignSummary and ReportPoint through a Units whose screen is a
// string, and the carriage control is then turned into plain lines. The
// same ReportPoint runs ComputePattern, whose patterns the figures are read
// from.
//
// A failed point (an element current exactly zero: the model leaves GainDb
// and FbDb at 0 and the patterns of the previous point in place) has no
// other figure: every optional below is empty there.
#ifndef QYX_ANALYSIS_DESIGN_ANALYSIS_H_
#define QYX_ANALYSIS_DESIGN_ANALYSIS_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "construction/feed_line.h"
#include "design/design_reader.h"
#include "model/analysis_model.h"
#include "model/band_values.h"
#include "model/model.h"
#include "model/surroundings.h"

namespace qyx {

// A half-wave dipole's gain over isotropic: the reference of dBd.
inline constexpr float kDipoleGainDbi = 2.15f;

struct PointFigures {
  int PointNo = 0;
  float Freq = 0;    // MHz
  float GainDb = 0;  // dBi
  float FbDb = 0;    // dB, E-plane power 0.5 degrees off the front over the rear
  bool failed = false;
  std::optional<float> GainDbd;     // GainDb - kDipoleGainDbi
  std::optional<float> FrDb;        // WorstRearRatioDb
  std::optional<float> BeamwidthE;  // degrees, half power
  std::optional<float> BeamwidthH;
  std::optional<Complex> Zfeed;     // ohms, at element 3 (the driven element)
  // Ohms, what the line sees: through the design's match, or Zfeed without one.
  std::optional<Complex> Zline;
  std::optional<float> Swr;         // of Zline, on the reference impedance
  // Through the feedline to the shack, Zline its load; only with a feedline.
  std::optional<LineFigures> line;
  // Relative levels in dB of angle steps 1..180 ((k - 0.5) degrees), index
  // k - 1; kept only when asked for, and never for a failed point.
  std::vector<float> LevelE;
  std::vector<float> LevelH;
};

// A sweep point of the beam over its ground, or of its stack (array/ground_point.h).
struct GroundPointFigures {
  float peak_gain_dbi = 0;  // the lobe's peak in the plane of the boom; in free space, forward
  float takeoff_deg = 0;    // its elevation; 0 in free space
  // Between the elevations where the lobe is 3 dB down; empty where it does
  // not fall that far on one side.
  std::optional<float> elevation_bw_deg;
  float fb_db = 0;  // at the take-off elevation
  float fr_db = 0;  // the worst of the rear half at that elevation
  std::vector<Complex> feed;  // ohms, each beam's feed impedance (the lowest beam first)
  std::optional<Complex> line;  // what the line of the lowest beam sees, through the match
  std::optional<float> swr;     // of `line` on the reference impedance
  // A stack's peak over one beam's at the same place; empty for one beam.
  std::optional<float> stack_gain_db;
};

struct DesignAnalysis {
  std::string path;   // as given on the command line
  std::string error;  // not empty: the design could not be read or analysed
  // The reader's warnings on the file, then DesignWarnings of the design.
  std::vector<std::string> warnings;
  YagiDesign design{};
  DesignFormat format = DesignFormat::kFixedColumn;  // of the file read
  DesignDetails details;  // the file's unit and boom mounting
  BandValues band{};
  float BoomFt = 0;
  ElectricalModel centre{};  // TaperEquiv at FreqMid, as the summary has it
  std::array<PointFigures, kSweepPoints> points{};
  float Z0 = 50.0f;  // ohms, the reference every point's Swr is on
  // The line to the shack every point's `line` is through: the options',
  // else the design's [feedline]; empty: none.
  std::optional<Feedline> feedline;
  // The model the points were swept in; every output of the calibrated one
  // says so (kCalibratedLabel).
  AnalysisModel model = kDefaultAnalysisModel;
  // Where the beam was analysed: the design's [ground] and [stack], or what
  // the options put in their place. Over a ground or as a stack every point
  // also has its figures there, in `over_ground`, and in a stack GainDb and
  // GainDbd are the stack's forward gain in free space.
  Ground ground;
  Stack stack;
  std::array<std::optional<GroundPointFigures>, kSweepPoints> over_ground{};
  bool InSurroundings() const { return !ground.IsFree() || !stack.IsSingle(); }
  // "75.6 in boom": the boom's length in the design's own unit.
  std::string BoomText() const { return ShownLength(12.0 * BoomFt, *details.unit) + " boom"; }
  // The screen from the summary's label line to the last sweep line, plain
  // lines ended by LF, without the carriage-control column; empty where
  // AnalysisOptions::report was false.
  std::string report;

  bool ok() const { return error.empty(); }
};

// A reference impedance as it is stored, float(ohms): empty when that is not
// finite and above 0 (1e-50 ohms is a double above 0 but a float of 0), so
// that every way in checks the value it will compute with.
std::optional<float> StoredOhms(double ohms);

// What the command line or a caller asks for in place of a design's own
// [ground] and [stack]; each one left empty keeps the design's.
struct SurroundingsRequest {
  std::optional<std::string> ground;  // "free", "perfect" or a named ground
  std::optional<std::string> height;  // a length with its unit, or bare in the design's unit
  std::optional<int> stack_count;
  std::optional<std::string> stack_spacing;  // as height
  std::optional<StackDirection> stack_direction;

  bool empty() const {
    return !ground && !height && !stack_count && !stack_spacing && !stack_direction;
  }
};

struct AnalysisOptions {
  float Z0 = 50.0f;          // ohms, the reference of the SWR
  // The reference is the line of the design's own [match] where it has
  // one (a beam matched to 28.5 ohms is read on 28.5 ohms), Z0 otherwise.
  bool z0_from_match = false;
  // The model the sweep runs; empty: the one the design file names, or the
  // specified model.
  std::optional<AnalysisModel> model;
  // The line to the shack, in place of the design's own [feedline].
  std::optional<Feedline> feedline;
  bool keep_levels = false;  // fill LevelE and LevelH
  // In place of the design's own [ground] and [stack]
  // (analysis/ground_analysis.h: SurroundingsOf).
  SurroundingsRequest surroundings;
  // Write the summary and the sweep's lines into `report`; a caller that
  // wants only the figures (the page's engine, at every edit) saves the
  // time the record engine takes over them.
  bool report = true;
  DesignReadOptions read;    // how a design file is read (the band, a ground)
};

// The reference `analysis` takes for `options`: its match's z0 or options.Z0.
float ReferenceOf(const DesignDetails& details, const AnalysisOptions& options);

// The warning for a feedline whose datasheet does not reach the design's
// band, so that its attenuation there is the fit's extrapolation; empty
// when the band lies within the datasheet's frequencies.
std::optional<std::string> ExtrapolatedLossWarning(const Feedline& line, const YagiDesign& design);

// Every point's Swr taken again on `Z0`, which a.Z0 then names (designs of
// different lines drawn in one plot).
void ReferTo(DesignAnalysis& analysis, float Z0);

// Reads and analyses one design. A file that cannot be read, or whose values
// lie outside the limits, gives `error`: the path, the line and the cause.
DesignAnalysis AnalyseDesign(const std::string& path, const AnalysisOptions& options);

// Analyses a design held in memory, which must lie within the limits of
// CheckDesignLimits; `name` stands in the result's path and its errors.
// `details` carries the design's unit and match, as a file's would.
DesignAnalysis AnalyseDesign(const YagiDesign& design, const std::string& name,
                             const AnalysisOptions& options, const DesignDetails& details = {});

// One point of the design at `Freq` MHz, any frequency and not only one of
// the 19: the same RunSweepPoint and the same figures as a sweep point, so
// that at a sweep point's frequency every figure and level has the sweep's
// bits. The design must lie within the limits of CheckDesignLimits; a point
// whose element current comes out exactly zero is failed, with no levels.
PointFigures AnalysePoint(const YagiDesign& design, float Freq, const AnalysisOptions& options,
                          const DesignDetails& details = {});

}  // namespace qyx

#endif  // QYX_ANALYSIS_DESIGN_ANALYSIS_H_
