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
  double spacing = 0;
};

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

std::string RefusalMessage(const DesignRefusal& r) { return r.field + " must be " + r.allowed; }

// The label as a string; bytes that are not UTF-8 (a label typed in an old
// code page) show as U+FFFD, while the design keeps them as read.
py::str LabelString(const YagiDesign& d) {
  const std::string label = LabelOf(d);
  PyObject* text = PyUnicode_DecodeUTF8(label.data(), static_cast<Py_ssize_t>(label.size()),
                                        "replace");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

void SetLabel(YagiDesign& d, const std::string& label) {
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
  d.Label.fill(' ');
  std::memcpy(d.Label.data(), label.data(), label.size());
}

constexpr const char* kPhased = "phased";
constexpr const char* kSingle = "single";

// A design's fields as Design(...) takes them.
struct Fields {
  std::string label;
  double freq_low = 0;
  double freq_high = 0;
  std::string feed = kPhased;
  std::optional<double> line_zo;  // phased only
  std::optional<int> driven;      // single-fed only
  std::vector<PyElement> elements;
  std::string units = "in";       // of every length in elements
};

// Builds the design record; every element count, tube count and value is
// checked as a design file's would be, in the reader's order.
PyDesign Build(const Fields& f) {
  PyDesign p;
  p.details.unit = &UnitNamed(f.units);
  const LengthUnit& unit = *p.details.unit;
  YagiDesign& d = p.design;
  SetLabel(d, f.label);
  if (f.feed == kPhased) {
    if (!f.line_zo) throw Failure("line_zo must be given: the phasing line's impedance in ohms", "TransZo");
    if (f.driven) throw Failure("driven must be left out: a phased design drives elements 2 and 3", "DrivenEl");
    d.Feed = {FeedKind::kPhased, 3};
    d.TransZo = static_cast<float>(*f.line_zo);
  } else if (f.feed == kSingle) {
    if (f.line_zo) throw Failure("line_zo must be left out: a single-fed design has no phasing line", "TransZo");
    if (!f.driven) throw Failure("driven must be given: the number of the driven element", "DrivenEl");
    d.Feed = {FeedKind::kSingle, *f.driven};
  } else {
    throw Failure("feed must be \"phased\" or \"single\"", "feed");
  }
  const std::vector<PyElement>& elements = f.elements;
  d.Numel = static_cast<int>(elements.size());
  d.FreqLow = static_cast<float>(f.freq_low);
  d.FreqHigh = static_cast<float>(f.freq_high);
  const int stored = std::min(d.Numel, kMaxElements);
  for (int i = 1; i <= stored; ++i) {
    const PyElement& e = elements[i - 1];
    d.MaxSeg(i) = static_cast<int>(e.tubes.size());
    const int tubes = std::min(d.MaxSeg(i), kMaxSegments);
    for (int j = 1; j <= tubes; ++j) {
      d.SegDia(i, j) = InchesFrom(e.tubes[j - 1].first, unit);
      d.SegLen(i, j) = InchesFrom(e.tubes[j - 1].second, unit);
    }
    if (i < d.Numel) d.ElSpace(i) = InchesFrom(e.spacing, unit);
  }
  if (const DesignRefusal r = InMemoryRefusal(d); !r.field.empty()) {
    throw Failure(RefusalMessage(r), r.field);
  }
  if (elements.back().spacing != 0) {
    const std::string field = "ElSpace(" + std::to_string(d.Numel) + ")";
    throw Failure(field + " must be 0: the last element has none after it", field);
  }
  return p;
}

std::vector<PyElement> ElementsOf(const YagiDesign& d, const LengthUnit& unit = Inches()) {
  std::vector<PyElement> elements;
  for (int i = 1; i <= d.Numel; ++i) {
    PyElement e;
    for (int j = 1; j <= d.MaxSeg(i); ++j) {
      e.tubes.emplace_back(LengthValue(d.SegDia(i, j), unit), LengthValue(d.SegLen(i, j), unit));
    }
    if (i < d.Numel) e.spacing = LengthValue(d.ElSpace(i), unit);
    elements.push_back(std::move(e));
  }
  return elements;
}

bool Phased(const YagiDesign& d) { return d.Feed.kind == FeedKind::kPhased; }

Fields FieldsOf(const YagiDesign& d, const LengthUnit& unit = Inches()) {
  Fields f;
  f.units = std::string(unit.key);
  f.label = LabelOf(d);
  f.freq_low = ShortestFloatValue(d.FreqLow);
  f.freq_high = ShortestFloatValue(d.FreqHigh);
  f.feed = Phased(d) ? kPhased : kSingle;
  if (Phased(d)) {
    f.line_zo = ShortestFloatValue(d.TransZo);
  } else {
    f.driven = d.Feed.DrivenEl;
  }
  f.elements = ElementsOf(d, unit);
  return f;
}

py::dict FieldsDict(const Fields& f) {
  py::dict kw;
  kw["label"] = f.label;
  kw["freq_low"] = f.freq_low;
  kw["freq_high"] = f.freq_high;
  kw["feed"] = f.feed;
  kw["line_zo"] = f.line_zo ? py::object(py::float_(*f.line_zo)) : py::none();
  kw["driven"] = f.driven ? py::object(py::int_(*f.driven)) : py::none();
  kw["elements"] = f.elements;
  kw["units"] = f.units;
  return kw;
}

bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  if (a.Label != b.Label || a.Numel != b.Numel || a.FreqLow != b.FreqLow ||
      a.FreqHigh != b.FreqHigh || a.Feed.kind != b.Feed.kind) {
    return false;
  }
  if (Phased(a) ? a.TransZo != b.TransZo : a.Feed.DrivenEl != b.Feed.DrivenEl) return false;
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
  if (rest.starts_with(path + ": ")) rest.remove_prefix(path.size() + 2);
  if (const std::optional<int> line = NumberAfter(rest, "line ", true)) {
    f.line = line;
    f.column = NumberAfter(rest, ", column ", false);
    const std::size_t colon = rest.find(": ");
    if (colon != std::string_view::npos) {
      const std::string_view cause = rest.substr(colon + 2);
      const std::size_t must = cause.find(" must be ");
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
  if (band) {
    options.band = BandOf(band->first, band->second);
    if (!options.band) throw py::value_error("band must be (low, high) in MHz with 0 < low < high");
  }
  DesignRead r;
  {
    py::gil_scoped_release unlocked;
    r = ReadAnyDesign(path, options);
  }
  // What the file holds that QYX models differently: Python warnings.
  for (const std::string& w : r.warnings) {
    const std::string text = path + ": " + w;
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }
  if (!r.ok()) throw ReadFailure(path, r.error);
  return PyDesign{r.design, path, r.details};
}

void Write(const PyDesign& p, const FilePath& named, bool overwrite) {
  const std::string& path = named.bytes;
  std::string why;
  std::string error;
  StoreOutcome outcome = StoreOutcome::kFailed;
  if (p.details.match && KindOf(path) != DesignKind::kToml) {
    // Only the TOML design holds a match; the matched design is never
    // stored without it.
    throw Failure(path + ": the design has a match, which only a TOML design holds: name it .toml",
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
    py::gil_scoped_release unlocked;
    const std::string bytes = DesignFileBytes(p.design, KindOf(path), why, p.details);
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
    text += "(" + py::repr(py::float_(e.tubes[j].first)).cast<std::string>() + ", " +
            py::repr(py::float_(e.tubes[j].second)).cast<std::string>() + ")";
  }
  text += "]";
  if (e.spacing != 0) text += ", spacing=" + py::repr(py::float_(e.spacing)).cast<std::string>();
  return text + ")";
}

}  // namespace

void BindDesign(py::module_& m) {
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
                        return PyElement{state[0].cast<std::vector<std::pair<double, double>>>(),
                                         state[1].cast<double>()};
                      }))
      .def("__repr__", [](py::handle self) {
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
             PyDesign p = Build(Fields{std::move(label), freq_low, freq_high, std::move(feed),
                                       line_zo, driven, std::move(elements), std::move(units)});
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
             const PlaceKeywords place = TakePlaceKeywords(changes);
             py::dict fields = FieldsDict(FieldsOf(p.design, *p.details.unit));
             for (const auto& [key, value] : changes) {
               const bool units = py::str(key).cast<std::string>() == "units";
               if (!fields.contains(key) || units) {
                 throw py::type_error(
                     "replace() has no field " + py::repr(key).cast<std::string>() +
                     (units ? "; in_units() gives the design in another unit" : ""));
               }
               fields[key] = value;
             }
             PyDesign changed = py::type::of<PyDesign>()(**fields).cast<PyDesign>();
             changed.details.boom = p.details.boom;
             changed.details.match = p.details.match;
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
            return d;
          },
          "How the elements are mounted on the boom, as the TOML design's [boom] table gives "
          "it: {\"diameter\": in the design's units, \"mounting\": \"insulated\", \"bonded\" "
          "or \"none\"}; None when the design does not say.")
      .def_property_readonly(
          "match",
          [](const PyDesign& p) -> py::object {
            if (!p.details.match) return py::none();
            const MatchNetwork& n = *p.details.match;
            const LengthUnit& unit = *p.details.unit;
            py::dict d;
            d["kind"] = MatchKindName(n.kind);
            d["z0"] = ShortestFloatValue(n.z0);
            if (n.kind == MatchKind::kHairpin) {
              d["wire"] = LengthValue(n.wire_diameter, unit);
              d["spacing"] = LengthValue(n.spacing, unit);
              d["length"] = LengthValue(n.length, unit);
            } else {
              d["ratio"] = ShortestFloatValue(n.ratio);
            }
            return d;
          },
          "What brings the feed to the line, as the TOML design's [match] table gives it: "
          "{\"kind\": \"hairpin\", \"z0\": ohms, \"wire\", \"spacing\", \"length\": in the "
          "design's units} or {\"kind\": \"balun\", \"z0\", \"ratio\"}; None when it has none "
          "(qyx.size_match sizes one).")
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
            return p.file.empty() ? py::none() : py::cast(FilePath{p.file});
          },
          "The path it was read from; None for a design built in code.")
      .def(py::pickle(
          [](const PyDesign& p) {
            const YagiDesign& d = p.design;
            py::object boom = py::none();
            if (p.details.boom) {
              boom = py::make_tuple(p.details.boom->diameter,
                                    BoomMountingName(p.details.boom->mounting));
            }
            py::object match = py::none();
            if (p.details.match) {
              const MatchNetwork& n = *p.details.match;
              match = py::make_tuple(MatchKindName(n.kind), n.z0, n.wire_diameter, n.spacing,
                                     n.length, n.ratio);
            }
            py::tuple state = py::make_tuple(py::bytes(d.Label.data(), d.Label.size()),
                                             FieldsDict(FieldsOf(d, *p.details.unit)),
                                             py::cast(FilePath{p.file}), boom, match);
            // A beam in free space keeps the five items it always had; one
            // over ground or in a stack adds its ground and stack.
            if (p.details.ground.IsFree() && p.details.stack.IsSingle()) return state;
            return py::make_tuple(state[0], state[1], state[2], state[3], state[4],
                                  GroundDict(p.details.ground, *p.details.unit),
                                  StackDict(p.details.stack, *p.details.unit));
          },
          [](const py::tuple& state) {
            // Four items before designs held a match, five before they held
            // their ground and stack.
            if (state.size() < 4 || state.size() > 7 || state.size() == 6) {
              throw std::runtime_error("not the state of a qyx.Design");
            }
            PyDesign p = py::type::of<PyDesign>()(**state[1].cast<py::dict>()).cast<PyDesign>();
            const std::string label = state[0].cast<std::string>();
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
              const auto [diameter, mounting] = state[3].cast<std::pair<float, std::string>>();
              const std::optional<BoomMounting> kind = BoomMountingNamed(mounting);
              if (!kind) throw std::runtime_error("not the state of a qyx.Design");
              const BoomMount boom{diameter, *kind};
              if (const DetailFault fault = CheckBoom(boom, *p.details.unit); !fault.ok()) {
                throw Failure("[boom] " + fault.message, "boom." + fault.key);
              }
              p.details.boom = boom;
            }
            if (state.size() >= 5 && !state[4].is_none()) {
              const auto [kind, z0, wire, spacing, length, ratio] =
                  state[4].cast<std::tuple<std::string, float, float, float, float, float>>();
              const std::optional<MatchKind> named = MatchKindNamed(kind);
              if (!named) throw std::runtime_error("not the state of a qyx.Design");
              const MatchNetwork match{*named, z0, wire, spacing, length, ratio};
              if (const std::optional<MatchFault> fault = MatchNetworkFault(match, *p.details.unit)) {
                throw Failure("[match] " + fault->message, "match." + fault->field);
              }
              p.details.match = match;
            }
            // The ground and stack by the checks of the keywords.
            if (state.size() == 7) {
              if (!(state[5].is_none() || py::isinstance<py::dict>(state[5])) ||
                  !(state[6].is_none() || py::isinstance<py::dict>(state[6]))) {
                throw std::runtime_error("not the state of a qyx.Design");
              }
              try {
                ApplyPlace(p.details, PlaceOfDicts(state[5], state[6]));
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
             if (!py::isinstance<PyDesign>(b)) {
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             }
             return py::bool_(SameDesign(a.design, b.cast<const PyDesign&>().design));
           })
      .def("__repr__", [](py::handle self) {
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
