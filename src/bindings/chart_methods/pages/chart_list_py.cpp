/*
 * Turns the Python argument `others` into a vector of owned references to Chart objects, raising a
 * TypeError at the first item of another type.
 */
#include "bindings/chart_methods/pages/chart_list_py.hpp"

#include "lib/classes.hpp"

namespace korv::pages {

std::vector<py::Ref> extract_chart_list(PyObject* others) {
  // A text is not taken as a sequence of characters.
  if (PyUnicode_Check(others) || !PySequence_Check(others))
    py::throw_arg_error("others", "'" + py::type_name(others) + "' object cannot be converted to 'Sequence'");
  py::Ref it = py::Ref::steal(PyObject_GetIter(others));
  if (!it) throw py::ErrorAlreadySet();
  std::vector<py::Ref> out;
  while (py::Ref item = py::Ref::steal(PyIter_Next(it.get()))) {
    if (!ChartClass::check(item.get()))
      py::throw_arg_error("others", "'" + py::type_name(item.get()) + "' object cannot be converted to 'Chart'");
    out.push_back(std::move(item));
  }
  // PyIter_Next returns null both at the end and on failure, so only the error flag tells a
  // finished list from a broken one.
  if (PyErr_Occurred()) throw py::ErrorAlreadySet();
  return out;
}

}  // namespace korv::pages
