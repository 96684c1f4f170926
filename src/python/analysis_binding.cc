// qyx.analyse and qyx.analyse_many: the 19-point sweep of qyx-batch
// (AnalyseDesign) with its figures as numpy arrays. The values are the
// floats qyx-batch writes; a figure it writes as not defined (null in its
// JSON) is NaN here, and so is every level of a failed point.
//
// The E- and H-plane levels are 19 x 181: column k is the program's angle
// index k, (k - 0.5) degrees from the forward direction for k = 1..180,
// and column 0 the copy of column 1 that the pattern arrays and the
// pattern file hold for the forward direction.
//
// The lengths (wave_len, eq_len, std_dia, boom_length) are in the design's
// own unit, as qyx-batch's JSON gives them under "lengths"; they and the
// other single values are Python floats holding the shortest decimal that
// reads back as the stored float, so that a length typed as 168.5 mm is
// 168.5, not the float's 168.49999837875365.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/design_analysis.h"
#include "analysis/ground_analysis.h"
#include "array/ground_point.h"
#include "design/length_units.h"
#include "model/analysis_model.h"
#include "python/bindings.h"
#include "python/surroundings.h"

namespace py = pybind11;

namespace qyx {
namespace {

// Stands in the float arrays for a figure that is missing, so an array keeps one entry per sweep
// point and index p means the same point in each of them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// One column more than there are angle steps, for the doubled forward column: 180 steps give 181
// columns. It sizes both the level arrays and angles_deg, whose columns must keep matching.
constexpr int kLevelColumns = kAngleSteps + 1;

// What Python receives as qyx.Result. ResultOf fills it and AddOverGround adds the figures over
// ground. The py::object members own Python references, so a PyResult may be made, copied or
// destroyed only with the GIL held. Those without an initialiser start as null handles, not None,
// and ResultOf has to set each one.
struct PyResult {
  // The design as it was analysed, after the place keywords were applied. The pattern methods
  // solve it again at other frequencies, so it must agree with `ground` and `stack` below.
  PyDesign design;
  py::object freq_mhz, gain_dbi, gain_dbd, fb_db, fr_db, beamwidth_e_deg, beamwidth_h_deg;
  py::object feed_z, line_z, swr, failed, e_plane_db, h_plane_db, angles_deg;
  // With a line to the shack, else None.
  py::object feedline, line_loss_db, line_added_loss_db, line_total_loss_db, shack_z, shack_swr;
  py::object eq_len, el_pos;
  std::string units;
  double std_dia = 0, freq_step = 0, freq_mid = 0, wave_len = 0, boom_ft = 0, boom_length = 0;
  std::string report;
  std::vector<std::string> warnings;
  std::string model;  // "specified", or "calibrated to NEC-2"
  // Where it was analysed, and its figures there: None in free space with
  // one beam, stack_gain_db None for one beam.
  Ground ground;
  // Kept with `ground` for elevation_pattern and azimuth_pattern, which hand both to the solver
  // again.
  Stack stack;
  std::string where;
  // These start as None because AddOverGround returns before setting them when the beam is a
  // single one in free space.
  py::object peak_gain_dbi = py::none(), takeoff_deg = py::none(), elevation_bw_deg = py::none();
  py::object ground_fb_db = py::none(), ground_fr_db = py::none(), ground_feed_z = py::none();
  py::object ground_swr = py::none(), stack_gain_db = py::none();
};

}  // namespace
}  // namespace qyx

QYX_INITIALISED_ONLY(qyx::PyResult);

namespace qyx {
namespace {

// Hands an array over as read-only. Python gets the same array object at each access of the
// attribute, so a writable one would let a caller change the stored result. Fill the array first:
// numpy refuses mutable access once the flag is cleared.
template <typename T>
py::object Frozen(py::array_t<T> array) {
  array.attr("flags").attr("writeable") = false;
  return array;
}

// One float per point, NaN where `figure` has none.
template <typename Figure>
py::object PerPoint(const DesignAnalysis& a, Figure figure) {
  // `figure` takes a PointFigures and returns std::optional<float>. Fields that are plain floats
  // are wrapped by the callers, so one loop serves both kinds.
  py::array_t<float> values(kSweepPoints);
  auto v = values.mutable_unchecked<1>();
  for (int p = 0; p < kSweepPoints; ++p) {
    const std::optional<float> f = figure(a.points[p]);
    // The test asks whether a value is held, not whether it is nonzero, so a figure of 0 dB stays
    // 0 and only an absent one turns into NaN.
    v(p) = f ? *f : kNaN;
  }
  return Frozen(std::move(values));
}

// `plane` is a pointer to member that picks the E-plane or the H-plane vector. That vector must be
// empty or hold at least kAngleSteps levels, since the loop reads up to index kAngleSteps - 1.
py::object Levels(const DesignAnalysis& a, std::vector<float> PointFigures::*plane) {
  py::array_t<float> levels({kSweepPoints, kLevelColumns});
  auto v = levels.mutable_unchecked<2>();
  for (int p = 0; p < kSweepPoints; ++p) {
    const std::vector<float>& level = a.points[p].*plane;
    for (int k = 0; k < kLevelColumns; ++k) {
      // Column k reads entry k - 1, and column 0 is clamped to the same entry as column 1: k = 0
      // and k = 1 both read level[0], k = 180 reads level[179]. A point without levels gives a
      // whole row of NaN.
      v(p, k) = level.empty() ? kNaN : level[std::max(k, 1) - 1];
    }
  }
  return Frozen(std::move(levels));
}

// One complex per point, NaN where `figure` has none.
template <typename Figure>
py::object ComplexPerPoint(const DesignAnalysis& a, Figure figure) {
  py::array_t<std::complex<float>> values(kSweepPoints);
  auto v = values.mutable_unchecked<1>();
  for (int p = 0; p < kSweepPoints; ++p) {
    const std::optional<Complex> z = figure(a.points[p]);
    // Both parts are set to NaN, so neither .real nor .imag of a missing impedance can pass for a
    // number.
    v(p) = z ? std::complex<float>(z->re, z->im) : std::complex<float>(kNaN, kNaN);
  }
  return Frozen(std::move(values));
}

// ElementVec is indexed from 1 and numpy from 0, so element 1 lands at index 0 and element Numel
// at Numel - 1. Entries of the vector past Numel are not copied.
py::object PerElement(const YagiDesign& d, const ElementVec& values) {
  py::array_t<float> array(d.Numel);
  auto v = array.mutable_unchecked<1>();
  for (int i = 1; i <= d.Numel; ++i) v(i - 1) = values(i);
  return Frozen(std::move(array));
}

// Each element's length in `unit`, as a builder reads it.
py::object LengthsPerElement(const YagiDesign& d, const ElementVec& inches, const LengthUnit& unit) {
  // Double rather than float32: LengthValue returns the shortest decimal as a double, and a value
  // such as 168.3 would be rounded away from it again in a float32 array.
  py::array_t<double> array(d.Numel);
  auto v = array.mutable_unchecked<1>();
  for (int i = 1; i <= d.Numel; ++i) v(i - 1) = LengthValue(inches(i), unit);
  return Frozen(std::move(array));
}

// One float per point of the figures over the ground, NaN where a point has
// none (it failed) or `figure` gives none.
template <typename Figure>
py::object PerGroundPoint(const DesignAnalysis& a, Figure figure) {
  // Reads over_ground at every sweep point, so it may be called only when the analysis has those
  // entries; AddOverGround calls it after its InSurroundings() check.
  py::array_t<float> values(kSweepPoints);
  auto v = values.mutable_unchecked<1>();
  for (int p = 0; p < kSweepPoints; ++p) {
    const std::optional<GroundPointFigures>& g = a.over_ground[p];
    // `figure` is called only where the point has ground figures. NaN therefore has two sources:
    // no figures at the point at all, or a figure that is itself undefined, such as a beamwidth.
    const std::optional<float> f = g ? figure(*g) : std::nullopt;
    v(p) = f ? *f : kNaN;
  }
  return Frozen(std::move(values));
}

// Runs last in ResultOf. The ground, the stack and their description are set for every result,
// because the `ground`, `stack` and `where` attributes are read in free space too; only the arrays
// depend on the surroundings.
void AddOverGround(const DesignAnalysis& a, PyResult& r) {
  r.ground = a.ground;
  r.stack = a.stack;
  r.where = SurroundingsText(a.ground, a.stack, *a.details.unit);
  if (!a.InSurroundings()) return;
  using G = GroundPointFigures;
  r.peak_gain_dbi = PerGroundPoint(a, [](const G& g) { return std::optional<float>(g.peak_gain_dbi); });
  r.takeoff_deg = PerGroundPoint(a, [](const G& g) { return std::optional<float>(g.takeoff_deg); });
  r.elevation_bw_deg = PerGroundPoint(a, [](const G& g) { return g.elevation_bw_deg; });
  r.ground_fb_db = PerGroundPoint(a, [](const G& g) { return std::optional<float>(g.fb_db); });
  r.ground_fr_db = PerGroundPoint(a, [](const G& g) { return std::optional<float>(g.fr_db); });
  r.ground_swr = PerGroundPoint(a, [](const G& g) { return g.swr; });
  // One beam has nothing to be compared with, so the attribute keeps its None instead of becoming
  // an array of NaN.
  if (!a.stack.IsSingle()) r.stack_gain_db = PerGroundPoint(a, [](const G& g) { return g.stack_gain_db; });
  // At least one column, even if the count is 0. Two beams give a 19 x 2 array.
  const int beams = std::max(a.stack.count, 1);
  py::array_t<std::complex<float>> feed({kSweepPoints, beams});
  auto z = feed.mutable_unchecked<2>();
  for (int p = 0; p < kSweepPoints; ++p) {
    const std::optional<GroundPointFigures>& g = a.over_ground[p];
    for (int b = 0; b < beams; ++b) {
      // The column count comes from the stack, while the point's feed list has its own length. The
      // index is checked against that list, so a point with one entry in a stack of two gives that
      // value and then NaN, and a point without figures gives a row of NaN.
      z(p, b) = g && b < static_cast<int>(g->feed.size())
                    ? std::complex<float>(g->feed[b].re, g->feed[b].im)
                    : std::complex<float>(kNaN, kNaN);
    }
  }
  r.ground_feed_z = Frozen(std::move(feed));
}

// Needs the GIL.
PyResult ResultOf(const DesignAnalysis& a, const PyDesign& design) {
  // Thrown before any array is built and carrying the design's file. AnalyseMany does not catch
  // it, so there the first design in order whose analysis is not ok ends the batch.
  if (!a.ok()) throw Failure(a.error, "", design.file);
  PyResult r;
  r.design = design;
  r.freq_mhz = PerPoint(a, [](const PointFigures& p) { return std::optional<float>(p.Freq); });
  r.gain_dbi = PerPoint(a, [](const PointFigures& p) { return std::optional<float>(p.GainDb); });
  r.gain_dbd = PerPoint(a, [](const PointFigures& p) { return p.GainDbd; });
  r.fb_db = PerPoint(a, [](const PointFigures& p) { return std::optional<float>(p.FbDb); });
  r.fr_db = PerPoint(a, [](const PointFigures& p) { return p.FrDb; });
  r.beamwidth_e_deg = PerPoint(a, [](const PointFigures& p) { return p.BeamwidthE; });
  r.beamwidth_h_deg = PerPoint(a, [](const PointFigures& p) { return p.BeamwidthH; });
  r.swr = PerPoint(a, [](const PointFigures& p) { return p.Swr; });

  py::array_t<std::complex<float>> feed(kSweepPoints);
  py::array_t<bool> failed(kSweepPoints);
  auto z = feed.mutable_unchecked<1>();
  auto f = failed.mutable_unchecked<1>();
  for (int p = 0; p < kSweepPoints; ++p) {
    // Filled by hand rather than through ComplexPerPoint because the same pass also sets the
    // failed flags, which are plain bools and have no NaN to mark a gap.
    const auto& zf = a.points[p].Zfeed;
    z(p) = zf ? std::complex<float>(zf->re, zf->im) : std::complex<float>(kNaN, kNaN);
    f(p) = a.points[p].failed;
  }
  r.feed_z = Frozen(std::move(feed));
  r.line_z = ComplexPerPoint(a, [](const PointFigures& p) { return p.Zline; });
  // Explicit None for the feedline attributes, since a default py::object is a null handle that
  // cannot be returned to Python. With a feedline the block below replaces them all.
  r.feedline = py::none();
  r.line_loss_db = r.line_added_loss_db = r.line_total_loss_db = r.shack_z = r.shack_swr = py::none();
  if (a.feedline) {
    r.feedline = py::str(FeedlineText(*a.feedline, *a.details.unit));
    // Whether there is a line is known for the design, but its figures belong to the points, so
    // `p.line` is tested again at each one. The matched loss is a plain float and needs wrapping;
    // the other line figures are optional already.
    r.line_loss_db = PerPoint(a, [](const PointFigures& p) {
      return p.line ? std::optional<float>(p.line->matched_loss_db) : std::nullopt;
    });
    r.line_added_loss_db = PerPoint(
        a, [](const PointFigures& p) { return p.line ? p.line->added_loss_db : std::nullopt; });
    r.line_total_loss_db = PerPoint(
        a, [](const PointFigures& p) { return p.line ? p.line->total_loss_db : std::nullopt; });
    r.shack_z = ComplexPerPoint(
        a, [](const PointFigures& p) { return p.line ? p.line->Zshack : std::nullopt; });
    r.shack_swr = PerPoint(
        a, [](const PointFigures& p) { return p.line ? p.line->shack_swr : std::nullopt; });
  }
  r.failed = Frozen(std::move(failed));
  r.e_plane_db = Levels(a, &PointFigures::LevelE);
  r.h_plane_db = Levels(a, &PointFigures::LevelH);

  py::array_t<float> angles(kLevelColumns);
  auto deg = angles.mutable_unchecked<1>();
  // Column 0 is labelled 0 degrees although its levels are those of column 1. The rest are the
  // middles of one-degree steps: k = 1 gives 0.5 and k = 180 gives 179.5.
  deg(0) = 0;
  for (int k = 1; k <= kAngleSteps; ++k) deg(k) = static_cast<float>(k - 0.5);
  r.angles_deg = Frozen(std::move(angles));

  // The unit is dereferenced without a test, so the analysis must come with its details.unit set.
  const LengthUnit& unit = *a.details.unit;
  r.units = std::string(unit.key);
  r.eq_len = LengthsPerElement(a.design, a.centre.EqLen, unit);
  // Positions are in wavelengths, so they go through PerElement with no unit conversion, unlike
  // the lengths above.
  r.el_pos = PerElement(a.design, a.centre.ElPos);
  r.std_dia = LengthValue(a.centre.StdDia, unit);
  r.freq_step = ShortestFloatValue(a.band.FreqStep);
  r.freq_mid = ShortestFloatValue(a.band.FreqMid);
  r.wave_len = LengthValue(a.band.WaveLen, unit);
  r.boom_ft = ShortestFloatValue(a.BoomFt);
  r.boom_length = BoomLength(a.design, unit);
  r.report = a.report;
  r.warnings = a.warnings;
  // The calibrated model has its own label, the text \"calibrated to NEC-2\" that the attribute
  // promises; any other model goes by its plain name.
  r.model = a.model == AnalysisModel::kCalibrated ? std::string(kCalibratedLabel)
                                                  : std::string(AnalysisModelName(a.model));
  AddOverGround(a, r);
  return r;
}

// Without z0, a design with a match is read on its match's line, as
// qyx-batch reads it without --z0, and any other on 50 ohms.
AnalysisOptions OptionsOf(std::optional<double> z0, const std::optional<std::string>& model,
                          const std::optional<std::string>& feedline,
                          const py::object& feedline_length) {
  AnalysisOptions options;
  // True when exactly one of the two was given. A cable without a length compares true with false
  // and gets the first message; a length without a cable compares false with true and gets the
  // second. Both or neither pass.
  if (feedline.has_value() != !feedline_length.is_none()) {
    throw py::value_error(feedline ? "a feedline needs its feedline_length"
                                   : "a feedline_length needs a feedline");
  }
  if (feedline) options.feedline = FeedlineFrom(*feedline, feedline_length);
  // An explicit z0 also switches off z0_from_match below, so the reference given here is not
  // replaced by the line of the design's match.
  if (z0) options.Z0 = StoredOhms(*z0, "z0 must be a number of ohms above 0");
  options.z0_from_match = !z0;
  // Without the keyword options.model is left unset, which leaves the choice to the design's file.
  // An unknown name gives an empty optional and is refused here, before any sweep starts.
  if (model) {
    options.model = AnalysisModelNamed(*model);
    if (!options.model) throw py::value_error("model must be \"specified\" or \"calibrated\"");
  }
  // ResultOf copies e_plane_db and h_plane_db out of the analysis, so the levels have to be kept
  // through the sweep.
  options.keep_levels = true;
  return options;
}

// The one way into the sweep for both analyse and analyse_many. It runs without the GIL, on worker
// threads in the second case, so nothing reached from here may touch a Python object.
DesignAnalysis Analysed(const PyDesign& d, const AnalysisOptions& options) {
  return AnalyseDesign(d.design, NameOf(d), options, d.details);
}

// The design where the keywords put it.
PyDesign Placed(const PyDesign& design, const PlaceKeywords& place) {
  // The keywords act on a copy, so the design object the caller holds keeps its own place and can
  // be analysed again elsewhere.
  PyDesign placed = design;
  ApplyPlace(placed.details, place);
  return placed;
}

// Three stages divided by the GIL: the keywords, which are Python objects, are read with it held;
// the sweep runs without it, so other Python threads go on; the arrays are built with it held
// again.
PyResult Analyse(const PyDesign& given, std::optional<double> z0,
                 const std::optional<std::string>& model, const std::optional<std::string>& feedline,
                 const py::object& feedline_length, const PlaceKeywords& place) {
  const AnalysisOptions options = OptionsOf(z0, model, feedline, feedline_length);
  const PyDesign design = Placed(given, place);
  // Declared outside the block so that it outlives the release of the GIL and can be converted
  // once the lock is back.
  DesignAnalysis a;
  {
    py::gil_scoped_release unlocked;
    a = Analysed(design, options);
  }
  return ResultOf(a, design);
}

// A frequency a pattern is asked at: the band centre by default.
float PatternFrequency(const PyResult& r, std::optional<double> freq_mhz) {
  // freq_mid holds the shortest decimal that reads back as the stored float, so this cast returns
  // exactly the band centre of the sweep.
  if (!freq_mhz) return static_cast<float>(r.freq_mid);
  const float f = static_cast<float>(*freq_mhz);
  // Checked after the narrowing to float, so a tiny positive double such as 1e-60, which becomes
  // 0, is refused too. The negated comparison also catches NaN.
  if (!(f > 0) || !std::isfinite(f)) throw py::value_error("freq_mhz must be a frequency above 0");
  return f;
}

void CheckStep(double step_deg, double most) {
  if (!(step_deg >= 0.01 && step_deg <= most)) {
    throw py::value_error("step_deg must be from 0.01 to " + std::to_string(static_cast<int>(most)) +
                          " degrees");
  }
}

// Copies into memory numpy owns. The patterns are computed into std::vector because no numpy array
// may be created while the GIL is released.
py::array_t<double> Doubles(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  array.attr("flags").attr("writeable") = false;
  return array;
}

// Takes its length from the gains, so the two arrays of a pattern always match. Each angle is a
// product rather than a running sum, which keeps rounding errors from adding up: at step 0.1,
// index 900 is 900 * 0.1.
py::array_t<double> Angles(std::size_t count, double step_deg) {
  std::vector<double> angles(count);
  for (std::size_t k = 0; k < count; ++k) angles[k] = static_cast<double>(k) * step_deg;
  return Doubles(angles);
}

// The gain in the plane of the boom, elevation 0 (forward, along the
// ground) over the top to 180 (the rear).
py::tuple ElevationPatternOf(const PyResult& r, std::optional<double> freq_mhz, double step_deg) {
  CheckStep(step_deg, 90.0);
  const float f = PatternFrequency(r, freq_mhz);
  std::vector<double> gains;
  {
    py::gil_scoped_release unlocked;
    // Solves the design afresh in the surroundings stored with the result instead of reading the
    // sweep's arrays, which is why a frequency between or outside the sweep points works too.
    gains = ElevationPattern(r.design.design, f, r.ground, r.stack, step_deg);
  }
  // An empty vector is how the solver reports that it has no solution. It is turned into an
  // exception here, after the GIL is back.
  if (gains.empty()) throw py::value_error("the model has no solution at that frequency");
  return py::make_tuple(Angles(gains.size(), step_deg), Doubles(gains));
}

// The gain around the horizon at one elevation: the take-off angle at that
// frequency unless given.
py::tuple AzimuthPatternOf(const PyResult& r, std::optional<double> freq_mhz,
                           std::optional<double> elevation_deg, double step_deg) {
  CheckStep(step_deg, 180.0);
  const float f = PatternFrequency(r, freq_mhz);
  // Negated like the step check, so NaN is refused. An omitted elevation skips the test and is
  // found below.
  if (elevation_deg && !(*elevation_deg >= 0.0 && *elevation_deg <= 90.0)) {
    throw py::value_error("elevation_deg must be from 0 to 90 degrees");
  }
  std::vector<double> gains;
  {
    py::gil_scoped_release unlocked;
    double elevation = elevation_deg.value_or(0.0);
    // The take-off angle is worked out at this very frequency, because r.takeoff_deg has it only
    // at the sweep points. An elevation given as 0 counts as given and does not start this search.
    if (!elevation_deg) {
      auto sweep = std::make_unique<SweepState>();
      GroundArray array;
      // If the array cannot be solved, `gains` stays empty and the check after the block raises
      // the same error as a failed pattern.
      if (SolveGroundArray(r.design.design, f, r.ground, r.stack, *sweep, array)) {
        elevation = ComputeGroundFigures(array).takeoff_deg;
        gains = AzimuthPattern(r.design.design, f, r.ground, r.stack, elevation, step_deg);
      }
    } else {
      gains = AzimuthPattern(r.design.design, f, r.ground, r.stack, elevation, step_deg);
    }
  }
  if (gains.empty()) throw py::value_error("the model has no solution at that frequency");
  return py::make_tuple(Angles(gains.size(), step_deg), Doubles(gains));
}

// The designs are analysed on worker threads and converted here in their
// order as they arrive: at most a few analyses per worker wait to be
// converted at any time. Signals are looked at every kSignalPoll, however
// fast the results come, and a Ctrl-C ends the batch (the designs in hand
// are finished, no other is begun) with a KeyboardInterrupt whose `results`
// are those converted, of the designs before the first one not done.
std::vector<PyResult> AnalyseMany(const std::vector<PyDesign>& given, std::optional<double> z0,
                                  std::optional<int> jobs, const std::optional<std::string>& model,
                                  const std::optional<std::string>& feedline,
                                  const py::object& feedline_length, const PlaceKeywords& place) {
  // Read once for the whole batch, so a bad keyword is raised before any thread exists.
  const AnalysisOptions options = OptionsOf(z0, model, feedline, feedline_length);
  std::vector<PyDesign> designs;
  designs.reserve(given.size());
  // Placed copies, made with the GIL held. The workers read this vector by reference while the
  // loop below converts from it, so it must not change once they run.
  for (const PyDesign& d : given) designs.push_back(Placed(d, place));
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const std::size_t count = designs.size();
  // hardware_concurrency() may return 0 when the number is unknown; that counts as one core.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // No more workers than designs: 8 jobs for 3 designs give 3. The upper bound is itself at least
  // 1 because std::clamp needs low <= high; an empty list thus starts one worker, which finds no
  // index and ends.
  const std::size_t workers = std::clamp<std::size_t>(jobs ? static_cast<std::size_t>(*jobs) : cores,
                                                      1, std::max<std::size_t>(count, 1));
  constexpr std::size_t kAheadPerWorker = 4;
  // How far the workers may run ahead of the conversion. With 2 workers it is 8: designs 0 to 7
  // may be analysed at once, and design 8 waits until design 0 has been taken. This bounds the
  // memory held by finished analyses.
  const std::size_t ahead = workers * kAheadPerWorker;

  // One slot per design, so results keep their order whichever worker finishes first. The vector
  // is never resized, and the slots, `taken` and `stop` are read and written only under `lock`
  // once the workers run.
  std::vector<std::optional<DesignAnalysis>> slots(count);
  std::mutex lock;
  // `ready` tells this thread that a slot was filled; `room` tells the workers that `taken` has
  // advanced or that they should stop.
  std::condition_variable ready, room;
  std::size_t taken = 0;
  bool stop = false;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic counter gives each index to exactly one worker without the lock. Indices at or
    // past `count` end the thread.
    for (std::size_t i = next++; i < count; i = next++) {
      {
        std::unique_lock<std::mutex> hold(lock);
        // The design this thread waits for has index `taken`, which is always below taken + ahead,
        // so its worker is never held back here and the two sides cannot block each other.
        room.wait(hold, [&] { return stop || i < taken + ahead; });
        if (stop) return;
      }
      // Done outside the lock, otherwise the sweeps would run one after another.
      DesignAnalysis a = Analysed(designs[i], options);
      {
        const std::lock_guard<std::mutex> hold(lock);
        slots[i] = std::move(a);
      }
      ready.notify_all();
    }
  };

  std::vector<PyResult> results;
  results.reserve(count);
  // std::jthread joins in its destructor. Everything `work` captures by reference is declared
  // above the pool and so outlives the threads.
  std::vector<std::jthread> pool;
  // Declared after the pool, so ended first: however this function is left,
  // the workers are told to stop before they are joined.
  struct Ending {
    std::mutex& lock;
    std::condition_variable& room;
    bool& stop;
    ~Ending() {
      {
        // The flag is set under the lock so that a worker which has just tested its condition, but
        // is not yet asleep, cannot miss the notification and wait for ever while the pool is
        // being joined.
        const std::lock_guard<std::mutex> hold(lock);
        stop = true;
      }
      room.notify_all();
    }
  } ending{lock, room, stop};
  // Started only once `ending` exists: if creating a thread throws, those already running are
  // still told to stop.
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_look = Clock::now() + kSignalPoll;
  // Whether a Ctrl-C came, when it is time to look; with the GIL held.
  auto interrupted = [&] {
    // Limits the looks to one per kSignalPoll, since the conversion loop asks after each design.
    if (Clock::now() < next_look) return false;
    next_look = Clock::now() + kSignalPoll;
    // Nonzero means that a signal handler raised, and the Python exception is then already set for
    // RaiseWith to build on.
    return PyErr_CheckSignals() != 0;
  };
  // Moves the results out, so it can be called once only, and only on the way out of the function.
  auto done_so_far = [&] { return py::cast(std::move(results)); };
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<DesignAnalysis> a;
    bool stop_here = false;
    {
      // The GIL is released before the lock is taken, and leaving the block undoes them in
      // reverse, so this thread never waits for the GIL with the lock in its hands.
      py::gil_scoped_release unlocked;
      std::unique_lock<std::mutex> hold(lock);
      while (!slots[i].has_value()) {
        ready.wait_until(hold, next_look);
        // A filled slot ends the loop through its condition; an early wake, for another design's
        // slot or for nothing, goes back to waiting for the same deadline. Only a deadline that
        // has passed leads on to the look at the signals.
        if (slots[i].has_value() || Clock::now() < next_look) continue;
        // Unlocked before asking for the GIL, which another Python thread may hold for some time;
        // the workers can store their results meanwhile. The slot is tested again once the lock is
        // back.
        hold.unlock();
        {
          py::gil_scoped_acquire locked;
          stop_here = interrupted();
        }
        hold.lock();
        if (stop_here) break;
      }
      if (!stop_here) {
        a = std::move(slots[i]);
        // Moving from an optional leaves it engaged with an emptied value, so it is reset
        // explicitly. Advancing `taken` then lets one more index past the workers' wait.
        slots[i].reset();
        taken = i + 1;
      }
    }
    // Raised out here because building the list of results needs the GIL, which is held again only
    // after the block.
    if (stop_here) RaiseWith("results", done_so_far);
    room.notify_all();
    // Converted with the GIL but without the lock, so the workers go on storing results in the
    // meantime.
    results.push_back(ResultOf(*a, designs[i]));
    // When results come fast the wait above never reaches its deadline, so signals are looked at
    // here as well. The design just converted is then among the `results`.
    if (interrupted()) RaiseWith("results", done_so_far);
  }
  return results;
}

}  // namespace

// Registers the Result class and the two functions. The attributes return what ResultOf stored,
// except `ground` and `stack`, which build their dict at each access in the unit of the stored
// design.
void BindAnalysis(py::module_& m) {
  py::class_<PyResult>(m, "Result", "The 19-point sweep of one design. Arrays over the points are float32\n"
      "(feed_z complex64, failed bool); NaN marks a figure the model cannot give.\n"
      "Lengths are in `units`, the design's, each the shortest decimal that reads\n"
      "back as the stored float (eq_len float64).\n"
      "e_plane_db and h_plane_db are 19 x 181, column k the angle index k, at\n"
      "angles_deg[k] degrees from the forward direction.")
      .def_readonly("design", &PyResult::design)
      .def_readonly("freq_mhz", &PyResult::freq_mhz)
      .def_readonly("gain_dbi", &PyResult::gain_dbi)
      .def_readonly("gain_dbd", &PyResult::gain_dbd)
      .def_readonly("fb_db", &PyResult::fb_db, "E-plane power 0.5 degrees off the front over 0.5 degrees off the rear")
      .def_readonly("fr_db", &PyResult::fr_db, "forward power over the strongest rear direction, the worse plane")
      .def_readonly("beamwidth_e_deg", &PyResult::beamwidth_e_deg)
      .def_readonly("beamwidth_h_deg", &PyResult::beamwidth_h_deg)
      .def_readonly("feed_z", &PyResult::feed_z,
                    "ohms at the feed, before any match: for a phased design at element 3 with "
                    "the phasing line to element 2 in parallel (NaN where the design has no "
                    "phasing line); for a single-fed one at the centre of its driven element "
                    "alone, with no phasing line")
      .def_readonly("line_z", &PyResult::line_z,
                    "ohms, what the line sees: through the design's match, feed_z without one")
      .def_readonly("swr", &PyResult::swr, "of line_z, on the reference impedance (z0)")
      .def_readonly("feedline", &PyResult::feedline,
                    "the line to the shack, \"30 m of RG-213 (50 ohms, velocity factor 0.66)\"; "
                    "None without one, and then every figure of it below is None")
      .def_readonly("line_loss_db", &PyResult::line_loss_db,
                    "the feedline's matched loss at each point, dB")
      .def_readonly("line_added_loss_db", &PyResult::line_added_loss_db,
                    "the loss the SWR on the feedline adds to its matched loss, dB")
      .def_readonly("line_total_loss_db", &PyResult::line_total_loss_db,
                    "the two together: the power into the line over the power into line_z, dB")
      .def_readonly("shack_z", &PyResult::shack_z,
                    "ohms at the shack end of the feedline, line_z taken through it")
      .def_readonly("shack_swr", &PyResult::shack_swr,
                    "the SWR at the shack end, on the cable's impedance")
      .def_readonly("failed", &PyResult::failed)
      .def_readonly("e_plane_db", &PyResult::e_plane_db)
      .def_readonly("h_plane_db", &PyResult::h_plane_db)
      .def_readonly("angles_deg", &PyResult::angles_deg)
      .def_readonly("units", &PyResult::units, "the unit of the lengths, the design's: \"in\", \"mm\", ...")
      .def_readonly("eq_len", &PyResult::eq_len,
                    "equivalent element lengths at freq_mid, in units, tip to tip")
      .def_readonly("el_pos", &PyResult::el_pos, "element positions from element 1, wavelengths at freq_mid")
      .def_readonly("std_dia", &PyResult::std_dia, "the equivalent elements' diameter, in units")
      .def_readonly("freq_step", &PyResult::freq_step, "MHz between sweep points")
      .def_readonly("freq_mid", &PyResult::freq_mid, "the band centre, MHz")
      .def_readonly("wave_len", &PyResult::wave_len, "the wavelength at freq_mid, in units")
      .def_readonly("boom_ft", &PyResult::boom_ft, "the sum of the spacings, feet, as qyx prints it")
      .def_readonly("boom_length", &PyResult::boom_length,
                    "the sum of the spacings, element 1 to the last, in units")
      .def_readonly("report", &PyResult::report, "the summary and sweep lines as qyx-batch prints them")
      .def_readonly("warnings", &PyResult::warnings, "what is almost certainly a typing error in the design")
      .def_readonly("model", &PyResult::model,
                    "the model of the figures: \"specified\", or \"calibrated to NEC-2\"")
      .def_readonly("where", &PyResult::where,
                    "where the beam was analysed: \"in free space\", \"over average ground "
                    "(permittivity 13, conductivity 0.005 S/m) at 12 m\", ...")
      .def_property_readonly(
          "ground", [](const PyResult& r) { return GroundDict(r.ground, *r.design.details.unit); },
          "the ground it was analysed over, as Design.ground gives it; None in free space")
      .def_property_readonly(
          "stack", [](const PyResult& r) { return StackDict(r.stack, *r.design.details.unit); },
          "the stack it was analysed as, as Design.stack gives it; None for one beam")
      .def_readonly("peak_gain_dbi", &PyResult::peak_gain_dbi,
                    "the lobe's peak in the plane of the boom over the ground (the stack's), dBi; "
                    "None in free space with one beam")
      .def_readonly("takeoff_deg", &PyResult::takeoff_deg, "the peak's elevation, degrees")
      .def_readonly("elevation_bw_deg", &PyResult::elevation_bw_deg,
                    "between the elevations where the lobe is 3 dB down; NaN where it does not "
                    "fall that far on one side")
      .def_readonly("ground_fb_db", &PyResult::ground_fb_db,
                    "F/B at the take-off elevation: the model's weakest figure over ground")
      .def_readonly("ground_fr_db", &PyResult::ground_fr_db,
                    "forward over the worst of the rear half at the take-off elevation")
      .def_readonly("ground_feed_z", &PyResult::ground_feed_z,
                    "complex64[19, beams], ohms, each beam's feed impedance there, the lowest "
                    "beam first")
      .def_readonly("ground_swr", &PyResult::ground_swr,
                    "the SWR of the lowest beam's line there (through the design's match)")
      .def_readonly("stack_gain_db", &PyResult::stack_gain_db,
                    "the stack's peak over one beam's at the same place; None for one beam")
      .def("elevation_pattern", &ElevationPatternOf, py::arg("freq_mhz") = py::none(),
           py::arg("step_deg") = 1.0,
           "(elevation_deg, gain_dbi), float64 arrays: the gain in the plane of the boom "
           "where the beam was analysed, at elevations 0, step, ..., 180 degrees (0 forward "
           "along the ground, 90 straight up, past 90 the rear); at freq_mhz, any frequency, "
           "default freq_mid.")
      .def("azimuth_pattern", &AzimuthPatternOf, py::arg("freq_mhz") = py::none(),
           py::arg("elevation_deg") = py::none(), py::arg("step_deg") = 1.0,
           "(azimuth_deg, gain_dbi), float64 arrays: the gain around the horizon at "
           "azimuths 0 (forward), step, ..., 360 degrees, at elevation_deg (default: the "
           "take-off angle at that frequency; 0 in free space); at freq_mhz, default freq_mid.")
      .def("__repr__", [](py::handle self) {
        // Asked before the cast, because the cast needs a PyResult inside the Python object; one
        // without it gets a text of its own instead of an error from repr().
        if (!HoldsValue(self, typeid(PyResult))) return NeverInitialisedRepr(self);
        const PyResult& r = self.cast<const PyResult&>();
        return "<qyx.Result of " + py::repr(py::cast(r.design)).cast<std::string>() + ">";
      });

  m.def("analyse",
        [](const PyDesign& design, std::optional<double> z0, const std::optional<std::string>& model,
           const std::optional<std::string>& feedline, const py::object& feedline_length,
           py::object ground, py::object height, py::object stack, py::object stack_spacing,
           py::object stack_direction) {
          // The braces fill PlaceKeywords by position. All five are py::object, so the compiler
          // would not notice two of them swapped; keep this order in step with the struct, here
          // and in analyse_many.
          return Analyse(design, z0, model, feedline, feedline_length,
                         {ground, height, stack, stack_spacing, stack_direction});
        },
        py::arg("design"), py::arg("z0") = py::none(), py::arg("model") = py::none(),
        py::arg("feedline") = py::none(), py::arg("feedline_length") = py::none(),
        py::kw_only(), py::arg("ground") = py::none(), py::arg("height") = py::none(),
        py::arg("stack") = py::none(), py::arg("stack_spacing") = py::none(),
        py::arg("stack_direction") = py::none(),
        "The 19-point sweep of a design; z0 (ohms) is the reference of the SWR (default: the "
        "line of the design's match, else 50). model: "
        "\"specified\" or \"calibrated\" (calibrated to NEC-2); default: the one the design's "
        "file names, else the specified model. feedline (a cable: \"RG-213\", \"LMR-400\", "
        "...) and feedline_length (\"30m\", \"100ft\", or a number of metres) run a line to "
        "the shack in place of the design's own [feedline]. ground (\"free\", \"perfect\", a named "
        "ground or (permittivity, conductivity)), height, stack, stack_spacing (numbers in the "
        "design's units or lengths with their unit, \"12m\") and stack_direction put the beam "
        "elsewhere than the design says, as qyx-batch's options of those names do.");
  m.def("analyse_many",
        [](const std::vector<PyDesign>& designs, std::optional<double> z0, std::optional<int> jobs,
           const std::optional<std::string>& model, const std::optional<std::string>& feedline,
           const py::object& feedline_length, py::object ground, py::object height,
           py::object stack, py::object stack_spacing, py::object stack_direction) {
          // The five place keywords apply to every design of the list, each placed from its own
          // details.
          return AnalyseMany(designs, z0, jobs, model, feedline, feedline_length,
                             {ground, height, stack, stack_spacing, stack_direction});
        },
        py::arg("designs"), py::arg("z0") = py::none(),
        py::arg("jobs") = py::none(), py::arg("model") = py::none(),
        py::arg("feedline") = py::none(), py::arg("feedline_length") = py::none(), py::kw_only(),
        py::arg("ground") = py::none(), py::arg("height") = py::none(),
        py::arg("stack") = py::none(), py::arg("stack_spacing") = py::none(),
        py::arg("stack_direction") = py::none(),
        "analyse() of every design, on `jobs` threads (default: every core) with the GIL "
        "released; the results in the order given. Ctrl-C raises KeyboardInterrupt, whose "
        "`results` are those of the designs before the first one not done.");
}

}  // namespace qyx
