// Python entries of the catalog, parameter and demo queries.
#include <optional>
#include <string_view>

#include "bindings/catalog/catalog_json.hpp"
#include "platform/python/module.hpp"

namespace {

using namespace korv;
using py::Ref;

// A text argument that may be absent or None.
std::optional<std::string_view> opt_str(PyObject* o, const char* arg) {
  // A null pointer stands for an argument left out, so omission and an explicit None give the same
  // nullopt.
  if (o == nullptr || py::is_none(o)) return std::nullopt;
  return py::as_str(o, arg);
}

Ref chart_variants_py(PyObject*) { return py::str(catalog::chart_variants_json()); }
Ref chart_themes_py(PyObject*) { return py::str(catalog::chart_themes_json()); }

Ref params_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_params_json", 0, 2, "chart", "variant");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto chart = opt_str(a[0], "chart");
  auto variant = opt_str(a[1], "variant");
  // Neither argument being required, the call has three forms: no chart for the whole table, a
  // chart for one family, and both for a single text.
  return py::str(catalog::params_json(chart, variant));
}

Ref required_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_required_params_json", 0, 2, "chart", "variant");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto chart = opt_str(a[0], "chart");
  auto variant = opt_str(a[1], "variant");
  // Differs from true_required_py only in the table passed on; the lookup and its fallback to the
  // basic row are shared in names_json.
  return py::str(catalog::names_json(catalog::required_params(), chart, variant));
}

Ref true_required_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_true_required_params_json", 0, 2, "chart", "variant");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto chart = opt_str(a[0], "chart");
  auto variant = opt_str(a[1], "variant");
  return py::str(catalog::names_json(catalog::true_required_params(), chart, variant));
}

Ref demos_py(PyObject*) {
  // The views are copied into owning strings because the list is built from a vector of
  // std::string.
  std::vector<std::string> names;
  for (std::string_view n : catalog::demo_names()) names.emplace_back(n);
  return py::list_of_str(names);
}

Ref demo_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_demo", 1, 2, "chart", "variant");
  auto a = py::parse<2>(spec, args, nargs, kw);
  // The chart is mandatory here, so it is read with as_str directly and None is not taken as
  // absent, as opt_str would do.
  std::string_view chart = py::as_str(a[0], "chart");
  auto variant = opt_str(a[1], "variant");
  std::optional<std::string> src = catalog::demo_source(chart, variant);
  // A missing demo is reported as None and not as an exception.
  return src ? py::str(*src) : py::none();
}

}  // namespace

// The leading number is the function's position in the module's table; give a new entry a number
// of its own.
KORV_MODULE_FUNCTION(17, py::noargs_def("_demos", py::entry_noargs<demos_py>, "_demos()\n--\n\n"));
KORV_MODULE_FUNCTION(18, py::fast_def("_demo", py::entry<demo_py>, "_demo(chart, variant=None)\n--\n\n"));
// The text before the `--` line is what CPython exposes as the function's signature. Keep its
// names and defaults in step with the KORV_PARAMS line of the entry, as nothing here checks that
// they agree.
KORV_MODULE_FUNCTION(19, py::fast_def("_params_json", py::entry<params_py>,
                                      "_params_json(chart=None, variant=None)\n--\n\n"));
KORV_MODULE_FUNCTION(20, py::fast_def("_required_params_json", py::entry<required_py>,
                                      "_required_params_json(chart=None, variant=None)\n--\n\n"));
KORV_MODULE_FUNCTION(21, py::fast_def("_true_required_params_json", py::entry<true_required_py>,
                                      "_true_required_params_json(chart=None, variant=None)\n--\n\n"));
KORV_MODULE_FUNCTION(22, py::noargs_def("_chart_variants_json", py::entry_noargs<chart_variants_py>,
                                        "_chart_variants_json()\n--\n\n"));
KORV_MODULE_FUNCTION(23, py::noargs_def("_chart_themes_json", py::entry_noargs<chart_themes_py>,
                                        "_chart_themes_json()\n--\n\n"));
