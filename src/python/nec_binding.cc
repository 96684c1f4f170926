// qyx.to_nec and qyx.check_nec: a design as an NEC-2 deck, and its sweep
// beside nec2c's figures for the same deck (nec2c on PATH).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>

#include "analysis/design_analysis.h"
#include "nec/nec_check.h"
#include "nec/nec_deck.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace qyx {
namespace {

// Marks a missing figure in the float columns, which have no None. NaN compares unequal even to
// itself, so test for it with isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The seven array fields are built from the same rows in the same order, so index p means the same
// frequency in each of them. The py::object fields own Python references, so creating, copying or
// destroying one needs the GIL.
struct PyNecCheck {
  std::string model;
  bool same_drive = true;
  py::object note;
  py::object freq_mhz, qyx_gain_dbi, nec_gain_dbi, qyx_fb_db, nec_fb_db, qyx_feed_z, nec_feed_z;
  std::string table;
};

}  // namespace
}  // namespace qyx

QYX_INITIALISED_ONLY(qyx::PyNecCheck);

namespace qyx {
namespace {

// T is the numpy element type and value picks one figure from a row. No rows gives an array of
// length 0.
template <typename T, typename Value>
py::object Column(const std::vector<NecCheckRow>& rows, Value value) {
  py::array_t<T> column(static_cast<py::ssize_t>(rows.size()));
  // This view skips bounds checks, so the loop must stay within the size allocated above. It has
  // to be taken while the array is still writeable, as pybind11 throws otherwise.
  auto v = column.template mutable_unchecked<1>();
  for (std::size_t p = 0; p < rows.size(); ++p) v(p) = value(rows[p]);
  // def_readonly stops a script rebinding the attribute but not writing to its elements, so the
  // array itself is made read-only, once it is filled.
  column.attr("flags").attr("writeable") = false;
  return column;
}

float OrNaN(const std::optional<float>& f) { return f ? *f : kNaN; }

std::complex<float> ZOf(const Complex& z) { return {z.re, z.im}; }

// Model name and timeout are checked first, so a bad argument raises ValueError before any
// analysis is run.
PyNecCheck CheckNec(const PyDesign& design, const std::string& model_name,
                    std::optional<double> timeout) {
  const NecModel model = ModelNamed(model_name);
  CheckNecTimeout(timeout);
  // limits and the lambda below refer to this local, so the work must have ended before this
  // function returns.
  std::atomic<bool> stop{false};
  NecLimits limits;
  limits.timeout_seconds = timeout;
  limits.stop = &stop;
  const NecCheck check = Interruptible(
      [&] {
        // The timeout and the stop flag go to CheckAgainstNec alone; this step is given neither.
        const DesignAnalysis a = AnalyseDesign(design.design, NameOf(design), AnalysisOptions{},
                                               design.details);
        return CheckAgainstNec(a, model, limits);
      },
      stop);
  // Thrown before any row is read, so a failed run never yields a partly filled result. pybind11
  // turns it into RuntimeError.
  if (!check.ok()) throw std::runtime_error(check.run.message);
  const std::vector<NecCheckRow>& rows = check.rows;
  PyNecCheck r;
  r.model = NecModelName(model);
  r.same_drive = check.same_drive;
  // Both branches are cast to py::object because a conditional needs one common type.
  r.note = check.same_drive ? py::object(py::none())
                            : py::object(py::str(NecDifferentDriveNote(design.design)));
  r.freq_mhz = Column<float>(rows, [](const NecCheckRow& row) { return row.Freq; });
  r.qyx_gain_dbi = Column<float>(rows, [](const NecCheckRow& row) { return OrNaN(row.QyxGainDb); });
  r.nec_gain_dbi = Column<float>(rows, [](const NecCheckRow& row) { return row.NecGainDb; });
  r.qyx_fb_db = Column<float>(rows, [](const NecCheckRow& row) { return OrNaN(row.QyxFbDb); });
  r.nec_fb_db = Column<float>(rows, [](const NecCheckRow& row) { return row.NecFbDb; });
  // A missing impedance becomes NaN in both parts, so neither can pass for a real figure.
  r.qyx_feed_z = Column<std::complex<float>>(rows, [](const NecCheckRow& row) {
    return row.QyxZfeed ? ZOf(*row.QyxZfeed) : std::complex<float>(kNaN, kNaN);
  });
  r.nec_feed_z =
      Column<std::complex<float>>(rows, [](const NecCheckRow& row) { return ZOf(row.NecZin); });
  r.table = NecCheckHeading(NameOf(design), design.design, model) + NecCheckTable(rows);
  return r;
}

}  // namespace

NecModel ModelNamed(const std::string& name) {
  const std::optional<NecModel> model = NecModelNamed(name);
  if (!model) throw py::value_error("model must be \"equivalent\" or \"stepped\", not \"" + name + "\"");
  return *model;
}

// No timeout passes and is left to the default. 0, -1, infinity and NaN raise ValueError, while
// 0.5 is accepted.
void CheckNecTimeout(const std::optional<double>& timeout) {
  if (timeout && !(std::isfinite(*timeout) && *timeout > 0)) {
    throw py::value_error("timeout must be a number of seconds above 0");
  }
}

void BindNec(py::module_& m) {
  m.def(
      "to_nec",
      [](const PyDesign& design, const std::string& model) {
        // The match is passed as a pointer into the caller's design, null when it has none, so it
        // is good only for this call.
        return NecDeck(design.design, ModelNamed(model), NecPattern::kGrid, 1,
                       design.details.match ? &*design.details.match : nullptr);
      },
      py::arg("design"), py::arg("model") = NecModelName(kDefaultNecModel),
      "The design as an NEC-2 card deck, one card per line: \"equivalent\" writes each\n"
      "element as the uniform element the analysis uses (at the band centre),\n"
      "\"stepped\" one wire per tube.");

  // No constructor is bound, so scripts get filled instances from check_nec.
  py::class_<PyNecCheck>(m, "NecCheck", "The sweep beside nec2c's figures for the same 19 frequencies: float32\n"
      "arrays (the feed impedances complex64, ohms at element 3), NaN where the\n"
      "analysis has no figure; table is the text qyx-batch --check-nec prints.")
      .def_readonly("model", &PyNecCheck::model)
      .def_readonly("same_drive", &PyNecCheck::same_drive,
                    "False when the deck cannot drive the antenna as the analysis does (a phased "
                    "design without a phasing line); note then says so")
      .def_readonly("note", &PyNecCheck::note)
      .def_readonly("freq_mhz", &PyNecCheck::freq_mhz)
      .def_readonly("qyx_gain_dbi", &PyNecCheck::qyx_gain_dbi)
      .def_readonly("nec_gain_dbi", &PyNecCheck::nec_gain_dbi)
      .def_readonly("qyx_fb_db", &PyNecCheck::qyx_fb_db)
      .def_readonly("nec_fb_db", &PyNecCheck::nec_fb_db)
      .def_readonly("qyx_feed_z", &PyNecCheck::qyx_feed_z)
      .def_readonly("nec_feed_z", &PyNecCheck::nec_feed_z)
      .def_readonly("table", &PyNecCheck::table);

  // Defined after the class is registered, so that the generated signature can show the Python
  // name of the return type. None for timeout arrives as an empty optional.
  m.def("check_nec", &CheckNec, py::arg("design"),
        py::arg("model") = NecModelName(kDefaultNecModel),
        py::arg("timeout") = py::none(),
        "Runs nec2c (found on PATH) on the design's deck, as qyx-batch --check-nec does, and "
        "sets its gain, F/B and feed impedance beside the analysis's; timeout in seconds "
        "(default: sized from the deck, as --nec-timeout). RuntimeError when nec2c cannot run "
        "or is stopped.");
}

}  // namespace qyx
