// Python entries of the colour bindings.
#include <optional>

#include "services/plot/settings/color_bindings.hpp"
#include "platform/python/module.hpp"

namespace {

using namespace korv;
using py::Ref;

// An integer-like value, or a colour text; nothing for any other value.
std::optional<std::uint32_t> color_of(PyObject* v) {
  // Integers come first, cut to their low 24 bits: 0x1FF8000 gives 0xFF8000. A failed conversion
  // leaves a Python error set, which must be cleared before the text is tried or nothing is
  // returned.
  if (!PyFloat_Check(v)) {
    if (Ref idx = Ref::steal(PyNumber_Index(v))) {
      int overflow = 0;
      long long s = PyLong_AsLongLongAndOverflow(idx.get(), &overflow);
      if (overflow == 0 && s >= 0) return std::uint32_t(std::uint64_t(s) & 0xFFFFFF);
      // Values from 2^63 to 2^64 - 1 still count. As 2^64 - 1 equals the failure code, only the
      // error flag tells the two apart; negative or larger numbers give nothing.
      if (overflow > 0) {
        unsigned long long u = PyLong_AsUnsignedLongLong(idx.get());
        if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return std::uint32_t(u & 0xFFFFFF);
      }
      PyErr_Clear();
      return std::nullopt;
    }
    PyErr_Clear();
  }
  if (PyUnicode_Check(v)) return settings::parse_color_text(py::as_str(v, "bindings"));
  return std::nullopt;
}

Ref bind_colors_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "bind_colors", 1, 1, "bindings");
  auto a = py::parse<1>(spec, args, nargs, kw);
  PyObject* d = a[0];
  if (!PyDict_Check(d)) py::throw_arg_error("bindings", "'" + py::type_name(d) + "' object cannot be converted to 'PyDict'");
  std::vector<settings::ColorBinding> add;
  const Py_ssize_t size = PyDict_GET_SIZE(d);
  add.reserve(std::size_t(size));
  Py_ssize_t pos = 0;
  PyObject *k, *v;
  while (PyDict_Next(d, &pos, &k, &v)) {
    // A value's __index__ may run Python code that edits the dict.
    Ref key = Ref::borrow(k), value = Ref::borrow(v);
    std::string label(py::as_str(key.get(), "bindings"));
    std::optional<std::uint32_t> c = color_of(value.get());
    // PyDict_Next is valid only while the dict keeps its size, so the size is checked after
    // color_of, which may have run Python code, and before the next step.
    if (PyDict_GET_SIZE(d) != size) throw py::runtime_error("dictionary changed size during iteration");
    if (c) add.push_back({std::move(label), *c});
  }
  // Handed over in one go after the loop, so an exception on the way binds nothing; values that
  // gave no colour were left out silently.
  settings::bind_colors(std::move(add));
  return py::none();
}

Ref clear_color_bindings_py(PyObject*) {
  settings::clear_color_bindings();
  return py::none();
}

}  // namespace

KORV_MODULE_FUNCTION(34, py::fast_def("bind_colors", py::entry<bind_colors_py>, "bind_colors(bindings)\n--\n\n"));
KORV_MODULE_FUNCTION(35, py::noargs_def("clear_color_bindings", py::entry_noargs<clear_color_bindings_py>,
                                        "clear_color_bindings()\n--\n\n"));
