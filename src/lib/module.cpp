#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyModuleDef korv_module_def = {PyModuleDef_HEAD_INIT, "korvanth", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_korvanth() {
  return PyModule_Create(&korv_module_def);
}
