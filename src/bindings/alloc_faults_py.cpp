// The allocation test switch, as the hidden module function
// `_fail_alloc(n, every=False)`: added only to a module imported with
// KORVANTH_ALLOC_FAULTS set, and never listed in __all__.
#include "platform/alloc/alloc.hpp"
#include "platform/python/module.hpp"

namespace korv {
namespace {

py::Ref fail_alloc_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  KORV_PARAMS(spec, "_fail_alloc", 1, 2, "n", "every");
  const auto a = py::parse<2>(spec, args, nargs, kwnames);
  const std::size_t n = py::as_usize(a[0], "n");
  const bool every = a.has(1) && py::as_bool(a[1], "every");
  return py::Ref::steal(PyLong_FromSize_t(alloc::fail_allocation(n, every)));
}

}  // namespace

// Past every position of the module's own table: init_module adds it by hand.
KORV_MODULE_FUNCTION(py::kTestSwitchPosition,
                     py::fast_def("_fail_alloc", py::entry<fail_alloc_fn>, "_fail_alloc(n, every=False)\n--\n\n"));

}  // namespace korv
