// qyx.size_match and qyx.cut_sheet: what the builder takes from a design,
// the match to the line (sized as qyx-batch --match sizes it, nec2c's view
// beside) and the cut sheet of qyx-batch --cut-sheet, lengths in the
// design's own unit.
#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "construction/cut_sheet.h"
#include "construction/feed_match.h"
#include "design/length_units.h"
#include "io/shown_text.h"
#include "nec/match_sizing.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace qyx {
namespace {

// What SizeMatchFor returns: every field is filled once, and the Python properties only read it
// back. The py::object members are counted Python references, so a Match is built, copied and
// destroyed with the GIL held, never on the thread that does the sizing.
struct PyMatch {
  PyDesign design;
  std::string kind;
  std::string units;
  std::string sized_in;  // "qyx" or "nec"
  int driven = 0;
  double centre_mhz = 0;
  std::complex<double> feed_before, feed_after;
  // These four go together: numbers for a hairpin, None for every other kind. A default-made
  // py::object is a null handle and not None, so SizeMatchFor has to assign each one here, and the
  // three objects further down, before it returns.
  py::object needed_reactance, hairpin_reactance, inductance_nh, hairpin_length;
  double old_length = 0, new_length = 0;
  py::object beside;
  py::object qyx_sizing;
  py::object line_z;
  std::string report;
};

struct PyCutSheet {
  std::string units;
  // Each read of `rows` from Python builds a new list around the same dicts. Appending to that
  // list leaves the sheet as it was, while a change inside a row's dict is seen at the next read.
  std::vector<py::dict> rows;
  double boom_length = 0;
  double boom_total = 0, rear_overhang = 0, front_overhang = 0, gap = 0;
  std::vector<std::string> notes;
  // Handed out as str, which pybind11 decodes as UTF-8 at each read, so both have to hold valid
  // UTF-8.
  std::string text, csv;
};

}  // namespace
}  // namespace qyx

// The macro specialises a pybind11 template, which cannot be done from inside qyx, so the
// namespaces are closed above and opened again below. The getters of def_readonly take their
// object through this caster, so reading a field of a Match made by __new__ alone raises
// TypeError.
QYX_INITIALISED_ONLY(qyx::PyMatch);
QYX_INITIALISED_ONLY(qyx::PyCutSheet);

namespace qyx {
namespace {

// Ohms as their floats' shortest decimals: 28.418089, not 28.418088912963867.
std::complex<double> ComplexOf(const Complex& z) {
  return {ShortestFloatValue(z.re), ShortestFloatValue(z.im)};
}

// A figure the sizing holds as a float in a double (a frequency, an SWR).
double FloatFigure(double value) { return ShortestFloatValue(static_cast<float>(value)); }

// A hairpin's wire or spacing: a number in the design's unit, or a length
// with its unit ("3mm"); the default when None. Inches, as qyx-batch parses
// --hairpin-wire, and above 0 as the float it is stored as.
float HairpinLengthOf(const py::object& given, const char* fallback, const LengthUnit& unit,
                      const char* names = "wire and spacing") {
  // Stays empty when the input gives no length, so a NaN, an infinity or an object of the wrong
  // type all end at the one refusal below, with the same message.
  std::optional<double> inches;
  if (given.is_none()) {
    // The fallback carries its own unit, so a default of "3mm" is the same wire in an inch design
    // as in a metric one. The callers for rods test for None first and do not reach this branch.
    inches = ParseLength(fallback, unit);
  } else if (py::isinstance<py::str>(given)) {
    inches = ParseLength(given.cast<std::string>(), unit);
  } else {
    try {
      const double value = given.cast<double>();
      // per_inch counts the design's units in one inch, so dividing gives inches: a bare 3 in a
      // millimetre design is 3 / 25.4, about 0.118.
      if (std::isfinite(value)) inches = value / unit.per_inch;
    } catch (const py::cast_error&) {
      // Neither a number nor a length: refused below.
    }
  }
  // The test is made on the float and not the double: 1e-50 is above 0 as a double but becomes 0
  // as a float, and is refused.
  if (!inches || !PositiveMeasure(static_cast<float>(*inches))) {
    throw py::value_error(
        std::string(names) + " take a length above 0 (3mm, 0.125in; a bare number in the design's " +
        std::string(unit.plural) + ")");
  }
  return static_cast<float>(*inches);
}

// `value` is worked out before the call whatever `has` says, so a caller's expression must be
// valid even where the answer is None.
py::object NumberOrNone(bool has, double value) {
  return has ? py::object(py::float_(value)) : py::none();
}

// Checks every argument first and fills a MatchAsked, then runs SizeMatch through Interruptible,
// then turns the result into Python values. Keeping the checks in front means that a ValueError
// costs no nec2c run, and that the worker thread gets plain C++ values with no Python object among
// them.
PyMatch SizeMatchFor(const PyDesign& design, const std::string& kind, double z0,
                     const py::object& wire, const py::object& spacing,
                     const std::optional<std::string>& size_in,
                     const std::string& model_name, std::optional<double> timeout,
                     const FilePath& out, const py::object& rod_diameter,
                     const py::object& rod_spacing, const std::optional<std::string>& cable) {
  // The enum serves the tests on kind below; the string is kept for the messages, for `asked` and
  // for the result's own `kind`.
  const std::optional<MatchKind> match_kind = MatchKindNamed(kind);
  if (!match_kind) {
    throw py::value_error("kind takes " + std::string(kMatchKindsText) + ", not \"" +
                          ShownText(kind) + "\"");
  }
  if (size_in && *size_in != "qyx" && *size_in != "nec") {
    throw py::value_error("size_in takes \"qyx\" (QYX's model), \"nec\" (nec2c) or None (nec2c "
                          "where it is installed), not \"" + ShownText(*size_in) + "\"");
  }
  const NecModel model = ModelNamed(model_name);
  const float line_z0 = StoredOhms(z0, "z0 must be the line's impedance in ohms, above 0");
  CheckNecTimeout(timeout);
  // One unit serves both ways: bare numbers coming in are read in it, and every length in the
  // result is given in it.
  const LengthUnit& unit = *design.details.unit;
  MatchAsked asked;
  asked.kind = kind;
  asked.z0 = line_z0;
  // The defaults are filled in for a hairpin alone. For the other kinds a wire or spacing that was
  // given is refused instead of being silently ignored, which works only because None still means
  // "not given" at this point.
  if (kind == "hairpin") {
    asked.wire = HairpinLengthOf(wire, "3mm", unit);
    asked.spacing = HairpinLengthOf(spacing, "25mm", unit);
  } else if (!wire.is_none() || !spacing.is_none()) {
    throw py::value_error("wire and spacing are the hairpin's: a " + kind + " takes neither");
  }
  // No default is put in for a rod left at None: its field in `asked` stays as it was made, so
  // SizeMatch can tell that the caller did not choose.
  if (IsRodMatch(*match_kind)) {
    const char* rods = "rod_diameter and rod_spacing";
    if (!rod_diameter.is_none()) asked.rod_diameter = HairpinLengthOf(rod_diameter, "", unit, rods);
    if (!rod_spacing.is_none()) asked.rod_spacing = HairpinLengthOf(rod_spacing, "", unit, rods);
  } else if (!rod_diameter.is_none() || !rod_spacing.is_none()) {
    throw py::value_error("rod_diameter and rod_spacing are a gamma's or T match's: a " + kind +
                          " takes neither");
  }
  if (cable) {
    if (*match_kind != MatchKind::kQuarterWave) {
      throw py::value_error("cable is a quarter-wave transformer's: a " + kind + " takes none");
    }
    asked.cable = *cable;
  }
  // None becomes kAuto. Any string but "qyx" and "nec" was refused above, so the last arm can only
  // mean "qyx"; a new engine name needs its own arm here as well as in that check.
  asked.size_in = !size_in ? SizeIn::kAuto : *size_in == "nec" ? SizeIn::kNec : SizeIn::kQyx;
  asked.nec_model = model;
  asked.qyx_hint = "size_in=\"qyx\"";
  // `asked` holds a pointer to this flag, and the worker uses both by reference. They can live on
  // this stack frame because Interruptible waits for the work to end before it returns or throws.
  std::atomic<bool> stop{false};
  asked.limits.timeout_seconds = timeout;
  asked.limits.stop = &stop;
  // The lambda runs on another thread without the GIL, so it must not touch `wire`, `spacing` or
  // any other Python object. No `keep` is passed: after a Ctrl-C the sizing is dropped and the
  // KeyboardInterrupt carries no `result`. An exception thrown by SizeMatch comes out of this
  // call.
  const SizedMatch sized =
      Interruptible([&] { return SizeMatch(design.design, design.details, asked); }, stop);
  const MatchSizing& s = sized.sizing;
  const std::string name = ShownText(NameOf(design));
  if (!sized.ok()) {
    const std::string message = name + ": no " + kind + " match: " + s.error;
    // nec2c that could not run is the cross-check's RuntimeError; any
    // other reason is the design's.
    if (sized.in_nec && s.error.starts_with("nec2c: ")) throw std::runtime_error(message);
    throw Failure(message, "", design.file);
  }

  PyMatch m;
  // The file name is left empty because the matched design is not what the source file holds, so
  // NameOf calls it "(design)". The details come from the sizing, since those carry the match.
  m.design = PyDesign{s.design, "", s.details};
  m.kind = kind;
  m.units = std::string(unit.key);
  m.sized_in = sized.in_nec ? "nec" : "qyx";
  m.driven = s.driven;
  m.centre_mhz = FloatFigure(s.centre_mhz);
  m.feed_before = ComplexOf(s.feed_before);
  m.feed_after = ComplexOf(s.feed_after);
  const bool hairpin = kind == "hairpin";
  m.needed_reactance = NumberOrNone(hairpin, s.needed_reactance);
  m.hairpin_reactance = NumberOrNone(hairpin, s.hairpin_reactance);
  m.inductance_nh = NumberOrNone(hairpin, s.inductance_nh);
  // match->length is read for every kind, also where NumberOrNone then answers None, so a sizing
  // that is ok must have its match set.
  m.hairpin_length = NumberOrNone(hairpin, LengthValue(s.details.match->length, unit));
  m.old_length = LengthValue(static_cast<float>(s.old_length), unit);
  m.new_length = LengthValue(static_cast<float>(s.new_length), unit);
  m.beside = py::none();
  if (sized.figures) {
    const BesideFigures& f = *sized.figures;
    py::dict beside;
    beside["engine"] = f.engine;
    beside["freq_mhz"] = FloatFigure(f.mhz);
    beside["feed_z"] = ComplexOf(f.feed);
    // The line's impedance and the SWR can each be missing while the feed is known, so each
    // becomes None by itself. Both arms are made py::object because the conditional needs one
    // common type.
    beside["line_z"] = f.line ? py::object(py::cast(ComplexOf(*f.line))) : py::none();
    beside["swr"] = f.swr ? py::object(py::float_(FloatFigure(*f.swr))) : py::none();
    m.beside = beside;
  }
  m.qyx_sizing = py::none();
  // QYX's own sizing can be there and still have failed; `qyx_sizing` then stays None, and no dict
  // of figures from a failed sizing is handed out.
  if (sized.qyx_sizing && sized.qyx_sizing->ok()) {
    const MatchSizing& q = *sized.qyx_sizing;
    py::dict own;
    own["feed_before"] = ComplexOf(q.feed_before);
    own["feed_after"] = ComplexOf(q.feed_after);
    own["old_length"] = LengthValue(static_cast<float>(q.old_length), unit);
    own["new_length"] = LengthValue(static_cast<float>(q.new_length), unit);
    // Whatever is not a hairpin takes the cable branch, so another kind that gets a QYX sizing
    // beside it needs a branch of its own, or it would be reported with a cable's keys.
    if (q.details.match->kind == MatchKind::kHairpin) {
      own["hairpin_reactance"] = q.hairpin_reactance;
      own["hairpin_length"] = LengthValue(q.details.match->length, unit);
    } else {  // a quarter-wave's: the cable it would want, and the one it takes
      own["ideal_cable_z0"] = q.ideal_cable_z0;
      own["cable"] = q.details.match->cable;
    }
    m.qyx_sizing = own;
  }
  {
    // The value the sizing holds for the line comes first; only without one is it worked out from
    // the feed through the match. That uses the unrounded s.feed_after, not the shortened decimals
    // already put in `m`.
    const std::optional<Complex> line =
        s.line_at_centre ? s.line_at_centre : AtTheLine(s.feed_after, *s.details.match, s.centre_mhz);
    m.line_z = line ? py::object(py::cast(ComplexOf(*line))) : py::none();
  }
  // `out` is used here and nowhere else, as a name in the report. Taking it as a FilePath lets a
  // script pass the same str, bytes or path object that it will later write to.
  m.report = sized.Report(name, ShownText(out.bytes));
  return m;
}

// MakeCutSheet does the working in inches; this function converts each figure to the design's unit
// and lays the elements out as dicts, in the sheet's order.
PyCutSheet CutSheetFor(const PyDesign& design, const std::string& cut_step) {
  // A step that is none is the caller's mistake, not the design's.
  if (!cut_step.empty() && !ParseCutStep(cut_step, *design.details.unit)) {
    throw py::value_error(CutStepFault(cut_step));
  }
  const CutSheet sheet = MakeCutSheet(design.design, design.details, cut_step);
  if (!sheet.ok()) {
    throw Failure(ShownText(NameOf(design)) + ": no cut sheet: " + sheet.error, "", design.file);
  }
  const YagiDesign& d = design.design;
  const LengthUnit& unit = *design.details.unit;
  // A sheet's length, a sum of stored lengths in double, as the shortest
  // decimal that reads back as its float: 137.8, not 137.7999948501587.
  auto length = [&](double inches) { return LengthValue(static_cast<float>(inches), unit); };
  PyCutSheet c;
  c.units = std::string(unit.key);
  for (const CutElement& e : sheet.elements) {
    py::dict row;
    row["element"] = e.number;
    row["position"] = length(e.position);
    row["full_length"] = length(e.full_length);
    // None and not 0 where no correction applies, so a script can tell that case from a correction
    // that comes to zero; `half` below follows the same rule.
    row["correction"] = e.correction ? py::object(py::float_(length(*e.correction))) : py::none();
    std::vector<std::pair<double, double>> tubes;
    // Segments count from 1 and MaxSeg is included: an element with 3 gives j = 1, 2, 3. The
    // diameters and lengths come from the design `d` and not the sheet, so they are before any
    // correction, unlike `exposed`, which is taken from the sheet.
    for (int j = 1; j <= d.MaxSeg(e.number); ++j) {
      tubes.emplace_back(length(d.SegDia(e.number, j)), length(d.SegLen(e.number, j)));
    }
    // Reaches Python as a list of (diameter, length) tuples through the converters of
    // pybind11/stl.h; without that header the assignment would not compile.
    row["tubes"] = tubes;
    row["from_rear"] = length(e.from_rear);
    row["tip"] = length(e.tip);
    std::vector<double> exposed;
    for (const double x : e.exposed) exposed.push_back(length(x));
    row["exposed"] = exposed;
    row["half"] = e.half ? py::object(py::float_(length(*e.half))) : py::none();
    c.rows.push_back(std::move(row));
  }
  // Converted from the sheet's own totals in inches, not added up from the rows, so the rounding
  // of each row does not build up in them.
  c.boom_length = length(sheet.boom_length);
  c.boom_total = length(sheet.boom_total);
  c.rear_overhang = length(sheet.rear_overhang);
  c.front_overhang = length(sheet.front_overhang);
  c.gap = length(sheet.gap);
  c.notes = sheet.notes;
  // Both texts are made now from the same sheet as the rows, so the three share one set of
  // lengths, and reading a property later works nothing out.
  c.text = CutSheetText(sheet, d, design.details, NameOf(design));
  c.csv = CutSheetCsv(sheet, d, design.details);
  return c;
}

}  // namespace

// Each class is registered before the function that returns it, so that pybind11 can write its
// Python name in that function's signature. Neither class binds an __init__, so calling
// qyx.Match() or qyx.CutSheet() raises TypeError; they come from the two functions.
void BindConstruction(py::module_& m) {
  py::class_<PyMatch>(m, "Match",
      "A match sized for a design, as qyx-batch --match sizes it. design: the matched\n"
      "design, with its [match] table (design.write(path) saves what --match writes).\n"
      "Lengths in `units`, the design's; impedances complex, ohms; the hairpin's\n"
      "figures None for a balun. beside: how the other engine (nec2c, or QYX's model\n"
      "when sized in nec2c) sees the matched design at its band centre, a dict of\n"
      "engine, freq_mhz, feed_z, line_z (through the match) and swr; None where it\n"
      "gave none (the report says why). qyx_sizing: sized in nec2c, QYX's own sizing\n"
      "of the same hairpin or quarter-wave beside, a dict of feed_before, feed_after,\n"
      "old_length, new_length, and hairpin_reactance and hairpin_length (a hairpin's)\n"
      "or ideal_cable_z0 and cable (a quarter-wave's); None otherwise. sized_in:\n"
      "\"nec\" or \"qyx\", where it was sized. report: the text qyx-batch prints.")
      .def_readonly("design", &PyMatch::design)
      .def_readonly("kind", &PyMatch::kind)
      .def_readonly("units", &PyMatch::units)
      .def_readonly("sized_in", &PyMatch::sized_in)
      .def_readonly("driven", &PyMatch::driven, "The element the match feeds.")
      .def_readonly("centre_mhz", &PyMatch::centre_mhz,
                    "The band centre the match is sized at, as the sizing engine runs it.")
      .def_readonly("feed_before", &PyMatch::feed_before)
      .def_readonly("feed_after", &PyMatch::feed_after,
                    "The feed with the driven element cut for the match.")
      .def_readonly("needed_reactance", &PyMatch::needed_reactance,
                    "The feed reactance the hairpin's L network needs, ohms.")
      .def_readonly("hairpin_reactance", &PyMatch::hairpin_reactance, "Ohms, inductive.")
      .def_readonly("inductance_nh", &PyMatch::inductance_nh)
      .def_readonly("hairpin_length", &PyMatch::hairpin_length,
                    "The hairpin as a shorted stub, from the feed to the short.")
      .def_readonly("old_length", &PyMatch::old_length,
                    "The driven element's outer tube (one side), before.")
      .def_readonly("new_length", &PyMatch::new_length, "The same tube cut for the match.")
      .def_readonly("beside", &PyMatch::beside)
      .def_readonly("qyx_sizing", &PyMatch::qyx_sizing)
      .def_readonly("line_z", &PyMatch::line_z,
                    "The line through the match at the band centre as the sizing engine sees it "
                    "(a gamma's or T's from nec2c's run with the capacitor in place).")
      .def_readonly("report", &PyMatch::report);

  // The py::arg entries pair with SizeMatchFor's parameters by position, so an option has to be
  // added at the same place in both. `wire` and `spacing` default to None and not to "3mm" and
  // "25mm": with real lengths as defaults, every balun would be refused for having them.
  m.def("size_match", &SizeMatchFor, py::arg("design"), py::kw_only(),
        py::arg("kind") = "hairpin", py::arg("z0") = 50.0, py::arg("wire") = py::none(),
        py::arg("spacing") = py::none(), py::arg("size_in") = py::none(),
        py::arg("model") = NecModelName(kDefaultNecModel), py::arg("timeout") = py::none(),
        py::arg("out") = "(matched design)", py::arg("rod_diameter") = py::none(),
        py::arg("rod_spacing") = py::none(), py::arg("cable") = py::none(),
        "Sizes a match onto a line of z0 ohms at the band centre, as qyx-batch --match:\n"
        "kind=\"hairpin\" cuts the driven element short and puts a hairpin of `wire` at\n"
        "`spacing` centres across the feed (numbers in the design's units, or lengths\n"
        "with a unit, \"3mm\"; 3 mm at 25 mm unless given), kind=\"balun\" a 4:1 balun,\n"
        "kind=\"gamma\" or \"t-match\" rods of rod_diameter at rod_spacing from the driven\n"
        "element (sized in nec2c alone), kind=\"quarter-wave\" a quarter wave of `cable`\n"
        "(the nearest common cable unless named) from the resonant feed.\n"
        "It is sized on nec2c's feed (the deck of `model`) where nec2c is installed,\n"
        "else on QYX's; size_in=\"qyx\" or \"nec\" asks for one (sized_in says which\n"
        "was used); timeout in seconds for each nec2c run. `out` is the name the report's\n"
        "heading gives the matched design (nothing is written). ValueError for a\n"
        "request qyx-batch refuses; qyx.DesignError when the design cannot be matched\n"
        "so; RuntimeError when nec2c, asked to size it, cannot run.");

  py::class_<PyCutSheet>(m, "CutSheet",
      "A design's cut sheet, as qyx-batch --cut-sheet gives it. rows: one dict per\n"
      "element from the rear, element, position (from element 1), full_length (tip to\n"
      "tip as cut, the boom correction included), correction (None where none applies)\n"
      "and tubes ((diameter, length of one side) from the boom out, as the design gives\n"
      "them); from_rear (where it is drilled, from the boom's rear end), tip (from the\n"
      "boom's centre line to each tip, as cut), exposed (each tube's exposed length as\n"
      "cut, one side) and half (a fed element's half, from the gap to the tip; None for\n"
      "the others); in `units`, the design's. boom_length: element 1 to the last;\n"
      "boom_total: the boom's rear end to its front end, rear_overhang and front_overhang\n"
      "the boom behind element 1 and beyond the last; gap: between a fed element's\n"
      "halves. text and csv: --cut-sheet's and --cut-sheet --csv's bytes.")
      .def_readonly("units", &PyCutSheet::units)
      .def_readonly("rows", &PyCutSheet::rows)
      .def_readonly("boom_length", &PyCutSheet::boom_length)
      .def_readonly("boom_total", &PyCutSheet::boom_total)
      .def_readonly("rear_overhang", &PyCutSheet::rear_overhang)
      .def_readonly("front_overhang", &PyCutSheet::front_overhang)
      .def_readonly("gap", &PyCutSheet::gap)
      .def_readonly("notes", &PyCutSheet::notes)
      .def_readonly("text", &PyCutSheet::text)
      .def_readonly("csv", &PyCutSheet::csv);

  // Unlike size_match's options, cut_step may be given by position, as in cut_sheet(d, "1mm"). It
  // is a plain string, so None raises TypeError; leaving it out is how a script asks for the
  // unit's default.
  m.def("cut_sheet", &CutSheetFor, py::arg("design"), py::arg("cut_step") = "",
        "The design's cut sheet; qyx.DesignError when the boom is too thick for the "
        "published correction or cut_step is no step. cut_step: what the text rounds\n"
        "lengths to cut to, as qyx-batch --cut-step takes it ('1mm', '1/16in', a bare\n"
        "number in the design's unit, or 'none'); '' for the unit's default, 0.5 mm in a\n"
        "metric design and 1/32 in in an inch or foot one. rows and csv are never rounded.");
}

}  // namespace qyx
