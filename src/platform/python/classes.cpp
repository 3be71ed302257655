/*
 * Builds Python heap types out of tables of items and slots, and turns a C entry point's address
 * back into text for messages. create_type gathers a class's own items and its registered blocks
 * into tables for PyType_FromSpec, while note_entries records the functions' addresses in the list
 * behind entry_names. entry_subject searches the module functions, then that list. The list has no
 * lock of its own, so writers and readers rely on the interpreter lock.
 */
#include "platform/python/classes.hpp"

#include <cstring>
#include <vector>

#include "platform/python/module.hpp"

namespace korv::py {

namespace {

// The C functions of the classes' items and slots, with what a shortage at
// their boundary names. Written as each type is made (with the interpreter
// lock held), read at a boundary (with it held too), never while memory is
// needed for it.
struct EntryName {
  const void* fn;
  const char* cls;
  const char* name;  // null for a slot
  int form;          // ItemKind, or the slot's id
};

std::vector<EntryName>& entry_names() {
  static std::vector<EntryName>* names = new std::vector<EntryName>();  // kept for the process, as the types are
  return *names;
}

const void* item_fn(const Item& it) noexcept {
  switch (it.kind) {
    case ItemKind::MethodNoArgs: return entry_id(it.noargs);
    case ItemKind::Getter: return entry_id(it.get);
    default: return entry_id(it.fast);
  }
}

void note_entries(const char* cls, const Item* items, std::size_t n, const PyType_Slot* slots, std::size_t n_slots) {
  std::vector<EntryName>& names = entry_names();
  for (std::size_t i = 0; i < n; ++i)
    names.push_back({item_fn(items[i]), cls, items[i].name, static_cast<int>(items[i].kind)});
  // A null name marks a slot, and only then is form a slot id, so readers must test name before
  // form.
  for (std::size_t i = 0; i < n_slots; ++i) names.push_back({slots[i].pfunc, cls, nullptr, slots[i].slot});
}

struct Words {
  char* at;
  char* end;
  // Stops one byte short of end, so long text is cut: a room of 8 bytes takes at most 7
  // characters. No terminating zero is written; the length comes from at.
  void put(const char* s) noexcept {
    while (*s && at + 1 < end) *at++ = *s++;
  }
};

// "Chart()" for a constructor, "str(Chart)" for the text protocol, ...
void put_slot(Words& w, const char* cls, int slot) noexcept {
  const char* call = nullptr;
  switch (slot) {
    case Py_tp_new:
    case Py_tp_init: w.put(cls); w.put("()"); return;
    case Py_tp_str: call = "str"; break;
    case Py_tp_repr: call = "repr"; break;
    case Py_mp_length:
    case Py_sq_length: call = "len"; break;
    case Py_nb_bool: call = "bool"; break;
    case Py_tp_iter: call = "iter"; break;
    case Py_tp_iternext: call = "next"; break;
    case Py_tp_hash: call = "hash"; break;
    case Py_mp_subscript:
    case Py_sq_item: w.put(cls); w.put("[...]"); return;
    default: w.put(cls); return;
  }
  w.put(call);
  w.put("(");
  w.put(cls);
  w.put(")");
}

}  // namespace

// The returned view points into room and lasts no longer than that buffer. The first match wins,
// so a function shared by two classes is named after the one noted first. A null or unknown entry
// gives "the call".
std::string_view entry_subject(const void* entry, char* room, std::size_t size) noexcept {
  Words w{room, room + size};
  if (entry) {
    for (const reg::Node<ModuleFunction>* n = module_functions.head(); n; n = n->next)
      if (entry_id(n->value->def.ml_meth) == entry) {
        w.put(n->value->def.ml_name);
        w.put("()");
        return {room, std::size_t(w.at - room)};
      }
    for (const EntryName& e : entry_names()) {
      if (e.fn != entry) continue;
      if (!e.name) {
        put_slot(w, e.cls, e.form);
      } else {
        w.put(e.cls);
        w.put(".");
        w.put(e.name);
        if (e.form != static_cast<int>(ItemKind::Getter)) w.put("()");
      }
      return {room, std::size_t(w.at - room)};
    }
  }
  w.put("the call");
  return {room, std::size_t(w.at - room)};
}

// CPython reads the text before the "--" marker as the signature. The empty string for a null
// signature makes create_type leave out Py_tp_doc.
std::string class_doc(const char* name, const char* signature) {
  if (!signature) return {};
  return std::string(name) + signature + "\n--\n\n";
}

void type_object_failure(const char* name) {
  // PyErr_Print also clears the Python error, so only the Fault travels on.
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
      // The cast hides the function's real parameters and the flags tell the interpreter what they
      // are, so the flags must stay in step with FastFn.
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
  note_entries(in.name, in.own_items, in.n_own, nullptr, 0);
  bool has_new = false;
  in.blocks->for_each([&](const ClassMethodBlock& b) {
    // Notes the whole block, even items that keep turns down just below.
    note_entries(in.name, b.items, b.n_items, b.slots, b.n_slots);
    for (std::size_t i = 0; i < b.n_items; ++i)
      if (!in.keep || in.keep(b, b.items[i])) add_item(b.items[i], *methods, *getters);
    for (std::size_t i = 0; i < b.n_slots; ++i) {
      if (b.slots[i].slot == Py_tp_new) has_new = true;
      slots->push_back(b.slots[i]);
    }
  });
  // Zero entries end the tables. data() is taken only after they are in, since a further push_back
  // could move the array.
  methods->push_back({nullptr, nullptr, 0, nullptr});
  getters->push_back({nullptr, nullptr, nullptr, nullptr, nullptr});

  slots->push_back({Py_tp_dealloc, reinterpret_cast<void*>(in.dealloc)});
  slots->push_back({Py_tp_methods, methods->data()});
  slots->push_back({Py_tp_getset, getters->data()});
  if (!doc->empty()) slots->push_back({Py_tp_doc, const_cast<char*>(doc->c_str())});
  // Without a tp_new the type would inherit object's, and calling it would give a Box whose rec
  // was never constructed but would still be destroyed by box_dealloc.
  if (!has_new) slots->push_back({Py_tp_new, reinterpret_cast<void*>(&no_constructor)});
  slots->push_back({0, nullptr});

  // Leaving out Py_TPFLAGS_BASETYPE is what bars subclasses.
  PyType_Spec spec{full_name->c_str(), int(in.basicsize), 0, Py_TPFLAGS_DEFAULT, slots->data()};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

}  // namespace korv::py
