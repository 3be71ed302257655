#pragma once
// The binding layer over the CPython C API: owned references, errors that
// cross the boundary as Python exceptions, argument extraction and the
// conversion rules every Python entry shares.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/alloc/shortage.hpp"
#include "platform/errors.hpp"

namespace korv::py {

// An owned (strong) reference.
class Ref {
 public:
  Ref() = default;
  static Ref steal(PyObject* o) noexcept { Ref r; r.p_ = o; return r; }
  static Ref borrow(PyObject* o) noexcept { Py_XINCREF(o); return steal(o); }
  Ref(const Ref& o) noexcept : p_(o.p_) { Py_XINCREF(p_); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
  ~Ref() { Py_XDECREF(p_); }
  PyObject* get() const noexcept { return p_; }
  PyObject* release() noexcept { return std::exchange(p_, nullptr); }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  PyObject* p_ = nullptr;
};

// Thrown when a Python error is already set; the boundary just returns NULL.
struct ErrorAlreadySet : std::exception {
  const char* what() const noexcept override { return "Python error already set"; }
};

// A Python exception to raise at the boundary.
class Error : public std::exception {
 public:
  Error(PyObject* type, std::string msg) : type_(type), msg_(std::move(msg)) {}
  PyObject* type() const noexcept { return type_; }
  const std::string& message() const noexcept { return msg_; }
  const char* what() const noexcept override { return msg_.c_str(); }

 private:
  PyObject* type_;
  std::string msg_;
};

// Internal faults: surface as the module's fault exception (a BaseException).
class Fault : public std::exception {
 public:
  explicit Fault(std::string msg) : msg_(std::move(msg)) {}
  const char* what() const noexcept override { return msg_.c_str(); }

 private:
  std::string msg_;
};

inline Error value_error(std::string m) { return Error(PyExc_ValueError, std::move(m)); }
inline Error type_error(std::string m) { return Error(PyExc_TypeError, std::move(m)); }
inline Error key_error(std::string m) { return Error(PyExc_KeyError, std::move(m)); }
inline Error index_error(std::string m) { return Error(PyExc_IndexError, std::move(m)); }
inline Error runtime_error(std::string m) { return Error(PyExc_RuntimeError, std::move(m)); }
inline Error overflow_error(std::string m) { return Error(PyExc_OverflowError, std::move(m)); }
inline Error os_error(std::string m) { return Error(PyExc_OSError, std::move(m)); }
inline Error import_error(std::string m) { return Error(PyExc_ImportError, std::move(m)); }

// A call that ran out of memory, named ("korvanth: <what> failed (...)"),
// raised at the boundary as MemoryError. Its text is held in the exception
// itself: thrown and raised without memory of the library's own, so a
// shortage that lasts is named too.
class Shortage : public std::exception {
 public:
  explicit Shortage(std::string_view text) noexcept;
  const char* what() const noexcept override { return text_; }
  std::string_view text() const noexcept { return {text_, size_}; }

 private:
  char text_[384];
  std::size_t size_;
};

// In a catch block: a failure to get memory (a C++ one, or a MemoryError
// the interpreter set) is thrown again as a Shortage whose text names
// `subject` ("korvanth: <subject> failed (memory ran out)"); anything else
// is thrown again as it is. With the interpreter lock held.
[[noreturn]] void rethrow_naming_shortage(std::string_view subject);

// Runs door(), a call that writes a page or an answer, under a note of the
// memory its work runs out of (platform/alloc/shortage.hpp): a shortage the
// work noted, or one thrown out of it, raises MemoryError naming `subject`
// (or what the note names). With the interpreter lock held.
template <class F>
auto naming_shortage(std::string_view subject, F&& door) -> decltype(door()) {
  const alloc::ShortageScope shortage;
  try {
    auto answer = door();
    if (shortage.ran_out()) throw Shortage(shortage.message(subject));
    return answer;
  } catch (const Error&) {
    throw;
  } catch (const Shortage&) {
    throw;  // named by a door inside
  } catch (...) {
    // A shortage the work noted is what ended the call, whatever came after.
    if (shortage.ran_out()) {
      PyErr_Clear();
      throw Shortage(shortage.message(subject));
    }
    rethrow_naming_shortage(subject);
  }
}

// The fault exception type; created with the module.
PyObject* fault_type();

// An entry of the module as the boundary knows it: the address of its C
// function (a module function, a class's method, getter or slot).
template <class Fn>
const void* entry_id(Fn* fn) noexcept {
  return reinterpret_cast<const void*>(fn);
}
// What a shortage at the boundary of `entry` names, written into `room`:
// "theme()", "Chart.save()", "Chart.html", "Chart()"; "the call" for an
// entry not known (or none). Allocates nothing.
std::string_view entry_subject(const void* entry, char* room, std::size_t size) noexcept;

// Sets the current Python error from the exception being handled. A
// shortage no door named (a C++ one, or a MemoryError of the interpreter's
// that says nothing) raises MemoryError naming `entry`.
void set_error_from_current_exception(const void* entry = nullptr) noexcept;

// Runs f and turns any C++ exception into a Python error (returning NULL);
// `entry` is the C function f runs for, which a shortage names.
template <class F>
PyObject* guarded(F&& f, const void* entry = nullptr) noexcept {
  try {
    return f();
  } catch (...) {
    set_error_from_current_exception(entry);
    return nullptr;
  }
}

// --- the interpreter lock ---------------------------------------------------

// Lets the interpreter lock go for its life, so that other Python threads
// run while the engine works on its own memory. Nothing inside may touch a
// Python object except through Relocked. Borrow counters are taken before
// and given back after, with the lock held.
class Unlocked {
 public:
  Unlocked() noexcept : state_(PyEval_SaveThread()) {}
  ~Unlocked() { PyEval_RestoreThread(state_); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  PyThreadState* state_;
};

// Takes the interpreter lock for its life, whether or not the thread holds
// it already (an engine step that must touch a Python object).
class Relocked {
 public:
  Relocked() noexcept : state_(PyGILState_Ensure()) {}
  ~Relocked() { PyGILState_Release(state_); }
  Relocked(const Relocked&) = delete;
  Relocked& operator=(const Relocked&) = delete;

 private:
  PyGILState_STATE state_;
};

// What f returns, computed without the interpreter lock.
template <class F>
auto unlocked(F&& f) {
  const Unlocked u;
  return f();
}

// Raises, as the call's own, the error of a host signal handler that asked
// an engine wait to end (sync::host_asks_to_stop kept it for the
// interpreter to raise once the call returned).
[[noreturn]] void raise_stopping_error();

// The same for a call that may wait on another process (a FIFO's reader):
// a signal that cuts the wait short runs its Python handler, whose error
// (KeyboardInterrupt) ends the call; otherwise f runs again. A signal that
// came before the wait, while the work before it could not stop, ends the
// call before it waits.
template <class F>
auto unlocked_waiting(F&& f) {
  if (PyErr_CheckSignals() < 0) throw ErrorAlreadySet();
  for (;;) {
    try {
      return unlocked(f);
    } catch (const korv::Interrupted&) {
      if (PyErr_CheckSignals() < 0) throw ErrorAlreadySet();
    }
  }
}

// --- conversions (argument name prefixes every refusal) -------------------

// "'<type name>' object"
std::string type_name(PyObject* o);
[[noreturn]] void throw_arg_error(const char* arg, std::string msg, PyObject* type = PyExc_TypeError);

std::string_view as_str(PyObject* o, const char* arg);
// A str that names a file: a NUL would cut the name short in the C calls, so
// it is refused with ValueError "embedded null byte".
std::string_view as_path(PyObject* o, const char* arg);
bool as_bool(PyObject* o, const char* arg);
std::int64_t as_i64(PyObject* o, const char* arg);
std::uint64_t as_u64(PyObject* o, const char* arg);
std::int32_t as_i32(PyObject* o, const char* arg);
std::uint32_t as_u32(PyObject* o, const char* arg);
std::size_t as_usize(PyObject* o, const char* arg);
double as_f64(PyObject* o, const char* arg);
std::vector<std::string> as_str_list(PyObject* o, const char* arg);
std::vector<double> as_f64_list(PyObject* o, const char* arg);
std::vector<std::uint32_t> as_u32_list(PyObject* o, const char* arg);
bool is_none(PyObject* o) noexcept;

Ref str(std::string_view s);

// The room of a new ASCII str, lent to a writer of a long text: take gives
// the str of the text, without a copy when the text was written in that room.
class StrLoan {
 public:
  StrLoan() = default;
  ~StrLoan();
  StrLoan(const StrLoan&) = delete;
  StrLoan& operator=(const StrLoan&) = delete;
  // `bytes` writable bytes (the text and its NUL) inside the str; nullptr
  // once lent, or when there is no memory for it.
  void* lend(std::size_t bytes) noexcept;
  // Reads s through once without the lock, when it was written in the
  // room, so that take need not read it with the lock held.
  void settle(const std::string& s);
  // The str holding s; s is left empty when it was written in the room,
  // else untouched.
  Ref take(std::string& s);

 private:
  PyObject* obj_ = nullptr;
  char* room_ = nullptr;
  enum class Text : unsigned char { Unread, Ascii, Wide } text_ = Text::Unread;
};

Ref from_bool(bool b);
Ref from_i64(std::int64_t v);
Ref from_u64(std::uint64_t v);
Ref from_f64(double v);
Ref none();
Ref list_of_str(const std::vector<std::string>& v);

// obj.<name>(text, **kwargs); kwargs may be NULL. The lookup's or the call's
// Python error propagates.
Ref call_py_method_str(PyObject* obj, const char* name, std::string_view text, PyObject* kwargs);

// --- argument extraction --------------------------------------------------

// Parameters of one entry. Positional-or-keyword names first; names from
// `kwonly_from` on are keyword-only. The first `required` names are required.
struct ParamSpec {
  const char* func;
  const char* const* names;
  int count;
  int required;
  int kwonly_from;  // == count when none
};

// Fills out[0..count) with borrowed references (NULL where not given).
void parse_args(const ParamSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                PyObject** out);

// The same for entries called with an argument tuple and keyword dict
// (constructors); kwargs may be NULL.
void parse_tuple_args(const ParamSpec& spec, PyObject* args, PyObject* kwargs, PyObject** out);

template <int N>
struct Args {
  PyObject* v[N > 0 ? N : 1] = {};
  PyObject* operator[](int i) const { return v[i]; }
  bool has(int i) const { return v[i] != nullptr && !is_none(v[i]); }
};

#define KORV_PARAMS(var, fname, required, kwonly_from, ...)                                      \
  static constexpr const char* var##_names[] = {__VA_ARGS__};                                   \
  static constexpr ::korv::py::ParamSpec var{fname, var##_names,                                \
                                             int(sizeof(var##_names) / sizeof(var##_names[0])), \
                                             required, kwonly_from}

template <int N>
Args<N> parse(const ParamSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  Args<N> a;
  parse_args(spec, args, nargs, kwnames, a.v);
  return a;
}

template <int N>
Args<N> parse_tuple(const ParamSpec& spec, PyObject* args, PyObject* kwargs) {
  Args<N> a;
  parse_tuple_args(spec, args, kwargs, a.v);
  return a;
}

// Entry signature shared by every fast-call function and method.
using FastFn = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// Adapts `Ref impl(PyObject* self, PyObject* const*, Py_ssize_t, PyObject*)`
// into a noexcept fast-call entry.
template <Ref (*Impl)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyObject* entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guarded([&] { return Impl(self, args, nargs, kwnames).release(); }, entry_id(&entry<Impl>));
}

// Adapts `Ref impl(PyObject* self)` into a no-argument entry.
template <Ref (*Impl)(PyObject*)>
PyObject* entry_noargs(PyObject* self, PyObject*) noexcept {
  return guarded([&] { return Impl(self).release(); }, entry_id(&entry_noargs<Impl>));
}

// The same entries for a method whose shortage raises MemoryError naming it
// (`Name`, "App.push()"), as naming_shortage does.
template <Ref (*Impl)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*), const char* Name>
PyObject* named_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guarded([&] { return naming_shortage(Name, [&] { return Impl(self, args, nargs, kwnames); }).release(); });
}
template <Ref (*Impl)(PyObject*), const char* Name>
PyObject* named_entry_noargs(PyObject* self, PyObject*) noexcept {
  return guarded([&] { return naming_shortage(Name, [&] { return Impl(self); }).release(); });
}

}  // namespace korv::py
