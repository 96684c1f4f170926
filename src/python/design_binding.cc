// qyx.Design and qyx.Element: a design read from a design file, built in
// code, compared and written back. Lengths and diameters are inches,
// frequencies MHz, the line impedance ohms; each value is stored in single
// precision as the design file's reader stores it.
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/design_analysis.h"
#include "batch/label_text.h"
#include "design/design_file.h"
#include "model/band_values.h"
#include "python/bindings.h"
#include "python/design_files.h"
#include "records/format.h"

namespace py = pybind11;

namespace qyx {
namespace {

// One element: its tubes from the boom outwards, (diameter, length of one
// side), and the spacing to the next element.
struct PyElement {
  std::vector<std::pair<float, float>> tubes;
  float spacing = 0;
};

bool operator==(const PyElement& a, const PyElement& b) {
  return a.tubes == b.tubes && a.spacing == b.spacing;
}

std::vector<std::pair<float, float>> TubesOf(const std::vector<std::pair<double, double>>& given) {
  std::vector<std::pair<float, float>> tubes;
  for (const auto& [dia, len] : given) {
    tubes.emplace_back(static_cast<float>(dia), static_cast<float>(len));
  }
  return tubes;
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
  for (const unsigned char c : label) {
    if (c < ' ' || c == 0x7f) {
      throw Failure("Label must be one line of printable text", "Label");
    }
  }
  d.Label.fill(' ');
  std::memcpy(d.Label.data(), label.data(), label.size());
}

// Builds the design record; every element count, tube count and value is
// checked as a design file's would be, in the reader's order.
PyDesign Build(const std::string& label, double freq_low, double freq_high, double line_zo,
               const std::vector<PyElement>& elements) {
  PyDesign p;
  YagiDesign& d = p.design;
  SetLabel(d, label);
  d.Numel = static_cast<int>(elements.size());
  d.FreqLow = static_cast<float>(freq_low);
  d.FreqHigh = static_cast<float>(freq_high);
  d.TransZo = static_cast<float>(line_zo);
  const int stored = std::min(d.Numel, kMaxElements);
  for (int i = 1; i <= stored; ++i) {
    const PyElement& e = elements[i - 1];
    d.MaxSeg(i) = static_cast<int>(e.tubes.size());
    const int tubes = std::min(d.MaxSeg(i), kMaxSegments);
    for (int j = 1; j <= tubes; ++j) {
      d.SegDia(i, j) = e.tubes[j - 1].first;
      d.SegLen(i, j) = e.tubes[j - 1].second;
    }
    if (i < d.Numel) d.ElSpace(i) = e.spacing;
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

std::vector<PyElement> ElementsOf(const YagiDesign& d) {
  std::vector<PyElement> elements;
  for (int i = 1; i <= d.Numel; ++i) {
    PyElement e;
    for (int j = 1; j <= d.MaxSeg(i); ++j) e.tubes.emplace_back(d.SegDia(i, j), d.SegLen(i, j));
    if (i < d.Numel) e.spacing = d.ElSpace(i);
    elements.push_back(std::move(e));
  }
  return elements;
}

bool SameDesign(const YagiDesign& a, const YagiDesign& b) {
  if (a.Label != b.Label || a.Numel != b.Numel || a.FreqLow != b.FreqLow ||
      a.FreqHigh != b.FreqHigh || a.TransZo != b.TransZo) {
    return false;
  }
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

PyDesign Read(const std::string& path) {
  DesignRead r;
  {
    py::gil_scoped_release unlocked;
    r = ReadDesignAt(path);
  }
  if (!r.ok()) throw ReadFailure(path, r.error);
  return PyDesign{r.design, path};
}

void Write(const PyDesign& p, const std::string& path, bool overwrite) {
  if (const DesignRefusal r = FixedColumnRefusal(p.design); !r.field.empty()) {
    throw Failure(path + ": " + RefusalMessage(r), r.field, path);
  }
  std::string error;
  StoreOutcome outcome;
  {
    py::gil_scoped_release unlocked;
    const std::string bytes = DesignFileBytes(p.design, error);
    outcome = error.empty() ? StoreFile(path, bytes, overwrite, error) : StoreOutcome::kFailed;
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
      "inches, the length that of one side of the boom (a one-tube element's length\n"
      "is half the element's); 1 to 7 of them.\n"
      "spacing: inches to the next element; 0 on the last element.")
      .def(py::init([](const std::vector<std::pair<double, double>>& tubes, double spacing) {
             return PyElement{TubesOf(tubes), static_cast<float>(spacing)};
           }),
           py::arg("tubes"), py::arg("spacing") = 0.0)
      .def_property_readonly("tubes", [](const PyElement& e) { return e.tubes; })
      .def_property_readonly("spacing", [](const PyElement& e) { return e.spacing; })
      .def(py::self == py::self)
      .def(py::pickle([](const PyElement& e) { return py::make_tuple(e.tubes, e.spacing); },
                      [](const py::tuple& state) {
                        return PyElement{state[0].cast<std::vector<std::pair<float, float>>>(),
                                         state[1].cast<float>()};
                      }))
      .def("__repr__", &ElementRepr);

  py::class_<PyDesign>(m, "Design", "A Yagi-Uda design: elements from the rear, elements 2 and 3 the driven\n"
      "pair joined by the crossed phasing line of impedance line_zo (ohms), swept\n"
      "from freq_low to freq_high (MHz).\n"
      "\n"
      "Design.read(path) loads a design file; Design(...) builds one in code with\n"
      "the same limits as a design file (3 to 35 elements, 1 to 7 tubes, every\n"
      "frequency, diameter and length above 0), refused with qyx.DesignError.\n"
      "A design does not change once made; replace() gives a changed copy.")
      .def(py::init([](const std::string& label, double freq_low, double freq_high,
                       double line_zo, const std::vector<PyElement>& elements) {
             return Build(label, freq_low, freq_high, line_zo, elements);
           }),
           py::kw_only(), py::arg("label") = "", py::arg("freq_low"), py::arg("freq_high"),
           py::arg("line_zo"), py::arg("elements"))
      .def_static("read", &Read, py::arg("path"),
                  "Reads a design file; qyx.DesignError names the file, line and field of a "
                  "fault.")
      .def("write", &Write, py::arg("path"), py::arg("overwrite") = false,
           "Writes the design file qyx writes for this design, through a temporary file\n"
      "renamed into place. An existing file (the one it was read from included) is\n"
      "replaced only with overwrite=True. Values are rounded to the decimals of\n"
      "their fixed-column fields; one that its field cannot show is refused.")
      .def("replace",
           [](const PyDesign& p, py::kwargs changes) {
             py::dict fields;
             fields["label"] = py::cast(LabelOf(p.design));
             fields["freq_low"] = p.design.FreqLow;
             fields["freq_high"] = p.design.FreqHigh;
             fields["line_zo"] = p.design.TransZo;
             fields["elements"] = ElementsOf(p.design);
             for (const auto& [key, value] : changes) {
               if (!fields.contains(key)) {
                 throw py::type_error("replace() has no field " + py::repr(key).cast<std::string>());
               }
               fields[key] = value;
             }
             return Build(fields["label"].cast<std::string>(), fields["freq_low"].cast<double>(),
                          fields["freq_high"].cast<double>(), fields["line_zo"].cast<double>(),
                          fields["elements"].cast<std::vector<PyElement>>());
           },
           "A copy with the given fields (label, freq_low, freq_high, line_zo, elements) "
           "changed, checked as a new design.")
      .def_property_readonly("label", [](const PyDesign& p) { return LabelString(p.design); })
      .def_property_readonly("freq_low", [](const PyDesign& p) { return p.design.FreqLow; })
      .def_property_readonly("freq_high", [](const PyDesign& p) { return p.design.FreqHigh; })
      .def_property_readonly("line_zo", [](const PyDesign& p) { return p.design.TransZo; })
      .def_property_readonly("elements", [](const PyDesign& p) { return ElementsOf(p.design); })
      .def_property_readonly("boom_ft", [](const PyDesign& p) { return BoomFtOf(p.design); },
                             "The sum of the spacings, in feet.")
      .def_property_readonly(
          "file",
          [](const PyDesign& p) -> py::object {
            return p.file.empty() ? py::none() : py::object(py::str(p.file));
          },
          "The path it was read from; None for a design built in code.")
      .def(py::pickle(
          [](const PyDesign& p) {
            const YagiDesign& d = p.design;
            py::list elements;
            for (const PyElement& e : ElementsOf(d)) elements.append(py::make_tuple(e.tubes, e.spacing));
            return py::make_tuple(py::bytes(d.Label.data(), d.Label.size()), d.FreqLow, d.FreqHigh,
                                  d.TransZo, elements, p.file);
          },
          [](const py::tuple& state) {
            if (state.size() != 6) throw std::runtime_error("not the state of a qyx.Design");
            std::vector<PyElement> elements;
            for (const py::handle e : state[4].cast<py::list>()) {
              const auto [tubes, spacing] = e.cast<std::pair<std::vector<std::pair<float, float>>, float>>();
              elements.push_back(PyElement{tubes, spacing});
            }
            PyDesign p = Build("", state[1].cast<float>(), state[2].cast<float>(),
                               state[3].cast<float>(), elements);
            const std::string label = state[0].cast<std::string>();
            if (label.size() != p.design.Label.size()) throw std::runtime_error("not the state of a qyx.Design");
            std::memcpy(p.design.Label.data(), label.data(), label.size());
            p.file = state[5].cast<std::string>();
            return p;
          }))
      .def("__len__", [](const PyDesign& p) { return p.design.Numel; })
      .def("__eq__",
           [](const PyDesign& a, const py::object& b) -> py::object {
             if (!py::isinstance<PyDesign>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(SameDesign(a.design, b.cast<const PyDesign&>().design));
           })
      .def("__repr__", [](const PyDesign& p) {
        return "<qyx.Design " + py::repr(LabelString(p.design)).cast<std::string>() + ", " +
               std::to_string(p.design.Numel) + " elements, " +
               py::repr(py::float_(p.design.FreqLow)).cast<std::string>() + "-" +
               py::repr(py::float_(p.design.FreqHigh)).cast<std::string>() + " MHz>";
      });
}

}  // namespace qyx
