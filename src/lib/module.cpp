// Module creation: the classes, the module functions in table order and
// __version__, each also listed in __all__.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "lib/classes.hpp"
#include "platform/python/module.hpp"
#include "services/registry/build_facts.hpp"

namespace {

using namespace korv;

// The size of -1 tells Python that the module keeps its state in globals, which fits the single
// module object held in g_module.
PyModuleDef korv_module_def = {PyModuleDef_HEAD_INIT, "korvanth", "", -1, nullptr, nullptr, nullptr, nullptr, nullptr};

// A class or function this build lacks is not added (the others keep their order).
template <class T>
void add_class(PyObject* m) {
  if (!build::has_class(build::this_build(), py::ClassInfo<T>::name)) return;
  PyTypeObject* t = py::PyClass<T>::type_or_null();
  if (!t) throw py::ErrorAlreadySet();
  py::add_name(m, py::ClassInfo<T>::name, reinterpret_cast<PyObject*>(t));
}

// Adds the functions whose position lies in first..last, both ends included, so that init_module
// can place classes between two ranges.
void add_functions(PyObject* m, int first, int last) {
  std::vector<const py::ModuleFunction*> fns;
  py::module_functions.for_each([&](const py::ModuleFunction& f) {
    if (f.position >= first && f.position <= last && build::has_module_function(build::this_build(), f.def.ml_name))
      fns.push_back(&f);
  });
  // The registry's own order is not relied on. Two functions with equal positions would come out
  // in unspecified order.
  std::sort(fns.begin(), fns.end(), [](auto* a, auto* b) { return a->position < b->position; });
  py::Ref modname = py::str("korvanth");
  for (const py::ModuleFunction* f : fns) {
    // Python takes a non-const pointer and the function object keeps it, so the registry entry
    // must outlive the function.
    auto* def = const_cast<PyMethodDef*>(&f->def);
    py::Ref fn = py::Ref::steal(PyCFunction_NewEx(def, m, modname.get()));
    if (!fn) throw py::ErrorAlreadySet();
    py::Ref name = py::Ref::steal(PyObject_GetAttrString(fn.get(), "__name__"));
    if (!name) throw py::ErrorAlreadySet();
    const char* n = PyUnicode_AsUTF8(name.get());
    if (!n) throw py::ErrorAlreadySet();
    py::add_name(m, n, fn.get());
  }
}

// Test switches (the allocation failures of the memory sweeps, the page
// door's whole pages) join a module imported with KORVANTH_ALLOC_FAULTS set,
// unlisted; no other module has them.
void add_test_switches(PyObject* m) {
  const char* on = std::getenv("KORVANTH_ALLOC_FAULTS");
  // A variable set to the empty string counts as unset.
  if (!on || !*on) return;
  py::Ref modname = py::str("korvanth");
  py::module_functions.for_each([&](const py::ModuleFunction& f) {
    if (f.position < py::kTestSwitchPosition) return;
    py::Ref fn = py::Ref::steal(PyCFunction_NewEx(const_cast<PyMethodDef*>(&f.def), m, modname.get()));
    // Added directly rather than through py::add_name, which keeps the switch out of __all__.
    // PyModule_AddObjectRef takes its own reference, so fn still releases the one it holds.
    if (!fn || PyModule_AddObjectRef(m, f.def.ml_name, fn.get()) < 0) throw py::ErrorAlreadySet();
  });
}

void add_version_attr(PyObject* m) {
  py::Ref v = py::str(build::version());
  py::add_name(m, "__version__", v.get());
}

// The order of these calls is the order of names in __all__: two classes, functions 1 to 5, the
// other classes, functions 6 to 35, then the version.
void init_module(PyObject* m) {
  add_class<ChartRecord>(m);
  add_class<CanvasRecord>(m);
  add_functions(m, 1, 5);
  add_class<DatasetRecord>(m);
  add_class<TableRecord>(m);
  add_class<DFrameRecord>(m);
  add_class<GroupByRecord>(m);
  add_class<DFrameBuilderRecord>(m);
  add_class<DatasetStatsRecord>(m);
  add_class<LiveStreamRecord>(m);
  add_class<AppRecord>(m);
  add_functions(m, 6, 35);
  add_version_attr(m);
  add_test_switches(m);
}

// Owns one reference that is never released, so the module lives as long as the process.
PyObject* g_module = nullptr;
// -1 means no interpreter has imported the module yet.
int64_t g_interpreter = -1;

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_korvanth() {
  return korv::py::guarded([]() -> PyObject* {
    int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    // Here -1 is Python's failure answer, with its exception already set.
    if (id == -1) return nullptr;
    // The first interpreter to get here claims the module, even if creating it then fails.
    if (g_interpreter == -1) g_interpreter = id;
    else if (g_interpreter != id) {
      PyErr_SetString(PyExc_ImportError, "korvanth does not support loading in subinterpreters");
      return nullptr;
    }
    // A repeated import in the same interpreter gets the same object with a new reference, and
    // init_module does not run again.
    if (g_module) return Py_NewRef(g_module);
    korv::py::fault_type();  // created before anything can raise it
    korv::py::Ref m = korv::py::Ref::steal(PyModule_Create2(&korv_module_def, 1013));
    if (!m) return nullptr;
    init_module(m.get());
    // Stored only once init_module has succeeded: after a failure g_module stays null and the next
    // import starts afresh. This reference is separate from the one released to the caller below.
    g_module = Py_NewRef(m.get());
    return m.release();
  });
}
