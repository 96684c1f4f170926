// The Python module qyx, in five parts: designs (read, built in code,
// written), the analysis (one design, or many on every core), the NEC-2
// deck and cross-check, the optimiser, and the match and cut sheet. Every
// float the module hands out is the single-precision value the analysis
// stored; figures the model cannot give are NaN.
#ifndef QYX_PYTHON_BINDINGS_H_
#define QYX_PYTHON_BINDINGS_H_

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include <pybind11/pybind11.h>

#include "analysis/design_analysis.h"
#include "design/design_details.h"
#include "model/design_limits.h"
#include "model/model.h"
#include "nec/nec_deck.h"

namespace qyx {

// An object of one of the module's classes that Python made by __new__
// alone (qyx.Design.__new__(qyx.Design), or a pickle that names the class
// and gives no state) holds no value until its __init__ or __setstate__
// has run. Every use of one is refused with a TypeError, never read:
// QYX_INITIALISED_ONLY(T), after T, makes each argument of type T so.
bool HoldsValue(pybind11::handle object, const std::type_info& type);
[[noreturn]] void RefuseNeverInitialised(pybind11::handle object);
// What repr() shows of one: "<qyx.Design (never initialised)>".
std::string NeverInitialisedRepr(pybind11::handle object);

template <typename T>
class InitialisedOnly : public pybind11::detail::type_caster_base<T> {
 public:
  bool load(pybind11::handle src, bool convert) {
    if (!HoldsValue(src, typeid(T))) RefuseNeverInitialised(src);
    return pybind11::detail::type_caster_base<T>::load(src, convert);
  }
};

}  // namespace qyx

// At file scope, after T and before its first binding.
#define QYX_INITIALISED_ONLY(T) \
  template <>                   \
  class pybind11::detail::type_caster<T> : public qyx::InitialisedOnly<T> {}

namespace qyx {

// A path as Python's open takes it, str, bytes or os.PathLike, held as the
// bytes the file system sees (a str in its encoding); one with a NUL in it
// is refused with open's ValueError, since the system would cut it there.
struct FilePath {
  std::string bytes;
};

// The impedance of a line as it is stored, by the check every way in
// shares: refused with `message` (a ValueError) where that float is not a
// number above 0 (1e-50 ohms, stored as 0; 1e39, stored as infinity).
inline float StoredOhms(double ohms, const char* message) {
  const std::optional<float> stored = StoredOhms(ohms);
  if (!stored) throw pybind11::value_error(message);
  return *stored;
}

// The line to the shack of `cable` (a name of the cable table) and
// `length` (a str with its unit, "30m" or "100ft", or a number of metres),
// by the check every way in shares; a ValueError naming what is wrong.
Feedline FeedlineFrom(const std::string& cable, const pybind11::object& length);

// A design as a script holds it: the record the core reads, and the file it
// was read from (empty for one built in code). Always within the limits.
struct PyDesign {
  YagiDesign design{};
  std::string file;
  DesignDetails details;  // the unit its lengths are given in, its boom mounting, its match
};

}  // namespace qyx

QYX_INITIALISED_ONLY(qyx::PyDesign);

namespace pybind11::detail {

template <>
struct type_caster<qyx::FilePath> {
  PYBIND11_TYPE_CASTER(qyx::FilePath, const_name("str | bytes | os.PathLike"));
  bool load(handle src, bool) {
    PyObject* converted = nullptr;
    // TypeError for what is no path, ValueError for an embedded NUL.
    if (PyUnicode_FSConverter(src.ptr(), &converted) == 0) throw error_already_set();
    const object bytes = reinterpret_steal<object>(converted);
    value.bytes.assign(PyBytes_AS_STRING(converted),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(converted)));
    return true;
  }
  static handle cast(const qyx::FilePath& path, return_value_policy, handle) {
    return PyUnicode_DecodeFSDefaultAndSize(path.bytes.data(),
                                            static_cast<Py_ssize_t>(path.bytes.size()));
  }
};

}  // namespace pybind11::detail

namespace qyx {

// The name a design goes by in the analysis and its errors: its file, or
// "(design)" for one built in code.
inline std::string NameOf(const PyDesign& design) {
  return design.file.empty() ? "(design)" : design.file;
}

// A design that cannot be read, built or stored; raised as qyx.DesignError.
struct DesignFailure {
  std::string message;
  std::string file;            // empty: none
  std::optional<int> line;     // of the file, when one was being read
  std::optional<int> column;
  std::string field;           // e.g. "SegDia(2,3)"; empty: none
};

inline DesignFailure Failure(std::string message, std::string field = {}, std::string file = {}) {
  DesignFailure f;
  f.message = std::move(message);
  f.field = std::move(field);
  f.file = std::move(file);
  return f;
}

// How often a caller waiting on long work looks for a Ctrl-C.
inline constexpr std::chrono::milliseconds kSignalPoll{100};

// Throws the error that is set (the KeyboardInterrupt of a Ctrl-C) with
// `value` as its attribute `name`, reachable from Python's except clause;
// without it when `value` cannot be made. Called with the GIL held.
template <typename Value>
[[noreturn]] void RaiseWith(const char* name, Value value) {
  PyObject *type = nullptr, *error = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &error, &trace);
  PyErr_NormalizeException(&type, &error, &trace);
  if (error != nullptr) {
    try {
      const pybind11::object kept = value();
      PyObject_SetAttrString(error, name, kept.ptr());
    } catch (...) {
      // Without the value the error stands as it is.
    }
  }
  PyErr_Restore(type, error, trace);
  throw pybind11::error_already_set();
}

// Runs `work` on a thread of its own with the GIL released, the calling
// thread looking for a Ctrl-C (a pending KeyboardInterrupt) meanwhile; on
// one it raises `stop`, which the work watches, waits for the work to end
// and raises the KeyboardInterrupt, with what the work returned as its
// `result` (the best found so far, say) when `keep` turns it into a Python
// object. Called with the GIL held.
template <typename Work, typename Keep = std::nullptr_t>
auto Interruptible(Work work, std::atomic<bool>& stop, Keep keep = nullptr) {
  bool interrupted = false;
  decltype(work()) result;
  {
    pybind11::gil_scoped_release unlocked;
    auto running = std::async(std::launch::async, work);
    while (running.wait_for(kSignalPoll) != std::future_status::ready) {
      pybind11::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        stop = true;
        interrupted = true;
        break;
      }
    }
    result = running.get();
  }
  if (interrupted) {
    if constexpr (!std::is_same_v<Keep, std::nullptr_t>) {
      RaiseWith("result", [&] { return pybind11::object(keep(result)); });
    }
    throw pybind11::error_already_set();
  }
  return result;
}

// The NEC-2 deck a script names ("stepped"), and a timeout for nec2c in
// seconds; ValueError otherwise.
NecModel ModelNamed(const std::string& name);
void CheckNecTimeout(const std::optional<double>& timeout);

void BindDesign(pybind11::module_& m);
void BindAnalysis(pybind11::module_& m);
void BindNec(pybind11::module_& m);
void BindOptimise(pybind11::module_& m);
void BindConstruction(pybind11::module_& m);

}  // namespace qyx

#endif  // QYX_PYTHON_BINDINGS_H_
