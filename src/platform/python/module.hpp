#pragma once
// Module functions registered at load; the module adds them in the order of
// their fixed position in the function table.
#include "platform/python/py.hpp"
#include "platform/registry/registry.hpp"

namespace korv::py {

struct ModuleFunction {
  int position;  // place in the module's function table
  PyMethodDef def;
};

inline constinit reg::List<ModuleFunction> module_functions{};

// The position of test switches: past the module's table, added only when
// the environment asks for them (lib/module.cpp).
inline constexpr int kTestSwitchPosition = 1000;

// Fast-call function with positional and keyword arguments.
inline PyMethodDef fast_def(const char* name, FastFn f, const char* doc) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(f)), METH_FASTCALL | METH_KEYWORDS, doc};
}
inline PyMethodDef noargs_def(const char* name, PyCFunction f, const char* doc) {
  return {name, f, METH_NOARGS, doc};
}

// Appends the name to __all__ and sets the attribute.
void add_name(PyObject* module, const char* name, PyObject* value);

}  // namespace korv::py

#define KORV_CONCAT_(a, b) a##b
#define KORV_CONCAT(a, b) KORV_CONCAT_(a, b)
// Registers a module function at load.
#define KORV_MODULE_FUNCTION(pos, defexpr)                                                   \
  static const ::korv::py::ModuleFunction KORV_CONCAT(korv_mf_, __LINE__){pos, defexpr};    \
  static ::korv::reg::Registrar<::korv::py::ModuleFunction> KORV_CONCAT(korv_mfr_, __LINE__)( \
      ::korv::py::module_functions, KORV_CONCAT(korv_mf_, __LINE__))
