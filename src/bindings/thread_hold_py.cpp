// The thread test switches, added only to a module imported with
// KORVANTH_ALLOC_FAULTS set and never listed in __all__:
// `_hold_threads(kind)` holds each thread of that kind the library starts
// at its entry until called again (None: hold none), and `_held_threads()` answers {kind: (held now, let go)}
// for every kind of thread the library starts.
#include <string>
#include <string_view>

#include "platform/python/module.hpp"
#include "platform/sync/thread_start.hpp"

namespace korv {
namespace {

py::Ref hold_threads_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  KORV_PARAMS(spec, "_hold_threads", 1, 1, "kind");
  const auto a = py::parse<1>(spec, args, nargs, kwnames);
  std::size_t k = sync::kThreadKinds;
  if (a.has(0)) {
    const std::string_view name = py::as_str(a[0], "kind");
    for (k = 0; k < sync::kThreadKinds && name != sync::thread_kind_name(static_cast<sync::ThreadKind>(k)); ++k) {
    }
    if (k == sync::kThreadKinds) throw py::value_error("no thread kind is named " + std::string(name));
  }
  sync::hold_new_threads(k);
  return py::none();
}

py::Ref held_threads_fn(PyObject*) {
  py::Ref out = py::Ref::steal(PyDict_New());
  if (!out) throw py::ErrorAlreadySet();
  for (std::size_t k = 0; k < sync::kThreadKinds; ++k) {
    const auto kind = static_cast<sync::ThreadKind>(k);
    py::Ref counts = py::Ref::steal(Py_BuildValue("(nn)", Py_ssize_t(sync::threads_held(kind)),
                                                  Py_ssize_t(sync::threads_let_go(kind))));
    if (!counts || PyDict_SetItemString(out.get(), sync::thread_kind_name(kind), counts.get()) < 0)
      throw py::ErrorAlreadySet();
  }
  return out;
}

}  // namespace

KORV_MODULE_FUNCTION(py::kTestSwitchPosition,
                     py::fast_def("_hold_threads", py::entry<hold_threads_fn>, "_hold_threads(kind)\n--\n\n"));
KORV_MODULE_FUNCTION(py::kTestSwitchPosition,
                     py::noargs_def("_held_threads", py::entry_noargs<held_threads_fn>, "_held_threads()\n--\n\n"));

}  // namespace korv
