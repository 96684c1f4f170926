// qyx.Design and qyx.Element: a design read from a design file of either
// kind, built in code, compared and written back. Lengths and diameters are
// in the design's own unit (design.units: a TOML design's, inches for a
// fixed-column file or unless Design(units=...) says otherwise),
// frequencies MHz, the line impedance ohms; each length is stored in single
// precision as the design files' readers store it, float(value / units per
// inch), and handed out as the shortest decimal in the design's unit that
// reads back as that float: a rod typed as 4 mm is 4.0, not the float's
// 3.9999999850988384. Frequencies and ohms likewise.
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/design_warnings.h"
#include "io/label_text.h"
#include "design/design_file.h"
#include "design/design_reader.h"
#include "design/toml_design.h"
#include "formats/format_read.h"
#include "model/band_values.h"
#include "python/bindings.h"
#include "python/design_files.h"
#include "python/surroundings.h"
#include "records/format.h"

namespace py = pybind11;

namespace qyx {
namespace {

// One element: its tubes from the boom outwards, (diameter, length of one
// side), and the spacing to the next element, in the unit of the design it
// belongs to.
struct PyElement {
  std::vector<std::pair<double, double>> tubes;
  // 0 doubles as "no element follows": Build refuses a last element with any other value, and
  // ElementRepr leaves a 0 out. Nothing is checked when an element is made; its tubes and spacing
  // are judged when a design takes it in.
  double spacing = 0;
};

// Exact comparison of the doubles, with no tolerance. SameDesign relies on it through the vector
// comparison of two element lists, and Python's == on Element uses it too.
bool operator==(const PyElement& a, const PyElement& b) {
  return a.tubes == b.tubes && a.spacing == b.spacing;
}

}  // namespace
}  // namespace qyx

QYX_INITIALISED_ONLY(qyx::PyElement);

namespace qyx {
namespace {

const LengthUnit& UnitNamed(const std::string& name) {
  const LengthUnit* unit = LengthUnitNamed(name);
  if (unit == nullptr) {
    throw Failure("units must be one of \"in\", \"mm\", \"cm\", \"m\" or \"ft\"", "units");
  }
  return *unit;
}

// Gives the shape the readers' messages have, "Numel must be 3 to 35", which is also the wording
// ReadFailure splits to find a field name.
std::string RefusalMessage(const DesignRefusal& r) { return r.field + " must be " + r.allowed; }

// The label as a string; bytes that are not UTF-8 (a label typed in an old
// code page) show as U+FFFD, while the design keeps them as read.
py::str LabelString(const YagiDesign& d) {
  const std::string label = LabelOf(d);
  // Decoded by hand because the "replace" handler is needed: the ordinary string conversion raises
  // an error on bytes that are not UTF-8.
  PyObject* text = PyUnicode_DecodeUTF8(label.data(), static_cast<Py_ssize_t>(label.size()),
                                        "replace");
  if (text == nullptr) throw py::error_already_set();
  // The decoder returned a new reference, so it is stolen; borrowing it here would leak one string
  // per call.
  return py::reinterpret_steal<py::str>(text);
}

void SetLabel(YagiDesign& d, const std::string& label) {
  // The limit counts bytes, not characters: a label from Python arrives as UTF-8, so an "é" uses
  // two of them. The check must come before the memcpy below, which writes label.size() bytes into
  // a fixed array.
  if (label.size() > d.Label.size()) {
    throw Failure("Label must be at most " + std::to_string(d.Label.size()) + " bytes of text",
                  "Label");
  }
  // The readers' rule: one line, any other bytes (a TAB of a fixed-column
  // file, an escape of a TOML string); the writers and the outputs see to
  // what they may show.
  for (const char c : label) {
    if (c == '\n' || c == '\r') throw Failure("Label must be one line", "Label");
  }
  // Blanks fill the whole field first, so a shorter label ends in spaces and nothing of an earlier
  // label is left behind it. SameDesign compares the full field, padding included.
  d.Label.fill(' ');
  std::memcpy(d.Label.data(), label.data(), label.size());
}

constexpr const char* kPhased = "phased";
constexpr const char* kSingle = "single";

// A design's fields as Design(...) takes them.
struct Fields {
  // Raw text as given; SetLabel checks its length and line breaks when Build runs.
  std::string label;
  double freq_low = 0;
  double freq_high = 0;
  // Compared by its text with kPhased and kSingle. It decides which of line_zo and driven must be
  // present: Build refuses the one that does not belong as well as a missing one that does.
  std::string feed = kPhased;
  std::optional<double> line_zo;  // phased only
  std::optional<int> driven;      // single-fed only
  std::vector<PyElement> elements;
  // The key of a LengthUnit. It travels with the elements because their numbers mean nothing
  // without it: 4 with "mm" is stored as about 0.15748 inch, 4 with "in" as 4.
  std::string units = "in";       // of every length in elements
};

// Builds the design record; every element count, tube count and value is
// checked as a design file's would be, in the reader's order.
PyDesign Build(const Fields& f) {
  PyDesign p;
  // The unit is settled first because each length conversion below needs it, and because the
  // caller later reads the design back in this same unit.
  p.details.unit = &UnitNamed(f.units);
  const LengthUnit& unit = *p.details.unit;
  YagiDesign& d = p.design;
  SetLabel(d, f.label);
  if (f.feed == kPhased) {
    // The message speaks of the Python keyword, line_zo, while the failure's field carries the
    // design record's own name, TransZo. The other failures for feed values follow the same
    // pattern.
    if (!f.line_zo) throw Failure("line_zo must be given: the phasing line's impedance in ohms", "TransZo");
    if (f.driven) throw Failure("driven must be left out: a phased design drives elements 2 and 3", "DrivenEl");
    // A phased feed is stored with 3 as its driven element. FieldsOf and SameDesign do not look at
    // that number for a phased design, so Python sees driven as None.
    d.Feed = {FeedKind::kPhased, 3};
    d.TransZo = static_cast<float>(*f.line_zo);
  } else if (f.feed == kSingle) {
    if (f.line_zo) throw Failure("line_zo must be left out: a single-fed design has no phasing line", "TransZo");
    if (!f.driven) throw Failure("driven must be given: the number of the driven element", "DrivenEl");
    // The number is stored unchecked here; a value that does not suit the element count is left to
    // InMemoryRefusal, which runs once the whole record is filled.
    d.Feed = {FeedKind::kSingle, *f.driven};
  } else {
    throw Failure("feed must be \"phased\" or \"single\"", "feed");
  }
  const std::vector<PyElement>& elements = f.elements;
  // The true count is stored even when it is too large, so that InMemoryRefusal sees it and can
  // refuse it. Only the copying below is clamped.
  d.Numel = static_cast<int>(elements.size());
  d.FreqLow = static_cast<float>(f.freq_low);
  d.FreqHigh = static_cast<float>(f.freq_high);
  // The record holds a fixed number of elements. With kMaxElements + 5 given, Numel says so but
  // only the first kMaxElements are copied, which keeps the loop inside the record until the
  // refusal is raised.
  const int stored = std::min(d.Numel, kMaxElements);
  for (int i = 1; i <= stored; ++i) {
    const PyElement& e = elements[i - 1];
    // The same arrangement as for Numel: the real tube count is recorded for the check, and the
    // copy stops at kMaxSegments. The record counts elements and tubes from 1, the vectors from 0,
    // hence the i - 1 and j - 1.
    d.MaxSeg(i) = static_cast<int>(e.tubes.size());
    const int tubes = std::min(d.MaxSeg(i), kMaxSegments);
    for (int j = 1; j <= tubes; ++j) {
      d.SegDia(i, j) = InchesFrom(e.tubes[j - 1].first, unit);
      d.SegLen(i, j) = InchesFrom(e.tubes[j - 1].second, unit);
    }
    // The last element's spacing has no place in the record, so it is skipped here and tested
    // separately at the end of Build.
    if (i < d.Numel) d.ElSpace(i) = InchesFrom(e.spacing, unit);
  }
  // An empty field means that nothing was refused. This has to follow the filling of the record,
  // because it judges counts, frequencies and lengths as stored, after rounding to single
  // precision.
  if (const DesignRefusal r = InMemoryRefusal(d); !r.field.empty()) {
    throw Failure(RefusalMessage(r), r.field);
  }
  // InMemoryRefusal cannot see this value since it was never copied. The test stands after that
  // refusal because back() needs at least one element, and an empty list has been turned away by
  // then. For a five-element design the field reads "ElSpace(5)".
  if (elements.back().spacing != 0) {
    const std::string field = "ElSpace(" + std::to_string(d.Numel) + ")";
    throw Failure(field + " must be 0: the last element has none after it", field);
  }
  return p;
}

// The reverse of Build's copying loop. It trusts Numel and MaxSeg to be within the record's
// limits, so it must be given a design that has been checked.
std::vector<PyElement> ElementsOf(const YagiDesign& d, const LengthUnit& unit = Inches()) {
  std::vector<PyElement> elements;
  for (int i = 1; i <= d.Numel; ++i) {
    PyElement e;
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      // LengthValue gives the shortest decimal that reads back as the stored float, so feeding
      // these numbers to Build in the same unit restores the same record. replace() and pickling
      // depend on that.
      e.tubes.emplace_back(LengthValue(d.SegDia(i, j), unit), LengthValue(d.SegLen(i, j), unit));
    }
    // The last element keeps the default spacing of 0, which is just what Build demands of it; the
    // result can therefore be handed straight back to the constructor.
    if (i < d.Numel) e.spacing = LengthValue(d.ElSpace(i), unit);
    elements.push_back(std::move(e));
  }
  return elements;
}

bool Phased(const YagiDesign& d) { return d.Feed.kind == FeedKind::kPhased; }

// Takes a design apart into the arguments that would build it again. The unit matters only for the
// elements and the units key, so the properties for frequency, feed, line_zo and driven call it
// with the default of inches.
Fields FieldsOf(const YagiDesign& d, const LengthUnit& unit = Inches()) {
  Fields f;
  f.units = std::string(unit.key);
  f.label = LabelOf(d);
  // A frequency typed as 14.1 is held as the float 14.1000003814697265625; the shortest decimal
  // that reads back as that float is 14.1 again.
  f.freq_low = ShortestFloatValue(d.FreqLow);
  f.freq_high = ShortestFloatValue(d.FreqHigh);
  f.feed = Phased(d) ? kPhased : kSingle;
  if (Phased(d)) {
    // One of line_zo and driven is set and the other stays empty, matching the pair of refusals in
    // Build and giving None for the property that does not apply.
    f.line_zo = ShortestFloatValue(d.TransZo);
  } else {
    f.driven = d.Feed.DrivenEl;
  }
  f.elements = ElementsOf(d, unit);
  return f;
}

// The keys must stay equal to the constructor's keyword names: replace() and the unpickler pass
// this dict on as **fields. replace() also uses its keys as the list of names it accepts besides
// the ground and stack keywords.
py::dict FieldsDict(const Fields& f) {
  py::dict kw;
  kw["label"] = f.label;
  kw["freq_low"] = f.freq_low;
  kw["freq_high"] = f.freq_high;
  kw["feed"] = f.feed;
  // An empty optional becomes None, which the constructor takes as "not given". The py::object
  // wrapper gives both branches of the conditional one type.
  kw["line_zo"] = f.line_zo ? py::object(py::float_(*f.line_zo)) : py::none();
  kw["driven"] = f.driven ? py::object(py::int_(*f.driven)) : py::none();
  kw["elements"] = f.elements;
  kw["units"] = f.units;
  return kw;
}

// Compares the electrical and mechanical record alone. The unit, boom mounting, match, feedline,
// ground, stack and file name live outside YagiDesign and play no part, so a design equals its
// in_units() copy.
bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  if (a.Label != b.Label || a.Numel != b.Numel || a.FreqLow != b.FreqLow ||
      a.FreqHigh != b.FreqHigh || a.Feed.kind != b.Feed.kind) {
    return false;
  }
  // Only the value that belongs to the feed kind is compared; the kinds are known to be equal
  // here, so testing a for Phased is enough.
  if (Phased(a) ? a.TransZo != b.TransZo : a.Feed.DrivenEl != b.Feed.DrivenEl) return false;
  // Both lists are taken in inches whatever units the designs are shown in. Going through
  // ElementsOf limits the comparison to elements and tubes in use and ignores what the rest of the
  // record's fixed arrays hold.
  return ElementsOf(a) == ElementsOf(b);
}

// A number behind `word` in `text` ("line 12" in "..., line 12, ..."),
// at the start when `at_start`; nothing when it is not there.
std::optional<int> NumberAfter(std::string_view text, std::string_view word, bool at_start) {
  const std::size_t at = text.find(word);
  if (at == std::string_view::npos || (at_start && at != 0)) return std::nullopt;
  std::size_t end = at + word.size();
  int n = 0;
  bool digits = false;
  for (; end < text.size() && IsDigit(text[end]); ++end, digits = true) n = n * 10 + (text[end] - '0');
  // The word without a digit right behind it counts as absent, so "line of" gives nothing instead
  // of 0.
  if (!digits) return std::nullopt;
  return n;
}

// The place of a design file's fault, as the readers' one-line message
// names it behind the path: "line 12, column 9: diameter must be ...",
// "line 2: Numel must be 3 to 35", or the record engine's report of a
// failed read, "Data format error (code 1236), reading line 3 of unit 2,
// ...". The field is the name before " must be".
DesignFailure ReadFailure(const std::string& path, const std::string& message) {
  DesignFailure f = Failure(message, "", path);
  std::string_view rest(message);
  // The path is removed first because the "line " test needs the place to stand at the very start,
  // and because a path may itself contain ": " or digits. The failure's own message keeps the
  // path.
  if (rest.starts_with(path + ": ")) rest.remove_prefix(path.size() + 2);
  if (const std::optional<int> line = NumberAfter(rest, "line ", true)) {
    f.line = line;
    f.column = NumberAfter(rest, ", column ", false);
    const std::size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) {
      const std::string_view cause = rest.substr(colon + 2);
      const std::size_t must = cause.find(" must be ");
      // A name with a space in it is taken for part of a sentence rather than a field, and the
      // field then stays empty.
      if (must != std::string_view::npos && cause.substr(0, must).find(' ') == std::string_view::npos) {
        f.field = std::string(cause.substr(0, must));
      }
    }
  } else {
    f.line = NumberAfter(rest, "reading line ", false);
  }
  return f;
}

// A design file's kind, by its name as qyx-batch --convert tells it.
DesignKind KindOf(const std::string& path) {
  // Goes by the name alone, without opening the file, and the ending is matched with its case:
  // "beam.TOML" is a fixed-column file here. Reading does not use this function, since
  // ReadAnyDesign is given no kind.
  constexpr std::string_view kToml = ".toml";
  constexpr std::string_view kMaa = ".maa";
  if (std::string_view(path).ends_with(kMaa)) return DesignKind::kMaa;
  return std::string_view(path).ends_with(kToml) ? DesignKind::kToml : DesignKind::kFixedColumn;
}

PyDesign Read(const FilePath& named, std::optional<std::pair<double, double>> band,
              bool ignore_ground) {
  const std::string& path = named.bytes;
  DesignReadOptions options;
  options.ignore_ground = ignore_ground;
  // The band is checked before the file is touched, so a bad pair is a ValueError about the
  // argument whatever the path holds.
  if (band) {
    options.band = BandOf(band->first, band->second);
    if (!options.band) throw py::value_error("band must be (low, high) in MHz with 0 < low < high");
  }
  DesignRead r;
  {
    // Other Python threads may run while the file is read. Nothing in this block may touch a
    // Python object; the outcome comes back in r, and warnings and errors are raised after the
    // block has taken the lock again.
    py::gil_scoped_release unlocked;
    r = ReadAnyDesign(path, options);
  }
  // What the file holds that QYX models differently: Python warnings.
  for (const std::string& w : r.warnings) {
    const std::string text = path + ": " + w;
    // With a warnings filter set to "error", PyErr_WarnEx has already set an exception and returns
    // non-zero; it must be passed on at once. Warnings are given before the check for failure, so
    // a file that is refused still shows those gathered on the way.
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }
  if (!r.ok()) throw ReadFailure(path, r.error);
  return PyDesign{r.design, path, r.details};
}

}  // namespace

// Turns Python's cable name and length into a Feedline held in inches. It remembers the unit the
// length was typed in, so "100ft" is shown in feet later even when the design is in millimetres.
Feedline FeedlineFrom(const std::string& cable, const py::object& length) {
  Feedline line;
  line.cable = CoaxCableNamed(cable);
  if (line.cable == nullptr) throw py::value_error("feedline must be one of " + CoaxCableNames());
  const LengthUnit& metres = *LengthUnitNamed("m");
  std::optional<double> inches;
  if (py::isinstance<py::str>(length)) {
    const std::string text = length.cast<std::string>();
    // Text without a recognised unit leaves line.unit null and inches empty; text whose number
    // cannot be parsed leaves inches empty too. Both end in the one message below.
    line.unit = UnitAtEnd(text);
    if (line.unit) inches = ParseLength(text, *line.unit);
  } else if (py::isinstance<py::float_>(length) || py::isinstance<py::int_>(length)) {
    line.unit = &metres;
    // per_inch is the number of units in an inch, so metres are divided by it: 30 / 0.0254 is
    // about 1181.1 inches.
    inches = length.cast<double>() / metres.per_inch;
  }
  if (!inches) {
    throw py::value_error(
        "feedline_length must be a length with its unit such as \"30m\" or \"100ft\", or a "
        "number of metres");
  }
  line.length = static_cast<float>(*inches);
  // line.unit can be followed here because inches is filled only on paths that set the unit first.
  // The prefix turns the fault's text into one about the Python keyword, such as feedline_length.
  if (const std::optional<std::string> fault = FeedlineFault(line, *line.unit)) {
    throw py::value_error("feedline_" + *fault);
  }
  return line;
}

namespace {

void Write(const PyDesign& p, const FilePath& named, bool overwrite) {
  const std::string& path = named.bytes;
  std::string why;
  std::string error;
  // Starts as failed, but that start value is not reported when the bytes could not be made: the
  // test of why comes first and throws, so error is read only after StoreFile has run.
  StoreOutcome outcome = StoreOutcome::kFailed;
  if (p.details.match && KindOf(path) != DesignKind::kToml) {
    // Only the TOML design holds a match; the matched design is never
    // stored without it.
    throw Failure(path + ": the design has a match, which only a TOML design holds: name it .toml",
                  "", path);
  }
  // The three refusals for match, feedline and place come before any bytes are made, so an
  // existing file at the path is left as it was. Each concerns data outside YagiDesign that the
  // other two formats would drop without a word.
  if (p.details.feedline && KindOf(path) != DesignKind::kToml) {
    throw Failure(path +
                      ": the design has a line to the shack, which only a TOML design holds: name "
                      "it .toml, or write with_feedline(None)",
                  "", path);
  }
  if ((!p.details.ground.IsFree() || !p.details.stack.IsSingle()) &&
      KindOf(path) != DesignKind::kToml) {
    // Nor is a beam over its ground or in its stack stored in free space.
    throw Failure(path + ": the design stands " +
                      (p.details.ground.IsFree() ? "in a stack" : "over ground") +
                      ", which only a TOML design holds: name it .toml",
                  "", path);
  }
  {
    // Formatting and storing work on C++ data alone, so the lock is released for both. The results
    // are left in why, error and outcome, and turned into Python exceptions once the lock is held
    // again.
    py::gil_scoped_release unlocked;
    const std::string bytes = DesignFileBytes(p.design, KindOf(path), why, p.details);
    // An empty why means the bytes are good. With a reason present the file system is not touched,
    // whatever overwrite says.
    if (why.empty()) outcome = StoreFile(path, bytes, overwrite, error);
  }
  if (!why.empty()) {
    // "SegLen(1,2) 1234.5 does not fit ..." and "SegDia(1,4) 0.0004 shows as
    // 0 ...": the field stands first; in "it would not read back (line 13:
    // SegDia(1,4) must be above 0)" the reader's message names it.
    std::string field;
    if (why.find(" does not fit ") != std::string::npos ||
        why.find(" shows as 0 ") != std::string::npos) {
      field = why.substr(0, why.find(' '));
    } else if (const std::size_t open = why.find("(line "); open != std::string::npos) {
      field = ReadFailure("", why.substr(open + 1, why.size() - open - 2)).field;
    }
    throw Failure(path + ": " + why, field, path);
  }
  if (outcome == StoreOutcome::kExists) {
    // FileExistsError is a kind of OSError, so a caller that catches OSError gets this case and
    // the failed store below alike.
    PyErr_SetObject(PyExc_FileExistsError,
                    py::str(path + ": the file exists; write(path, overwrite=True) replaces it")
                        .ptr());
    throw py::error_already_set();
  }
  if (outcome == StoreOutcome::kFailed) {
    PyErr_SetString(PyExc_OSError, error.c_str());
    throw py::error_already_set();
  }
}

std::string ElementRepr(const PyElement& e) {
  std::string text = "Element(tubes=[";
  for (std::size_t j = 0; j < e.tubes.size(); ++j) {
    if (j) text += ", ";
    // Python's own repr of a float is used so that 4.0 prints as 4.0, with just enough digits to
    // read back as the same double.
    text += "(" + py::repr(py::float_(e.tubes[j].first)).cast<std::string>() + ", " +
            py::repr(py::float_(e.tubes[j].second)).cast<std::string>() + ")";
  }
  text += "]";
  // 0 is the constructor's default, so leaving it out loses nothing: the text, evaluated in
  // Python, gives an equal element as long as its numbers are finite.
  if (e.spacing != 0) text += ", spacing=" + py::repr(py::float_(e.spacing)).cast<std::string>();
  return text + ")";
}

}  // namespace

void BindDesign(py::module_& m) {
  // Element is registered before Design so that the signatures pybind11 writes into Design's
  // docstrings can show the Python name of the type.
  py::class_<PyElement>(m, "Element", "One element of a design.\n"
      "\n"
      "tubes: its tube segments from the boom outwards, each (diameter, length) in\n"
      "the design's units, the length that of one side of the boom (a one-tube\n"
      "element's length is half the element's); 1 to 7 of them.\n"
      "spacing: to the next element; 0 on the last element.")
      .def(py::init([](const std::vector<std::pair<double, double>>& tubes, double spacing) {
             return PyElement{tubes, spacing};
           }),
           py::arg("tubes"), py::arg("spacing") = 0.0)
      .def_property_readonly("tubes", [](const PyElement& e) { return e.tubes; })
      .def_property_readonly("spacing", [](const PyElement& e) { return e.spacing; })
      .def(py::self == py::self)
      .def(py::pickle([](const PyElement& e) { return py::make_tuple(e.tubes, e.spacing); },
                      [](const py::tuple& state) {
                        // Read by position, in the order the line above writes them: tubes, then
                        // spacing. Design pickles carry Element objects in their field dict, so a
                        // change here reaches those as well.
                        return PyElement{state[0].cast<std::vector<std::pair<double, double>>>(),
                                         state[1].cast<double>()};
                      }))
      .def("__repr__", [](py::handle self) {
        // Element.__new__(Element) makes an object whose __init__ has not run. The method takes a
        // bare handle so that it can test for that before casting, and repr still answers.
        if (!HoldsValue(self, typeid(PyElement))) return NeverInitialisedRepr(self);
        return ElementRepr(self.cast<const PyElement&>());
      });

  py::class_<PyDesign>(m, "Design",
      "A Yagi-Uda design: elements from the rear, swept from freq_low to freq_high\n"
      "(MHz). feed=\"phased\" drives elements 2 and 3, joined by the crossed phasing\n"
      "line of impedance line_zo (ohms); feed=\"single\" drives element `driven`\n"
      "alone, with no line.\n"
      "\n"
      "Design.read(path) loads a design file of either kind (fixed-column or TOML);\n"
      "Design(...) builds one in code with the limits of a design file (3 to 35\n"
      "elements phased, 1 to 35 single-fed, 1 to 7 tubes, every frequency,\n"
      "diameter and length above 0), refused with qyx.DesignError. A design does\n"
      "not change once made; replace() gives a changed copy.")
      .def(py::init([](std::string label, double freq_low, double freq_high, std::string feed,
                       std::optional<double> line_zo, std::optional<int> driven,
                       std::vector<PyElement> elements, std::string units, py::object ground,
                       py::object height, py::object stack, py::object stack_spacing,
                       py::object stack_direction) {
             // Build checks the design proper; the fields are handed over in the order Fields
             // declares them, so the two lists must be kept in step.
             PyDesign p = Build(Fields{std::move(label), freq_low, freq_high, std::move(feed),
                                       line_zo, driven, std::move(elements), std::move(units)});
             // The ground and stack come second because their lengths are in the design's unit,
             // which Build has put into p.details by then.
             ApplyPlace(p.details, {ground, height, stack, stack_spacing, stack_direction});
             return p;
           }),
           py::kw_only(), py::arg("label") = "", py::arg("freq_low"), py::arg("freq_high"),
           py::arg("feed") = kPhased, py::arg("line_zo") = py::none(),
           py::arg("driven") = py::none(), py::arg("elements"), py::arg("units") = "in",
           py::arg("ground") = py::none(), py::arg("height") = py::none(),
           py::arg("stack") = py::none(), py::arg("stack_spacing") = py::none(),
           py::arg("stack_direction") = py::none())
      .def_static("read", &Read, py::arg("path"), py::kw_only(), py::arg("band") = py::none(),
                  py::arg("ignore_ground") = false,
                  "Reads a design file, fixed-column, TOML, a NEC-2 deck or a .maa file (told\n"
                  "by its content); qyx.DesignError gives the programs' message and names the\n"
                  "file, line, column and field of a fault. band=(low, high) in MHz sweeps that\n"
                  "band instead of the file's own (a NEC-2 deck's FR card; a .maa file's\n"
                  "frequency, 1 % either side); ignore_ground=True reads a deck's or .maa\n"
                  "file's ground as free space instead of refusing it. What the file holds\n"
                  "that QYX models differently (a wire conductivity, say) is a UserWarning.")
      .def("write", &Write, py::arg("path"), py::arg("overwrite") = false,
           "Writes the design file qyx-batch --convert writes for this design: a TOML\n"
           "design when path ends in .toml, a .maa file when it ends in .maa (single-fed\n"
           "designs only), the fixed-column file qyx reads otherwise\n"
           "(which holds only phased designs whose values fit its columns, rounded to\n"
           "their decimals). Through a temporary file renamed into place; an existing\n"
           "file (the one it was read from included) is replaced only with\n"
           "overwrite=True.")
      .def("replace",
           [](const PyDesign& p, const py::kwargs& given) {
             py::dict changes = py::dict(given);
             // Must run before the loop: FieldsDict has no key for ground, height or the stack, so
             // a place keyword still in changes there would be refused as unknown.
             const PlaceKeywords place = TakePlaceKeywords(changes);
             py::dict fields = FieldsDict(FieldsOf(p.design, *p.details.unit));
             for (const auto& [key, value] : changes) {
               // units is a key of fields, so it needs its own refusal. Accepting it would reread
               // the same numbers in the new unit, turning a 4 mm rod into one of 4 inches.
               const bool units = py::str(key).cast<std::string>() == "units";
               if (!fields.contains(key) || units) {
                 throw py::type_error(
                     "replace() has no field " + py::repr(key).cast<std::string>() +
                     (units ? "; in_units() gives the design in another unit" : ""));
               }
               fields[key] = value;
             }
             // The copy is made by calling the Python constructor, so the changed fields go
             // through Build's checks like a new design's. It starts with an empty file name, and
             // the result's file is therefore None.
             PyDesign changed = py::type::of<PyDesign>()(**fields).cast<PyDesign>();
             changed.details.boom = p.details.boom;
             // Carried over as it stands, without being sized again: a design moved to another
             // band keeps its old hairpin length.
             changed.details.match = p.details.match;
             changed.details.feedline = p.details.feedline;
             changed.details.feed_gap = p.details.feed_gap;
             changed.details.boom_ends = p.details.boom_ends;
             // A gamma's or T's rod must still stand on the changed design.
             if (p.details.match) {
               if (const std::optional<MatchFault> fault =
                       RodMatchFault(changed.design, *p.details.match, *p.details.unit)) {
                 throw py::value_error("[match] " + fault->message +
                                       ": replace() keeps the match, which no longer fits");
               }
             }
             // The old ground and stack go in first and the given keywords are applied on top. In
             // the other order the copy would undo what the caller asked for.
             changed.details.ground = p.details.ground;
             changed.details.stack = p.details.stack;
             ApplyPlace(changed.details, place);
             return changed;
           },
           "A copy with the given fields (label, freq_low, freq_high, feed, line_zo, driven, "
           "elements; ground, height, stack, stack_spacing, stack_direction) changed, checked as "
           "a new design; elements and lengths in the design's units.")
      .def("in_units",
           [](const PyDesign& p, const std::string& units) {
             // Copies the design with its details and file name and then changes the unit pointer
             // alone. The stored floats stay in inches, so 0.15748 inch simply shows as 4.0 in
             // "mm", and going back and forth rounds nothing.
             PyDesign q = p;
             q.details.unit = &UnitNamed(units);
             return q;
           },
           py::arg("units"),
           "The same design (the same stored values) with its lengths given in another unit: "
           "\"in\", \"mm\", \"cm\", \"m\" or \"ft\". It is written in that unit too.")
      .def_property_readonly("units", [](const PyDesign& p) { return std::string(p.details.unit->key); },
                             "The unit of every length of the design: \"in\", \"mm\", \"cm\", "
                             "\"m\" or \"ft\".")
      .def_property_readonly(
          "boom",
          [](const PyDesign& p) -> py::object {
            if (!p.details.boom) return py::none();
            py::dict d;
            d["diameter"] = LengthValue(p.details.boom->diameter, *p.details.unit);
            d["mounting"] = BoomMountingName(p.details.boom->mounting);
            // The boom's ends, where the design gives them.
            const BoomEnds& b = p.details.boom_ends;
            // An end that the design does not give is left out of the dict, not set to 0, so that
            // "not given" can be told from a real length of zero.
            for (const auto& [key, value] : {std::pair{"length", b.length},
                                             std::pair{"rear_overhang", b.rear_overhang},
                                             std::pair{"front_overhang", b.front_overhang}}) {
              if (value) d[key] = LengthValue(*value, *p.details.unit);
            }
            return d;
          },
          "How the elements are mounted on the boom, as the TOML design's [boom] table gives "
          "it: {\"diameter\": in the design's units, \"mounting\": \"insulated\", \"bonded\" "
          "or \"none\"}, with \"length\", \"rear_overhang\" and \"front_overhang\" where "
          "it gives them; None when the design does not say.")
      .def_property_readonly(
          "feed_gap",
          [](const PyDesign& p) -> py::object {
            if (!p.details.feed_gap) return py::none();
            return py::float_(LengthValue(*p.details.feed_gap, *p.details.unit));
          },
          "The gap between the fed element's halves, as the TOML design's [feed] gives it, "
          "in the design's units; None when it gives none (the cut sheet takes the band's "
          "default).")
      .def_property_readonly(
          "match",
          [](const PyDesign& p) -> py::object {
            if (!p.details.match) return py::none();
            const MatchNetwork& n = *p.details.match;
            const LengthUnit& unit = *p.details.unit;
            py::dict d;
            d["kind"] = MatchKindName(n.kind);
            d["z0"] = ShortestFloatValue(n.z0);
            // Each kind shows just the fields that describe it. The last branch takes whatever is
            // neither a hairpin, a rod match nor a quarter-wave section and gives its ratio, so a
            // new kind needs a branch of its own here, and its fields added to the pickle below.
            if (n.kind == MatchKind::kHairpin) {
              d["wire"] = LengthValue(n.wire_diameter, unit);
              d["spacing"] = LengthValue(n.spacing, unit);
              d["length"] = LengthValue(n.length, unit);
            } else if (IsRodMatch(n.kind)) {
              d["rod_diameter"] = LengthValue(n.rod_diameter, unit);
              d["rod_spacing"] = LengthValue(n.rod_spacing, unit);
              d["rod_length"] = LengthValue(n.rod_length, unit);
              d["capacitance"] = ShortestFloatValue(n.capacitance_pf);
              d["step_up"] = ShortestFloatValue(n.step_up);
              d["shunt_nh"] = ShortestFloatValue(n.shunt_nh);
            } else if (n.kind == MatchKind::kQuarterWave) {
              if (!n.cable.empty()) d["cable"] = n.cable;
              d["cable_z0"] = ShortestFloatValue(n.cable_z0);
              d["velocity"] = ShortestFloatValue(n.velocity);
              d["length"] = LengthValue(n.length, unit);
            } else {
              d["ratio"] = ShortestFloatValue(n.ratio);
            }
            return d;
          },
          "What brings the feed to the line, as the TOML design's [match] table gives it: "
          "{\"kind\": \"hairpin\", \"z0\": ohms, \"wire\", \"spacing\", \"length\": in the "
          "design's units}, {\"kind\": \"balun\", \"z0\", \"ratio\"}, {\"kind\": \"gamma\" or "
          "\"t-match\", \"z0\", \"rod_diameter\", \"rod_spacing\", \"rod_length\", "
          "\"capacitance\" (pF), \"step_up\", \"shunt_nh\"} or {\"kind\": \"quarter-wave\", \"z0\", "
          "\"cable\", \"cable_z0\", \"velocity\", \"length\"}; None when it has none "
          "(qyx.size_match sizes one).")
      .def_property_readonly(
          "feedline",
          [](const PyDesign& p) -> py::object {
            if (!p.details.feedline) return py::none();
            const Feedline& line = *p.details.feedline;
            // A line without a unit of its own follows the design's, and changes with in_units();
            // one typed as "30m" stays 30.0 in "m" whatever unit the design has.
            const LengthUnit& unit = line.unit ? *line.unit : *p.details.unit;
            py::dict d;
            d["cable"] = std::string(line.cable->name);
            d["length"] = LengthValue(line.length, unit);
            d["unit"] = std::string(unit.key);
            return d;
          },
          "The coaxial line from the feed (or the match) to the shack, as the TOML design's "
          "[feedline] table gives it: {\"cable\": \"RG-213\", \"length\": 30.0, \"unit\": "
          "\"m\"}; None when it has none. qyx.analyse gives its loss and what the shack sees.")
      .def(
          "with_feedline",
          [](const PyDesign& p, const std::optional<std::string>& cable, const py::object& length) {
            PyDesign q = p;
            // Without a cable the line is removed, and a length given along with it is refused
            // instead of being ignored. The design itself is not touched: the change is made on
            // the copy.
            if (!cable) {
              if (!length.is_none()) throw py::value_error("a feedline_length needs a feedline");
              q.details.feedline.reset();
              return q;
            }
            if (length.is_none()) throw py::value_error("a feedline needs its length");
            q.details.feedline = FeedlineFrom(*cable, length);
            return q;
          },
          py::arg("cable"), py::arg("length") = py::none(),
          "A copy with the line to the shack: a cable of the table (\"RG-213\", \"LMR-400\", "
          "...) and its length, a str with its unit (\"30m\", \"100ft\") or a number of "
          "metres; with_feedline(None) leaves the line out. Written to a TOML design's "
          "[feedline].")
      .def_property_readonly(
          "ground", [](const PyDesign& p) { return GroundDict(p.details.ground, *p.details.unit); },
          "Where the beam stands, as the TOML design's [ground] table gives it: {\"kind\": "
          "\"perfect\", a named ground or \"real\", \"height\": in the design's units, and a "
          "real ground's \"permittivity\" and \"conductivity\" (S/m)}; None in free space.")
      .def_property_readonly(
          "stack", [](const PyDesign& p) { return StackDict(p.details.stack, *p.details.unit); },
          "The stack of identical beams fed in phase, as the TOML design's [stack] table gives "
          "it: {\"count\", \"spacing\" (boom to boom, in the design's units), \"direction\": "
          "\"vertical\" or \"horizontal\"}; None for one beam.")
      .def_property_readonly("label", [](const PyDesign& p) { return LabelString(p.design); })
      .def_property_readonly("freq_low", [](const PyDesign& p) { return FieldsOf(p.design).freq_low; })
      .def_property_readonly("freq_high", [](const PyDesign& p) { return FieldsOf(p.design).freq_high; })
      .def_property_readonly("feed", [](const PyDesign& p) { return FieldsOf(p.design).feed; })
      .def_property_readonly("line_zo", [](const PyDesign& p) { return FieldsOf(p.design).line_zo; },
                             "The phasing line's impedance, ohms; None for a single-fed design.")
      .def_property_readonly("driven", [](const PyDesign& p) { return FieldsOf(p.design).driven; },
                             "The driven element of a single-fed design; None for a phased one.")
      .def_property_readonly("elements",
                             [](const PyDesign& p) { return ElementsOf(p.design, *p.details.unit); })
      .def_property_readonly("boom_ft",
                             [](const PyDesign& p) { return ShortestFloatValue(BoomFtOf(p.design)); },
                             "The sum of the spacings, in feet, as qyx prints it.")
      .def_property_readonly(
          "boom_length",
          [](const PyDesign& p) { return BoomLength(p.design, *p.details.unit); },
          "The sum of the spacings, element 1 to the last, in the design's units: each spacing "
          "as given, the sum to a float's precision.")
      .def_property_readonly("warnings", [](const PyDesign& p) { return DesignWarnings(p.design); },
                             "What is almost certainly a typing error, as qyx-batch warns of it.")
      .def_property_readonly(
          "file",
          [](const PyDesign& p) -> py::object {
            // An empty string stands for "built in code" inside PyDesign and becomes None here.
            // FilePath is used for the conversion so that the path is handled as the arguments of
            // read() and write() are.
            return p.file.empty() ? py::none() : py::cast(FilePath{p.file});
          },
          "The path it was read from; None for a design built in code.")
      .def(py::pickle(
          [](const PyDesign& p) {
            const YagiDesign& d = p.design;
            py::object boom = py::none();
            if (p.details.boom) {
              const BoomMount& b = *p.details.boom;
              const BoomEnds& ends = p.details.boom_ends;
              // The boom's and match's lengths are pickled as stored, in inches, not in the
              // design's unit. A float widened to a Python float and cast back is the same float,
              // so nothing is lost. An end not given is pickled as None.
              boom = py::make_tuple(b.diameter, BoomMountingName(b.mounting), ends.length,
                                    ends.rear_overhang, ends.front_overhang);
            }
            py::object match = py::none();
            if (p.details.match) {
              const MatchNetwork& n = *p.details.match;
              // The unpickler reads these fifteen items by position, and treats the first six as
              // the older form. New fields must go at the end, with a new length accepted there.
              match = py::make_tuple(MatchKindName(n.kind), n.z0, n.wire_diameter, n.spacing,
                                     n.length, n.ratio, n.rod_diameter, n.rod_spacing,
                                     n.rod_length, n.capacitance_pf, n.step_up, n.shunt_nh,
                                     n.cable, n.cable_z0, n.velocity);
            }
            // The label is pickled as the whole fixed field, blanks included, beside the dict of
            // constructor fields. The dict's lengths are in the design's unit, which it names
            // itself under "units".
            py::tuple state = py::make_tuple(py::bytes(d.Label.data(), d.Label.size()),
                                             FieldsDict(FieldsOf(d, *p.details.unit)),
                                             py::cast(FilePath{p.file}), boom, match,
                                             p.details.feed_gap);
            // A design without a line to the shack and in free space keeps
            // the six items it had before lines; one with a line adds it; one
            // over ground or in a stack adds the line (or None), its ground
            // and its stack.
            py::object line = py::none();
            if (p.details.feedline) {
              const Feedline& l = *p.details.feedline;
              // An empty string marks a line with no unit of its own, so that after unpickling it
              // still follows the design's unit.
              line = py::make_tuple(std::string(l.cable->name), l.length,
                                    l.unit ? std::string(l.unit->key) : std::string());
            }
            const bool placed = !p.details.ground.IsFree() || !p.details.stack.IsSingle();
            if (!placed && !p.details.feedline) return state;
            if (!placed) return py::tuple(state + py::make_tuple(line));
            // line is None here for a design without one, which keeps the ground at index 7 and
            // the stack at index 8. Their two dicts give lengths in the design's unit, unlike the
            // boom and match items.
            return py::tuple(state + py::make_tuple(line,
                                                    GroundDict(p.details.ground, *p.details.unit),
                                                    StackDict(p.details.stack, *p.details.unit)));
          },
          [](const py::tuple& state) {
            // Four items before designs held a match, five before they held a
            // feed gap, six before a line to the shack, seven before their
            // ground and stack.
            if (state.size() < 4 || state.size() > 9 || state.size() == 8) {
              throw std::runtime_error("not the state of a qyx.Design");
            }
            // Goes through the constructor, so a pickled state has to pass Build's checks. It also
            // sets details.unit, which each of the checks below needs.
            PyDesign p = py::type::of<PyDesign>()(**state[1].cast<py::dict>()).cast<PyDesign>();
            const std::string label = state[0].cast<std::string>();
            // The exact size is required because the bytes replace the whole label field the
            // constructor filled; a shorter string would leave part of that label standing.
            if (label.size() != p.design.Label.size()) {
              throw std::runtime_error("not the state of a qyx.Design");
            }
            std::memcpy(p.design.Label.data(), label.data(), label.size());
            // The name as the file system has it, as pickled.
            PyObject* file = PyUnicode_EncodeFSDefault(state[2].cast<py::str>().ptr());
            if (file == nullptr) throw py::error_already_set();
            p.file = py::reinterpret_steal<py::bytes>(file).cast<std::string>();
            // The boom and the match are held to the TOML design's rules, as
            // a file edited by hand is.
            if (!state[3].is_none()) {
              // Two items before booms held their ends.
              const py::tuple b = state[3].cast<py::tuple>();
              if (b.size() != 2 && b.size() != 5) {
                throw std::runtime_error("not the state of a qyx.Design");
              }
              const std::optional<BoomMounting> kind =
                  BoomMountingNamed(b[1].cast<std::string>());
              if (!kind) throw std::runtime_error("not the state of a qyx.Design");
              const BoomMount boom{b[0].cast<float>(), *kind};
              BoomEnds ends;
              if (b.size() == 5) {
                // None becomes an empty optional. In the two-item form the ends keep their
                // defaults, as BoomEnds is made.
                ends.length = b[2].cast<std::optional<float>>();
                ends.rear_overhang = b[3].cast<std::optional<float>>();
                ends.front_overhang = b[4].cast<std::optional<float>>();
              }
              // The key joined to "boom." tells the caller which entry was refused. Throwing
              // part-way leaves nothing behind, as p is a local design not yet handed to Python.
              if (const DetailFault fault = CheckBoomEnds(ends, *p.details.unit); !fault.ok()) {
                throw Failure("[boom] " + fault.message, "boom." + fault.key);
              }
              p.details.boom_ends = ends;
              if (const DetailFault fault = CheckBoom(boom, *p.details.unit); !fault.ok()) {
                throw Failure("[boom] " + fault.message, "boom." + fault.key);
              }
              p.details.boom = boom;
            }
            if (state.size() >= 5 && !state[4].is_none()) {
              // Six fields from a hairpin's or balun's older pickle.
              const py::tuple t = state[4].cast<py::tuple>();
              if (t.size() != 6 && t.size() != 15) {
                throw std::runtime_error("not the state of a qyx.Design");
              }
              const std::optional<MatchKind> named = MatchKindNamed(t[0].cast<std::string>());
              if (!named) throw std::runtime_error("not the state of a qyx.Design");
              MatchNetwork match;
              match.kind = *named;
              match.z0 = t[1].cast<float>();
              match.wire_diameter = t[2].cast<float>();
              match.spacing = t[3].cast<float>();
              match.length = t[4].cast<float>();
              match.ratio = t[5].cast<float>();
              // With six items the rod and quarter-wave fields stay at MatchNetwork's own
              // defaults, and the checks that follow judge them like given ones.
              if (t.size() == 15) {
                match.rod_diameter = t[6].cast<float>();
                match.rod_spacing = t[7].cast<float>();
                match.rod_length = t[8].cast<float>();
                match.capacitance_pf = t[9].cast<float>();
                match.step_up = t[10].cast<float>();
                match.shunt_nh = t[11].cast<float>();
                match.cable = t[12].cast<std::string>();
                match.cable_z0 = t[13].cast<float>();
                match.velocity = t[14].cast<float>();
              }
              // The match is checked by itself first, and against the design's elements only when
              // that finds no fault, so the more basic fault is the one reported.
              std::optional<MatchFault> fault = MatchNetworkFault(match, *p.details.unit);
              if (!fault) fault = RodMatchFault(p.design, match, *p.details.unit);
              if (fault) throw Failure("[match] " + fault->message, "match." + fault->field);
              p.details.match = match;
            }
            if (state.size() >= 6 && !state[5].is_none()) {
              const float gap = state[5].cast<float>();
              if (const DetailFault fault = CheckFeedGap(gap, *p.details.unit); !fault.ok()) {
                throw Failure("[feed] " + fault.message, "feed.gap");
              }
              p.details.feed_gap = gap;
            }
            if (state.size() >= 7 && !state[6].is_none()) {
              const auto [cable, length, unit] =
                  state[6].cast<std::tuple<std::string, float, std::string>>();
              Feedline line;
              line.cable = CoaxCableNamed(cable);
              line.length = length;
              line.unit = unit.empty() ? nullptr : LengthUnitNamed(unit);
              // A name the tables do not know is treated as a damaged state. The unit is tested
              // only when one was pickled, since null is the proper value for an empty string.
              if (line.cable == nullptr || (!unit.empty() && line.unit == nullptr)) {
                throw std::runtime_error("not the state of a qyx.Design");
              }
              // Checked in the design's unit because line.unit may be null here, unlike in
              // FeedlineFrom, where it is set by this point.
              if (const std::optional<std::string> fault = FeedlineFault(line, *p.details.unit)) {
                throw Failure("[feedline] " + *fault, "feedline.length");
              }
              p.details.feedline = line;
            }
            // The ground and stack by the checks of the keywords.
            if (state.size() == 9) {
              // Tested before PlaceOfDicts so that any other type is reported as a bad state.
              if (!(state[7].is_none() || py::isinstance<py::dict>(state[7])) ||
                  !(state[8].is_none() || py::isinstance<py::dict>(state[8]))) {
                throw std::runtime_error("not the state of a qyx.Design");
              }
              try {
                // Runs once details.unit is in place, since the heights and spacings in the dicts
                // are in that unit. Wrong value types and missing keys become the general "not the
                // state" error; a failure raised for a value out of its limits passes through with
                // its own message.
                ApplyPlace(p.details, PlaceOfDicts(state[7], state[8]));
              } catch (const py::cast_error&) {
                throw std::runtime_error("not the state of a qyx.Design");
              } catch (const py::error_already_set&) {  // a key left out
                throw std::runtime_error("not the state of a qyx.Design");
              }
            }
            return p;
          }))
      .def("__len__", [](const PyDesign& p) { return p.design.Numel; })
      .def("__eq__",
           [](const PyDesign& a, const py::object& b) -> py::object {
             // NotImplemented lets Python ask the other operand and then fall back to identity, so
             // comparing with an unrelated object gives False and not an error. It is a shared
             // object, hence the borrowed reference.
             if (!py::isinstance<PyDesign>(b)) {
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             }
             return py::bool_(SameDesign(a.design, b.cast<const PyDesign&>().design));
           })
      .def("__repr__", [](py::handle self) {
        // As for Element: a Design whose __init__ has not run has no PyDesign to cast to, so this
        // test must come before the cast.
        if (!HoldsValue(self, typeid(PyDesign))) return NeverInitialisedRepr(self);
        const PyDesign& p = self.cast<const PyDesign&>();
        const Fields f = FieldsOf(p.design);
        return "<qyx.Design " + py::repr(LabelString(p.design)).cast<std::string>() + ", " +
               std::to_string(p.design.Numel) + " elements, " +
               py::repr(py::float_(p.design.FreqLow)).cast<std::string>() + "-" +
               py::repr(py::float_(p.design.FreqHigh)).cast<std::string>() + " MHz, " +
               (f.driven ? "element " + std::to_string(*f.driven) + " driven" : "phased") + ">";
      });
}

}  // namespace qyx
