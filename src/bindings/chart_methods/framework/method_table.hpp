#pragma once
// Chart page-edit methods declared as rows: a row names the method, its
// parameters (kind and default literal) and the page edit. From one list of
// rows come the method table entries, their text signatures, one trampoline
// per row, the argument reading with its messages and the conversions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/plot/edits/method_args.hpp"
#include "platform/python/classes.hpp"

namespace korv::methods {

struct MethodRow {
  const char* name;
  const Param* params;
  std::uint8_t n_params;
  EditFn edit;
};

template <std::size_t N>
constexpr MethodRow row(const char* name, const Param (&p)[N], EditFn edit) {
  return {name, p, std::uint8_t(N), edit};
}
constexpr MethodRow row(const char* name, EditFn edit) { return {name, nullptr, 0, edit}; }

// "name($self, a, b=2)\n--\n\n"
std::string text_signature(const MethodRow& r);

// The wrapper road: read, borrow, convert, copy, edit, wrap, release.
py::Ref call_method(const MethodRow& r, PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
py::Ref call_method_noargs(const MethodRow& r, PyObject* self);

// Exposed for the C++ tests of the messages.
std::string too_many_message(const MethodRow& r, Py_ssize_t given);
std::string missing_message(const MethodRow& r, const std::vector<const char*>& missing);

namespace detail {

template <const MethodRow* Rows, std::size_t I>
PyObject* trampoline(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) noexcept {
  return py::guarded([&] { return call_method(Rows[I], self, args, nargs, kw).release(); },
                     py::entry_id(&trampoline<Rows, I>));
}

template <const MethodRow* Rows, std::size_t I>
PyObject* trampoline_noargs(PyObject* self, PyObject*) noexcept {
  return py::guarded([&] { return call_method_noargs(Rows[I], self).release(); },
                     py::entry_id(&trampoline_noargs<Rows, I>));
}

// Every row has its own trampoline. (Rows of one alias group could share
// one, but finding the group compares the addresses of edit functions, which
// is no constant expression in the sanitizer build.)
template <const MethodRow* Rows, std::size_t I>
constexpr py::Item item() {
  if constexpr (Rows[I].n_params == 0)
    return py::method_noargs(Rows[I].name, nullptr, &trampoline_noargs<Rows, I>);
  else
    return py::method(Rows[I].name, nullptr, &trampoline<Rows, I>);
}

}  // namespace detail

// The entries of a method table, with text signatures made once at load.
template <const MethodRow* Rows, std::size_t N>
class MethodTable {
 public:
  MethodTable() : items_(make(std::make_index_sequence<N>())) {
    for (std::size_t i = 0; i < N; ++i) {
      docs_[i] = text_signature(Rows[i]);
      items_[i].doc = docs_[i].c_str();
    }
  }
  const py::Item* items() const { return items_.data(); }
  static constexpr std::size_t size() { return N; }

 private:
  template <std::size_t... I>
  static std::array<py::Item, N> make(std::index_sequence<I...>) {
    return {detail::item<Rows, I>()...};
  }
  std::array<py::Item, N> items_;
  std::array<std::string, N> docs_;
};

}  // namespace korv::methods
