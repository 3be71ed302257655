#pragma once
// Entries that name their call when memory runs out. A shortage anywhere
// under the entry (thrown, noted by the work, or a MemoryError the
// interpreter set) raises MemoryError("korvanth: <call> failed (memory ran
// out)"), a korv::MemoryError's own words in the parentheses, never one that
// names nothing. When the named error cannot be made from the library's
// memory (a shortage that lasts), its text comes from the thread's fixed
// room and the interpreter's memory.
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "platform/python/py.hpp"

namespace korv::py {

// A call's name as a template argument: "KorvDFrame.select()".
template <std::size_t N>
struct CallName {
  char text[N];
  constexpr CallName(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Sets MemoryError with that text, made from the interpreter's memory only.
inline void set_shortage_error(std::string_view message) noexcept {
  PyErr_Clear();
  if (PyObject* text = PyUnicode_FromStringAndSize(message.data(), Py_ssize_t(message.size()))) {
    PyErr_SetObject(PyExc_MemoryError, text);
    Py_DECREF(text);
  } else {
    PyErr_Clear();
    PyErr_NoMemory();
  }
}

// Runs f (answering a Ref, or a PyObject* that is NULL with an error set)
// under the door that names `subject`; answers the new reference or NULL
// with the Python error set.
template <class F>
PyObject* named_door(std::string_view subject, F&& f) noexcept {
  try {
    return naming_shortage(subject, [&]() -> Ref {
             try {
               if constexpr (std::is_same_v<decltype(f()), PyObject*>) {
                 PyObject* o = f();
                 if (!o) throw ErrorAlreadySet();
                 return Ref::steal(o);
               } else {
                 return f();
               }
             } catch (const korv::MemoryError& e) {
               // Its words say what was being done ("cannot read '<path>':
               // memory ran out"): they go in the parentheses.
               alloc::note_shortage({}, e.what());
               throw;
             }
           })
        .release();
  } catch (...) {
    if (alloc::handling_shortage()) {
      set_shortage_error(alloc::shortage_message(subject));
      return nullptr;
    }
    set_error_from_current_exception();
    return nullptr;
  }
}

// py::entry and py::entry_noargs under the door that names Name.
template <CallName Name, Ref (*Impl)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyObject* entry_as(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return named_door(Name.view(), [&] { return Impl(self, args, nargs, kwnames); });
}

template <CallName Name, Ref (*Impl)(PyObject*)>
PyObject* entry_noargs_as(PyObject* self, PyObject*) noexcept {
  return named_door(Name.view(), [&] { return Impl(self); });
}

}  // namespace korv::py
