#pragma once
// Python classes over native records: heap types that cannot be subclassed,
// with a borrow counter per object (0 free, n shared, -1 exclusive).
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "platform/python/py.hpp"
#include "platform/registry/registry.hpp"

namespace korv::py {

enum class ItemKind { Method, MethodNoArgs, StaticMethod, Getter };

struct Item {
  ItemKind kind;
  const char* name;
  const char* doc;     // text signature + "\n--\n\n"
  FastFn fast;         // Method, StaticMethod
  PyCFunction noargs;  // MethodNoArgs
  getter get;          // Getter
};

inline constexpr Item method(const char* name, const char* doc, FastFn f) {
  return {ItemKind::Method, name, doc, f, nullptr, nullptr};
}
inline constexpr Item method_noargs(const char* name, const char* doc, PyCFunction f) {
  return {ItemKind::MethodNoArgs, name, doc, nullptr, f, nullptr};
}
inline constexpr Item static_method(const char* name, const char* doc, FastFn f) {
  return {ItemKind::StaticMethod, name, doc, f, nullptr, nullptr};
}
inline constexpr Item getter_item(const char* name, const char* doc, getter g) {
  return {ItemKind::Getter, name, doc, nullptr, nullptr, g};
}

// One load-time group of a class's Python items and type slots.
struct ClassMethodBlock {
  const Item* items;
  std::size_t n_items;
  const PyType_Slot* slots;
  std::size_t n_slots;
};

using BlockList = reg::List<ClassMethodBlock>;

// Per-class facts; specialised once per record type.
template <class T>
struct ClassInfo;
//   static constexpr const char* name;       "Chart"
//   static constexpr const char* module;     "korvanth" or "builtins"
//   static constexpr const char* signature;  "(html=...)" or nullptr
//   static const Item* own_items; static std::size_t n_own (optional)

template <class T>
inline constinit BlockList class_blocks{};

template <class T>
struct Box {
  PyObject_HEAD
  Py_ssize_t borrow;
  T rec;
};

// Which items of its blocks a class takes (NULL: all); the slots of every
// block are always taken.
using KeepItem = bool (*)(const ClassMethodBlock& block, const Item& item);

struct TypeSpecInput {
  const char* name;
  const char* module;
  const char* signature;
  const BlockList* blocks;
  const Item* own_items;
  std::size_t n_own;
  Py_ssize_t basicsize;
  destructor dealloc;
  KeepItem keep = nullptr;
};

// Creates the heap type; NULL with a Python error on failure.
PyTypeObject* create_type(const TypeSpecInput& in);
// "<Class><signature>\n--\n\n" or "".
std::string class_doc(const char* name, const char* signature);
[[noreturn]] void type_object_failure(const char* name);
[[noreturn]] void wrong_class(PyObject* o, const char* cls, const char* arg);

template <class T>
struct OwnItems {
  static constexpr const Item* items = nullptr;
  static constexpr std::size_t count = 0;
};

// Specialised for a class that leaves some registered items out.
template <class T>
struct ItemFilter {
  static constexpr KeepItem keep = nullptr;
};

template <class T>
void box_dealloc(PyObject* self) noexcept {
  PyTypeObject* tp = Py_TYPE(self);
  try {
    reinterpret_cast<Box<T>*>(self)->rec.~T();
  } catch (...) {
    set_error_from_current_exception();
    PyErr_WriteUnraisable(self);
  }
  tp->tp_free(self);
  Py_DECREF(tp);
}

template <class T>
class PyClass {
 public:
  // The cached type object; built on first use with the interpreter lock held.
  static PyTypeObject* type_or_null() {
    if (!type_) {
      TypeSpecInput in{ClassInfo<T>::name,        ClassInfo<T>::module,  ClassInfo<T>::signature,
                       &class_blocks<T>,          OwnItems<T>::items,    OwnItems<T>::count,
                       Py_ssize_t(sizeof(Box<T>)), &box_dealloc<T>, ItemFilter<T>::keep};
      type_ = create_type(in);
    }
    return type_;
  }

  static PyTypeObject* type() {
    PyTypeObject* t = type_or_null();
    if (!t) type_object_failure(ClassInfo<T>::name);
    return t;
  }

  static bool check(PyObject* o) { return PyObject_TypeCheck(o, type()); }

  static Box<T>* box(PyObject* o) { return reinterpret_cast<Box<T>*>(o); }

  // Wraps a record in a new object of the class.
  static Ref wrap(T&& rec) {
    PyTypeObject* t = type();
    PyObject* o = t->tp_alloc(t, 0);
    // (the interpreter's MemoryError, which the call's door names)
    if (!o) throw ErrorAlreadySet();
    Box<T>* b = box(o);
    b->borrow = 0;
    new (&b->rec) T(std::move(rec));
    return Ref::steal(o);
  }

  // In-place construction for constructors (tp_new slots).
  static PyObject* alloc_into(PyTypeObject* t, T&& rec) {
    PyObject* o = t->tp_alloc(t, 0);
    if (!o) return nullptr;
    Box<T>* b = box(o);
    b->borrow = 0;
    new (&b->rec) T(std::move(rec));
    return o;
  }

 private:
  static inline PyTypeObject* type_ = nullptr;
};

// A borrow held for the life of this object.
template <class T>
class Borrow {
 public:
  Borrow() = default;
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  Borrow(Borrow&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)), excl_(o.excl_) {}
  Borrow& operator=(Borrow&& o) noexcept {
    if (this != &o) {
      reset();
      obj_ = std::exchange(o.obj_, nullptr);
      excl_ = o.excl_;
    }
    return *this;
  }
  ~Borrow() { reset(); }

  T& operator*() const { return PyClass<T>::box(obj_)->rec; }
  T* operator->() const { return &PyClass<T>::box(obj_)->rec; }
  PyObject* object() const { return obj_; }

  static Borrow shared(PyObject* o, const char* arg) {
    check_class(o, arg);
    Box<T>* b = PyClass<T>::box(o);
    if (b->borrow == -1) throw runtime_error("Already mutably borrowed");
    ++b->borrow;
    Py_INCREF(o);
    return Borrow(o, false);
  }

  static Borrow exclusive(PyObject* o, const char* arg) {
    check_class(o, arg);
    Box<T>* b = PyClass<T>::box(o);
    if (b->borrow != 0) throw runtime_error("Already borrowed");
    b->borrow = -1;
    Py_INCREF(o);
    return Borrow(o, true);
  }

 private:
  Borrow(PyObject* o, bool excl) : obj_(o), excl_(excl) {}
  static void check_class(PyObject* o, const char* arg) {
    if (!PyObject_TypeCheck(o, PyClass<T>::type())) wrong_class(o, ClassInfo<T>::name, arg);
  }
  void reset() noexcept {
    if (!obj_) return;
    Box<T>* b = PyClass<T>::box(obj_);
    if (excl_) b->borrow = 0;
    else --b->borrow;
    Py_DECREF(std::exchange(obj_, nullptr));
  }
  PyObject* obj_ = nullptr;
  bool excl_ = false;
};

// Registers one method block of T at load.
template <class T>
class BlockRegistrar {
 public:
  explicit BlockRegistrar(const ClassMethodBlock& b) noexcept : r_(class_blocks<T>, b) {}

 private:
  reg::Registrar<ClassMethodBlock> r_;
};

}  // namespace korv::py
