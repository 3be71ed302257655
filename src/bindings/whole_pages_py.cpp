// The page door's test switch `_whole_pages(on)`: with it on, every page is
// drawn whole, past its budget too, so that a sweep can read a cut page's
// numbers against its whole page's. Added only to a module imported with
// KORVANTH_ALLOC_FAULTS set, and never listed in __all__; answers the
// setting it replaced.
#include "platform/python/module.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv {
namespace {

py::Ref whole_pages_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  KORV_PARAMS(spec, "_whole_pages", 1, 1, "on");
  const auto a = py::parse<1>(spec, args, nargs, kwnames);
  const bool was = plot::pages_drawn_whole();
  plot::draw_pages_whole(py::as_bool(a[0], "on"));
  return py::from_bool(was);
}

}  // namespace

KORV_MODULE_FUNCTION(py::kTestSwitchPosition,
                     py::fast_def("_whole_pages", py::entry<whole_pages_fn>, "_whole_pages(on)\n--\n\n"));

}  // namespace korv
