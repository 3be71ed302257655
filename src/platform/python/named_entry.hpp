#pragma once
// Entries that name their call when memory runs out. A shortage anywhere
// under the entry (thrown, noted by the work, or a MemoryError the
// interpreter set) raises MemoryError("korvanth: <call> failed (memory ran
// out)"), a korv::MemoryError's own words in the parentheses, never one that
// names nothing.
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

// Runs f (answering a Ref, or a PyObject* that is NULL with an error set)
// under the door that names `subject`; answers the new reference or NULL
// with the Python error set. The boundary is the module's one: a shortage is
// raised from the text the door held in fixed room.
template <class F>
PyObject* named_door(std::string_view subject, F&& f) noexcept {
  return guarded([&] {
    return naming_shortage(subject, [&]() -> Ref {
             if constexpr (std::is_same_v<decltype(f()), PyObject*>) {
               PyObject* o = f();
               if (!o) throw ErrorAlreadySet();
               return Ref::steal(o);
             } else {
               return f();
             }
           })
        .release();
  });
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
