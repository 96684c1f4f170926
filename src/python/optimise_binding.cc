// qyx.optimise and qyx.optimise_front: the optimiser of qyx-opt
// (opt/optimise.h, opt/front.h) with its options as keyword arguments under
// the names of its command line (--no-nec is nec=False), checked as it
// checks them, every default that of OptimiseOptions. The search runs with
// the GIL released; Ctrl-C ends it and raises KeyboardInterrupt, whose
// `result` is the best found so far (for optimise_front, the points done).
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "opt/design_io.h"
#include "opt/front.h"
#include "opt/opt_report.h"
#include "opt/optimise.h"
#include "opt/option_checks.h"
#include "opt/tolerance.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace qyx {
namespace {

// What Python receives as an OptimiseResult. It holds Python objects beside plain values, so one
// may be made, copied or destroyed only while the GIL is held. ResultOf fills it, and the two
// entry points add what belongs to them: the tolerance dicts, or the F/B goal.
struct PyOptimiseResult {
  PyDesign start, design;
  py::object fb_goal;  // the F/B goal of a point of optimise_front; None otherwise
  py::object start_qyx, result_qyx, start_nec, result_nec;  // dicts, or None
  bool goals_met = false, qyx_goals_met = false, nec_goals_met = false;
  std::string nec_note, report;
  py::object tolerance;      // a dict, or None
  py::object tolerance_nec;  // the same of the builds run in nec2c, or None
  std::string polished_from;  // where the kept NEC polish started; empty without one
  int variables = 0;
  long evaluations = 0, nec_runs = 0;
  double seconds = 0;
};

}  // namespace
}  // namespace qyx

// Used at global scope with the type's full name, hence the namespaces closed above and opened
// again below.
QYX_INITIALISED_ONLY(qyx::PyOptimiseResult);

namespace qyx {
namespace {

// The keys are what scripts index by, and each carries its unit where it has one, so renaming a
// key breaks callers. The figures are copied whatever `ok` says; a script has to look at `ok`
// itself.
py::dict FiguresDict(const BandFigures& f) {
  py::dict d;
  d["ok"] = f.ok;
  d["min_gain_dbi"] = f.min_gain;
  d["mean_gain_dbi"] = f.mean_gain;
  d["worst_fb_db"] = f.worst_fb;
  d["worst_fr_db"] = f.worst_fr;
  d["worst_swr"] = f.worst_swr;
  d["feed_r_min_ohm"] = f.r_min;
  d["feed_r_max_ohm"] = f.r_max;
  d["feed_x_max_ohm"] = f.x_max;
  return d;
}

// Both arms are spelled as py::object because the conditional needs one common type, and a dict
// and None have different ones.
py::object OptionalFigures(const std::optional<BandFigures>& f) {
  return f ? py::object(FiguresDict(*f)) : py::object(py::none());
}

py::dict SpreadDict(const Spread& s) {
  py::dict d;
  d["mean"] = s.mean;
  d["sd"] = s.sd;
  d["low"] = s.low;
  d["high"] = s.high;
  d["worst"] = s.worst;
  return d;
}

void Require(bool holds, const std::string& message) {
  if (!holds) throw py::value_error(message);
}

// The keyword arguments gathered into a request and checked as qyx-opt
// checks its command line (opt/option_checks.h).
OptimiseRequest RequestOf(const py::kwargs& kw, bool front,
                          const std::vector<double>& front_fb = {}) {
  // A new option needs its name here as well as a get() below; without the first it is refused as
  // unknown, without the second it is accepted and ignored.
  static const std::set<std::string> kNames = {
      "gain",  "fb",           "fr",           "swr",          "z0",    "matchable",
      "r_range", "x_max",      "boom",         "min_spacing",  "driven_range",
      "length_range", "freeze", "step",        "starts",       "evaluations",
      "seed",  "jobs",         "nec",          "nec_runs",     "tolerance",
      "tolerance_trials", "tolerance_nec", "keep_order", "taper_directors", "local"};
  // All names are looked at before any value is read, so a misspelt option raises TypeError even
  // when another option's value is bad too.
  for (const auto& [key, value] : kw) {
    const std::string name = py::str(key);
    if (!kNames.contains(name)) throw py::type_error("optimise() has no option " + name);
  }
  // An option passed as None counts as left out: get() returns nullopt and the field keeps its
  // default. So swr=None leaves max_swr as OptimiseOptions has it.
  auto get = [&](const char* name) -> std::optional<py::object> {
    if (!kw.contains(name) || kw[name].is_none()) return std::nullopt;
    return py::reinterpret_borrow<py::object>(kw[name]);
  };
  OptimiseRequest request;
  request.front = front;
  request.front_fb = front_fb;
  // An alias into the request, so what is written through `o` is returned with it. Values that
  // still need interpreting, such as texts with a unit, go into the request's own fields instead.
  OptimiseOptions& o = request.options;
  // From here on, a value of the wrong type makes cast() throw, which ends the call before
  // anything has run.
  if (auto v = get("gain")) request.gain = v->cast<std::string>();
  if (auto v = get("local")) request.local = v->cast<std::string>();
  if (auto v = get("fb")) o.goals.min_fb = v->cast<double>();
  if (auto v = get("fr")) o.goals.min_fr = v->cast<double>();
  if (auto v = get("matchable")) request.matchable = v->cast<bool>();
  if (auto v = get("swr")) o.goals.max_swr = v->cast<double>();
  if (auto v = get("z0")) o.goals.Z0 = static_cast<float>(v->cast<double>());
  if (auto v = get("r_range")) request.r_range = v->cast<std::pair<double, double>>();
  if (auto v = get("x_max")) o.goals.x_max = v->cast<double>();
  // A string other than the two words, a list, or a tuple of another length falls through to the
  // ValueError at the end. ("max", 20) sets kMax and boom_max_ft to 20.0; ("max", "6m") sets kMax
  // and keeps "6m" as text.
  if (auto v = get("boom")) {
    // "keep", "free", or ("max", FEET).
    if (py::isinstance<py::str>(*v) && v->cast<std::string>() == "keep") {
      o.geometry.boom = BoomRule::kKeep;
    } else if (py::isinstance<py::str>(*v) && v->cast<std::string>() == "free") {
      o.geometry.boom = BoomRule::kFree;
    } else if (py::isinstance<py::tuple>(*v) && py::len(*v) == 2 &&
               py::str((*v)[py::int_(0)]).cast<std::string>() == "max") {
      o.geometry.boom = BoomRule::kMax;
      // The index is wrapped in py::int_ because indexing a generic Python object takes a Python
      // key.
      const py::object feet = (*v)[py::int_(1)];
      if (py::isinstance<py::str>(feet)) {
        request.boom_max_text = feet.cast<std::string>();
      } else {
        request.boom_max_ft = feet.cast<double>();
      }
    } else {
      throw py::value_error("boom takes \"keep\", \"free\", or (\"max\", FEET)");
    }
  }
  if (auto v = get("min_spacing")) o.geometry.min_spacing_wl = v->cast<double>();
  if (auto v = get("driven_range")) o.geometry.driven_range = v->cast<double>();
  if (auto v = get("length_range")) o.geometry.length_range = v->cast<double>();
  // The cast needs a sequence, so a single element is written freeze=[2], not freeze=2.
  if (auto v = get("freeze")) o.geometry.frozen = v->cast<std::vector<int>>();
  // A length is a number in the option's own unit or a text with its unit.
  if (auto v = get("step")) {
    if (py::isinstance<py::str>(*v)) {
      request.step_text = v->cast<std::string>();
    } else {
      o.geometry.step = v->cast<double>();
    }
  }
  if (auto v = get("keep_order")) o.geometry.keep_order = v->cast<bool>();
  if (auto v = get("taper_directors")) o.geometry.taper_directors = v->cast<bool>();
  if (auto v = get("starts")) o.search.starts = v->cast<int>();
  if (auto v = get("evaluations")) request.evaluations = v->cast<int>();
  // Read as an unsigned 64-bit number, so a negative seed fails the cast. The tolerance trials are
  // later given the same seed as the search.
  if (auto v = get("seed")) o.search.seed = v->cast<std::uint64_t>();
  if (auto v = get("jobs")) request.jobs = v->cast<int>();
  if (auto v = get("nec")) o.nec.enabled = v->cast<bool>();
  if (auto v = get("nec_runs")) o.nec.polish_runs = v->cast<int>();
  // The run looks only at tolerance_mm, so a bare number is millimetres, while a text can take
  // effect only through the check below.
  if (auto v = get("tolerance")) {
    if (py::isinstance<py::str>(*v)) {
      request.tolerance_text = v->cast<std::string>();
    } else {
      request.tolerance_mm = v->cast<double>();
    }
  }
  if (auto v = get("tolerance_trials")) request.tolerance_trials = v->cast<int>();
  if (auto v = get("tolerance_nec")) request.tolerance_nec = v->cast<int>();
  // The callers use the request's options and its tolerance numbers and nothing else of it, so
  // values held elsewhere, such as gain or jobs, can act only through the checks made here. They
  // must therefore stay after the last get().
  if (const std::string e = CheckOptimiseRequest(request, OptionSpelling::kPython); !e.empty()) {
    throw py::value_error(e);
  }
  // Raised as RuntimeError, so that a script can tell it from the ValueError of a bad option. It
  // is asked only once the request itself has passed.
  if (const std::string e = NecNeededMessage(request, OptionSpelling::kPython); !e.empty()) {
    throw std::runtime_error(e);
  }
  return request;
}

// Turns a finished or interrupted search into the Python result; a search that ended with an error
// becomes a ValueError instead. It creates dicts, so it must run with the GIL held, after the
// search and not inside it.
PyOptimiseResult ResultOf(const PyDesign& start, const OptimiseResult& r) {
  if (!r.ok()) throw py::value_error(r.error);
  PyOptimiseResult p;
  p.start = start;
  // The optimiser gives back only the design, so the unit, match, ground, stack and boom are
  // carried over from the start.
  p.design = PyDesign{r.design, "", start.details};
  // A default-constructed py::object is a null handle, not None, so each object field has to be
  // given a value here, even one that a caller overwrites later.
  p.fb_goal = py::none();
  p.start_qyx = FiguresDict(r.start_qyx);
  p.result_qyx = FiguresDict(r.result_qyx);
  p.start_nec = OptionalFigures(r.start_nec);
  p.result_nec = OptionalFigures(r.result_nec);
  p.goals_met = r.goals_met();
  p.qyx_goals_met = r.qyx_goals_met;
  p.nec_goals_met = r.nec_goals_met;
  p.nec_note = r.nec_note;
  // OptimiseFromPython replaces these with dicts when the trials were run; points of a front keep
  // None.
  p.tolerance = py::none();
  p.tolerance_nec = py::none();
  p.polished_from = r.polished_from;
  p.variables = r.variables;
  p.evaluations = r.evaluations;
  p.nec_runs = r.nec_runs;
  p.seconds = r.seconds;
  // The unit is dereferenced, so the start must carry one. The words in brackets stand where the
  // report would otherwise name the result's file.
  p.report = OptimiseReport(r, NameOf(start), "(not written)", *start.details.unit,
                            start.details.boom);
  return p;
}

// The thread count for the tolerance trials. hardware_concurrency() may return 0 when the number
// is unknown, so at least one thread is used: a setting of 0 gives 8 on a machine reporting 8, and
// 1 on one reporting 0.
int Threads(const OptimiseOptions& o) {
  return o.search.threads > 0 ? o.search.threads
                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A design over its ground or in its stack is judged there, as qyx-opt
// judges it; what the optimiser cannot yet do there is refused.
void PlaceOf(const PyDesign& start, OptimiseOptions& o, const char* refused) {
  // Ground and stack are copied in before the early return, so the search options match the design
  // in free space too.
  o.search.ground = start.details.ground;
  o.search.stack = start.details.stack;
  if (o.search.ground.IsFree() && o.search.stack.IsSingle()) return;
  // `refused` names the feature asked for that cannot be combined with a ground or stack, or is
  // null when there is none. With "tolerance" the message reads "tolerance is not yet taken over
  // ground or in stacks".
  if (refused != nullptr) {
    throw py::value_error(std::string(refused) + " is not yet taken over ground or in stacks");
  }
  if (o.search.model == AnalysisModel::kCalibrated) {
    throw py::value_error("over ground and in stacks the figures are the specified model's: "
                          "use model=\"specified\"");
  }
}

// Everything that can be refused is refused before the search starts: first the options, then the
// match, then the place. After that the search and its trials run as one interruptible job, and
// the Python result is built from what they leave.
PyOptimiseResult OptimiseFromPython(const PyDesign& start, const py::kwargs& kw) {
  const OptimiseRequest request = RequestOf(kw, false);
  if (const std::string e = CannotOptimiseMatch(start.details.match); !e.empty()) {
    throw py::value_error(e);
  }
  // A copy, because the unit, the match and the place come from the design and not from a keyword,
  // and are added to it here.
  OptimiseOptions o = request.options;
  o.geometry.unit = start.details.unit;
  o.goals.network = start.details.match;
  PlaceOf(start, o, request.tolerance_mm > 0 ? "tolerance" : nullptr);
  // One flag shared by the search, both tolerance runs and Interruptible. `o` keeps a pointer to
  // this local, so `o` must not outlive this call.
  std::atomic<bool> stop{false};
  o.stop = &stop;
  // Plain C++ values only, since the job fills it while the GIL is released; the dicts are made
  // from it afterwards.
  struct Run {
    OptimiseResult result;
    std::optional<ToleranceResult> tolerance, tolerance_nec;
  };
  const Run run = Interruptible(
      [&] {
        Run r{Optimise(start.design, o), std::nullopt, std::nullopt};
        // The trials vary the design that was found, so they need a search without error, usable
        // figures for its result and a tolerance above zero. `stop` is read again before each
        // stage, so an interrupt during the search does not start the trials.
        if (r.result.ok() && request.tolerance_mm > 0 && r.result.result_qyx.ok && !stop) {
          r.tolerance = Tolerance(r.result.design, request.tolerance_mm, request.tolerance_trials,
                                  o.search.seed, o.goals.Z0, Threads(o), &stop);
          // The builds in nec2c follow the ordinary trials and never run without them. With
          // tolerance_nec at 0 the optional stays empty and Python sees None.
          if (request.tolerance_nec > 0 && !stop) {
            r.tolerance_nec = ToleranceNec(r.result.design, request.tolerance_mm,
                                           request.tolerance_nec, o.search.seed, o.goals.Z0,
                                           Threads(o), &stop);
          }
        }
        return r;
      },
      stop, [&](const Run& r) { return py::cast(ResultOf(start, r.result)); });
  // Reached when the job was not interrupted. The interrupt's result is built from the search
  // alone, so its tolerance fields are None even if trials had begun.
  PyOptimiseResult p = ResultOf(start, run.result);
  // Both outcomes are handled alike through pointers: *spread is the optional, **spread its value,
  // and writing *field changes `p` itself. The order of the pairs is the order in which their
  // texts join the report.
  for (auto [spread, field] : {std::pair{&run.tolerance, &p.tolerance},
                                std::pair{&run.tolerance_nec, &p.tolerance_nec}}) {
    if (!*spread) continue;
    const ToleranceResult& t = **spread;
    py::dict d;
    d["sd_mm"] = t.sd_mm;
    d["trials"] = t.trials;
    d["failed"] = t.failed;
    d["min_gain_dbi"] = SpreadDict(t.min_gain);
    d["worst_fb_db"] = SpreadDict(t.worst_fb);
    d["worst_fr_db"] = SpreadDict(t.worst_fr);
    d["worst_swr"] = SpreadDict(t.worst_swr);
    *field = d;
    // The report is extended as well as the dict, so a script that prints only `report` still
    // shows the trials.
    p.report += "\n" + ToleranceReport(t);
  }
  return p;
}

std::vector<PyOptimiseResult> FrontFromPython(const PyDesign& start,
                                              const std::vector<double>& fb_goals,
                                            const py::kwargs& kw) {
  Require(!fb_goals.empty(), "fb_goals must name at least one F/B goal");
  // The goals are given to the checks here and again to GainFbFront below; only the options are
  // kept from the request.
  OptimiseOptions o = RequestOf(kw, true, fb_goals).options;
  if (const std::string e = CannotOptimiseMatch(start.details.match); !e.empty()) {
    throw py::value_error(e);
  }
  o.geometry.unit = start.details.unit;
  o.goals.network = start.details.match;
  // `refused` is never null here, so a front over a ground or in a stack always raises.
  PlaceOf(start, o, "the front");
  // Each point is checked in NEC; polished only when nec_runs asks, as
  // qyx-opt --front does.
  if (!kw.contains("nec_runs")) o.nec.polish_runs = -1;
  std::atomic<bool> stop{false};
  o.stop = &stop;
  // Serves both the complete front and the points done at an interrupt, so the two have the same
  // form. It makes Python objects and so needs the GIL.
  auto results_of = [&](const std::vector<FrontPoint>& points) {
    std::vector<PyOptimiseResult> results;
    for (const FrontPoint& point : points) {
      results.push_back(ResultOf(start, point.result));
      // Overwrites the None that ResultOf has just put there, so it has to follow the push_back.
      results.back().fb_goal = py::float_(point.fb_goal);
    }
    return results;
  };
  // The job returns plain FrontPoints; they become Python objects only once it is over.
  const std::vector<FrontPoint> points = Interruptible(
      [&] { return GainFbFront(start.design, o, fb_goals); }, stop,
      [&](const std::vector<FrontPoint>& done) { return py::cast(results_of(done)); });
  return results_of(points);
}

}  // namespace

void BindOptimise(py::module_& m) {
  // No constructor is bound, so scripts receive these objects but cannot make them. Read-only
  // applies to the attributes: a dict obtained from one is the stored object, and changing it
  // changes what the next read shows.
  py::class_<PyOptimiseResult>(
      m, "OptimiseResult",
      "What the optimiser found: the best design (not written anywhere), the start's and the "
      "result's band figures in QYX's model and (unless nec=False) in nec2c, whether the goals "
      "hold (in NEC when it ran), and the report qyx-opt prints.")
      .def_readonly("design", &PyOptimiseResult::design)
      .def_readonly("start", &PyOptimiseResult::start)
      .def_readonly("fb_goal", &PyOptimiseResult::fb_goal)
      .def_readonly("start_qyx", &PyOptimiseResult::start_qyx)
      .def_readonly("result_qyx", &PyOptimiseResult::result_qyx)
      .def_readonly("start_nec", &PyOptimiseResult::start_nec)
      .def_readonly("result_nec", &PyOptimiseResult::result_nec)
      .def_readonly("goals_met", &PyOptimiseResult::goals_met)
      .def_readonly("qyx_goals_met", &PyOptimiseResult::qyx_goals_met)
      .def_readonly("nec_goals_met", &PyOptimiseResult::nec_goals_met)
      .def_readonly("nec_note", &PyOptimiseResult::nec_note)
      .def_readonly("tolerance", &PyOptimiseResult::tolerance)
      .def_readonly("tolerance_nec", &PyOptimiseResult::tolerance_nec)
      .def_readonly("polished_from", &PyOptimiseResult::polished_from)
      .def_readonly("variables", &PyOptimiseResult::variables)
      .def_readonly("evaluations", &PyOptimiseResult::evaluations)
      .def_readonly("nec_runs", &PyOptimiseResult::nec_runs)
      .def_readonly("seconds", &PyOptimiseResult::seconds)
      .def_readonly("report", &PyOptimiseResult::report);

  // The options arrive as **kwargs, so Python's signature does not list them and this text is
  // where a user finds them. Keep it in step with kNames in RequestOf.
  m.def("optimise", &OptimiseFromPython, py::arg("design"),
        "The optimiser of qyx-opt on `design`. Keyword options, named as qyx-opt's: gain "
        "(\"min\" or \"mean\"), fb, fr, swr, z0, matchable, r_range=(LO, HI), x_max, "
        "boom=\"keep\"|\"free\"|(\"max\", FEET), min_spacing, driven_range, length_range, "
        "freeze=[elements], step, keep_order, taper_directors, local (\"auto\", \"bobyqa\", \"sbplx\", "
        "\"cobyla\"), starts, evaluations, seed, jobs, nec (False for --no-nec), nec_runs, "
        "tolerance (mm), tolerance_trials, tolerance_nec (builds also run in nec2c). Returns an OptimiseResult.");
  m.def("optimise_front", &FrontFromPython, py::arg("design"), py::arg("fb_goals"),
        "qyx-opt --front: one optimise() run per F/B goal of fb_goals, each started from the "
        "last, with the other options of optimise(); the results in the goals' order.");
}

}  // namespace qyx
