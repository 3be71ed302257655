/*
 * Publishes a value under a module's name, creating the export list on first use and turning
 * Python failures into C++ exceptions.
 */
#include "platform/python/module.hpp"

namespace korv::py {

void add_name(PyObject* module, const char* name, PyObject* value) {
  PyObject* all = PyDict_GetItemString(PyModule_GetDict(module), "__all__");
  Ref owned;
  if (!all) {
    owned = Ref::steal(PyList_New(0));
    if (!owned || PyModule_AddObjectRef(module, "__all__", owned.get()) < 0) throw ErrorAlreadySet();
    // Borrowed on both paths: PyModule_AddObjectRef takes its own reference, so the list outlives
    // owned.
    all = owned.get();
  }
  Ref n = str(name);
  if (PyList_Append(all, n.get()) < 0) {
    PyErr_Clear();
    throw Fault("could not append __name__ to __all__");
  }
  if (PyModule_AddObjectRef(module, name, value) < 0) throw ErrorAlreadySet();
}

}  // namespace korv::py
