#include "platform/python/classes.hpp"

#include <vector>

namespace korv::py {

std::string class_doc(const char* name, const char* signature) {
  if (!signature) return {};
  return std::string(name) + signature + "\n--\n\n";
}

void type_object_failure(const char* name) {
  if (PyErr_Occurred()) PyErr_Print();
  throw Fault(std::string("failed to create type object for ") + name);
}

void wrong_class(PyObject* o, const char* cls, const char* arg) {
  throw_arg_error(arg, "'" + type_name(o) + "' object cannot be converted to '" + cls + "'");
}

static PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_TypeError, "No constructor defined");
  return nullptr;
}

static void add_item(const Item& it, std::vector<PyMethodDef>& methods, std::vector<PyGetSetDef>& getters) {
  switch (it.kind) {
    case ItemKind::Method:
      methods.push_back({it.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(it.fast)),
                         METH_FASTCALL | METH_KEYWORDS, it.doc});
      break;
    case ItemKind::MethodNoArgs:
      methods.push_back({it.name, it.noargs, METH_NOARGS, it.doc});
      break;
    case ItemKind::StaticMethod:
      methods.push_back({it.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(it.fast)),
                         METH_FASTCALL | METH_KEYWORDS | METH_STATIC, it.doc});
      break;
    case ItemKind::Getter:
      getters.push_back({it.name, it.get, nullptr, it.doc, nullptr});
      break;
  }
}

PyTypeObject* create_type(const TypeSpecInput& in) {
  // The tables must outlive the type: they stay for the process.
  auto* methods = new std::vector<PyMethodDef>();
  auto* getters = new std::vector<PyGetSetDef>();
  auto* slots = new std::vector<PyType_Slot>();
  auto* doc = new std::string(class_doc(in.name, in.signature));
  auto* full_name = new std::string(std::string(in.module) + "." + in.name);

  for (std::size_t i = 0; i < in.n_own; ++i) add_item(in.own_items[i], *methods, *getters);
  bool has_new = false;
  in.blocks->for_each([&](const ClassMethodBlock& b) {
    for (std::size_t i = 0; i < b.n_items; ++i)
      if (!in.keep || in.keep(b, b.items[i])) add_item(b.items[i], *methods, *getters);
    for (std::size_t i = 0; i < b.n_slots; ++i) {
      if (b.slots[i].slot == Py_tp_new) has_new = true;
      slots->push_back(b.slots[i]);
    }
  });
  methods->push_back({nullptr, nullptr, 0, nullptr});
  getters->push_back({nullptr, nullptr, nullptr, nullptr, nullptr});

  slots->push_back({Py_tp_dealloc, reinterpret_cast<void*>(in.dealloc)});
  slots->push_back({Py_tp_methods, methods->data()});
  slots->push_back({Py_tp_getset, getters->data()});
  if (!doc->empty()) slots->push_back({Py_tp_doc, const_cast<char*>(doc->c_str())});
  if (!has_new) slots->push_back({Py_tp_new, reinterpret_cast<void*>(&no_constructor)});
  slots->push_back({0, nullptr});

  PyType_Spec spec{full_name->c_str(), int(in.basicsize), 0, Py_TPFLAGS_DEFAULT, slots->data()};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

}  // namespace korv::py
