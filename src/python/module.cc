// The Python module qyx: see python/bindings.h.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include "python/bindings.h"

namespace py = pybind11;

namespace qyx {

bool HoldsValue(py::handle object, const std::type_info& type) {
  const py::detail::type_info* info = py::detail::get_type_info(type);
  if (info == nullptr || !object || !PyObject_TypeCheck(object.ptr(), info->type)) return true;
  auto* instance = reinterpret_cast<py::detail::instance*>(object.ptr());
  const py::detail::value_and_holder held = instance->get_value_and_holder(info, false);
  // Registered once its value is set: by __init__ or __setstate__, or as
  // the view of a value held elsewhere (a result's design).
  return held.inst == nullptr || (held.value_ptr() != nullptr && held.instance_registered());
}

void RefuseNeverInitialised(py::handle object) {
  throw py::type_error(std::string(Py_TYPE(object.ptr())->tp_name) +
                       " was never initialised: made by __new__ alone (or unpickled without its "
                       "state), it holds nothing to use");
}

std::string NeverInitialisedRepr(py::handle object) {
  return "<" + std::string(Py_TYPE(object.ptr())->tp_name) + " (never initialised)>";
}

}  // namespace qyx

namespace {

// The exception type, written in Python so that it carries its fields as
// plain attributes.
constexpr const char* kDesignErrorSource =
    "class DesignError(ValueError):\n"
    "    \"\"\"A design that cannot be read, built or written: the message as the\n"
    "    programs give it, and the file, the line, the column and the field\n"
    "    where the message names one (None otherwise).\"\"\"\n"
    "\n"
    "    def __init__(self, message, file=None, line=None, column=None, field=None):\n"
    "        super().__init__(message)\n"
    "        self.file = file\n"
    "        self.line = line\n"
    "        self.column = column\n"
    "        self.field = field\n";

}  // namespace

PYBIND11_MODULE(qyx, m) {
  m.doc() = "QYX: the Yagi-Uda analysis of qyx-batch from Python, with numpy arrays.";
  py::exec(kDesignErrorSource, m.attr("__dict__"));
  // Kept for the module's lifetime, which is the process's.
  static py::handle design_error = py::object(m.attr("DesignError")).release();
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const qyx::DesignFailure& f) {
      // A path's bytes that are not UTF-8 come back as the str they were
      // given as (the file system's own decoding).
      auto text = [](const std::string& s) {
        PyObject* decoded =
            PyUnicode_DecodeFSDefaultAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
        if (decoded == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::object>(decoded);
      };
      auto text_or_none = [&](const std::string& s) -> py::object {
        return s.empty() ? py::none() : text(s);
      };
      auto number_or_none = [](const std::optional<int>& n) -> py::object {
        return n ? py::object(py::int_(*n)) : py::none();
      };
      py::object error = py::reinterpret_borrow<py::object>(design_error)(
          text(f.message), text_or_none(f.file), number_or_none(f.line), number_or_none(f.column),
          text_or_none(f.field));
      PyErr_SetObject(design_error.ptr(), error.ptr());
    }
  });
  qyx::BindDesign(m);
  qyx::BindAnalysis(m);
  qyx::BindNec(m);
  qyx::BindOptimise(m);
  qyx::BindConstruction(m);
}
