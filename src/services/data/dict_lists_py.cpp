/*
 * Builds Python lists from C++ vectors and stores them in a dict, turning a failed Python call
 * into a C++ exception.
 */
#include "services/data/dict_lists_py.hpp"

namespace korv::data {

py::Ref f64_list(const std::vector<double>& v) {
  PyObject* l = PyList_New(Py_ssize_t(v.size()));
  if (!l) throw py::ErrorAlreadySet();
  py::Ref out = py::Ref::steal(l);
  // PyList_SET_ITEM takes over the reference, hence the release. If a conversion throws midway,
  // out frees the list, whose unfilled slots are null.
  for (std::size_t i = 0; i < v.size(); ++i) PyList_SET_ITEM(l, Py_ssize_t(i), py::from_f64(v[i]).release());
  return out;
}

void set_dict_item(PyObject* d, std::string_view key, const py::Ref& value) {
  py::Ref k = py::str(key);
  // The dict takes references of its own, so k and value still drop theirs.
  if (PyDict_SetItem(d, k.get(), value.get()) < 0) throw py::ErrorAlreadySet();
}

void set_dict_str_list(PyObject* d, std::string_view key, const std::vector<std::string>& v) {
  set_dict_item(d, key, py::list_of_str(v));
}

void set_dict_f64_list(PyObject* d, std::string_view key, const std::vector<double>& v) {
  set_dict_item(d, key, f64_list(v));
}

}  // namespace korv::data
