#include "platform/python/py.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/alloc/alloc.hpp"
#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"
#include "platform/text/unicode.hpp"

namespace korv::py {

PyObject* fault_type() {
  // Built once with the interpreter lock held; kept for the process.
  static PyObject* t = PyErr_NewExceptionWithDoc(
      "korvanth.InternalFault", "An internal fault of the korvanth engine.", PyExc_BaseException, nullptr);
  return t;
}

Shortage::Shortage(std::string_view text) noexcept : size_(std::min(text.size(), sizeof text_ - 1)) {
  std::memcpy(text_, text.data(), size_);
  text_[size_] = '\0';
}

namespace {

// Raises MemoryError(text), the exception object built here: an error set
// as a bare text is built by the interpreter later, which may run out of
// memory then and raise one that says nothing. The interpreter's memory may
// be short for a moment too: the raise is tried again.
void raise_memory_error(std::string_view text) noexcept {
  for (int tries = 0; tries < 4; ++tries) {
    PyErr_Clear();
    PyObject* s = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    PyObject* e = s ? PyObject_CallOneArg(PyExc_MemoryError, s) : nullptr;
    Py_XDECREF(s);
    if (e) {
      PyErr_SetObject(PyExc_MemoryError, e);
      Py_DECREF(e);
      return;
    }
  }
  PyErr_Clear();
  PyErr_NoMemory();
}

// The same for a shortage no door named: the entry it came through names
// it, with the words of what the work was doing where it said them.
void raise_shortage_of(const void* entry, std::string_view reason = "memory ran out") noexcept {
  char room[160];
  raise_memory_error(alloc::shortage_message(entry_subject(entry, room, sizeof room), reason));
}

bool named_already(std::string_view text) noexcept { return text.substr(0, 10) == "korvanth: "; }

bool empty_text(PyObject* o) noexcept { return PyUnicode_Check(o) && PyUnicode_GET_LENGTH(o) == 0; }

// Whether the pending error is a MemoryError that says nothing (the
// interpreter's own, when one of its allocations fails).
bool bare_memory_error_pending() noexcept {
  if (!PyErr_ExceptionMatches(PyExc_MemoryError)) return false;
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  bool bare = !v || v == Py_None || empty_text(v);
  if (!bare && PyTuple_Check(v)) bare = PyTuple_GET_SIZE(v) == 0;
  if (!bare && PyExceptionInstance_Check(v)) {
    PyObject* args = reinterpret_cast<PyBaseExceptionObject*>(v)->args;
    const Py_ssize_t n = args && PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0;
    bare = n == 0 || (n == 1 && empty_text(PyTuple_GET_ITEM(args, 0)));
  }
  PyErr_Restore(t, v, tb);
  return bare;
}

}  // namespace

void set_error_from_current_exception(const void* entry) noexcept {
  try {
    throw;
  } catch (const ErrorAlreadySet&) {
    if (!PyErr_Occurred()) PyErr_SetString(fault_type(), "error indicator unset");
    else if (bare_memory_error_pending()) raise_shortage_of(entry);
  } catch (const Shortage& e) {
    raise_memory_error(e.text());
  } catch (const Error& e) {
    // Built with its length: a message quoting a caller's text that holds
    // U+0000 must not be cut there.
    const std::string& m = e.message();
    if (PyObject* text = PyUnicode_FromStringAndSize(m.data(), static_cast<Py_ssize_t>(m.size()))) {
      PyErr_SetObject(e.type(), text);
      Py_DECREF(text);
    } else {
      PyErr_Clear();
      PyErr_SetString(e.type(), m.c_str());
    }
  } catch (const korv::ValueError& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const korv::TypeError& e) {
    PyErr_SetString(PyExc_TypeError, e.what());
  } catch (const korv::KeyError& e) {
    PyErr_SetString(PyExc_KeyError, e.what());
  } catch (const korv::IndexError& e) {
    PyErr_SetString(PyExc_IndexError, e.what());
  } catch (const korv::OSError& e) {
    PyErr_SetString(PyExc_OSError, e.what());
  } catch (const korv::RuntimeError& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (const korv::MemoryError& e) {
    if (named_already(e.what())) raise_memory_error(e.what());
    else raise_shortage_of(entry, e.what());
  } catch (const std::bad_alloc&) {
    raise_shortage_of(entry);
  } catch (const std::length_error&) {
    // A size past what any allocation can hold.
    raise_shortage_of(entry);
  } catch (const Fault& e) {
    PyErr_SetString(fault_type(), e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(fault_type(), e.what());
  } catch (...) {
    PyErr_SetString(fault_type(), "unknown internal fault");
  }
}

// Memory a process short of it has left: less than a module's library takes
// to map.
constexpr std::size_t kLittleRoom = std::size_t(32) << 20;

// The errno of the pending error where it is an OSError, else 0; the error
// stays pending.
static int pending_errno() noexcept {
  if (!PyErr_ExceptionMatches(PyExc_OSError)) return 0;
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  int got = 0;
  if (v) {
    if (PyObject* e = PyObject_GetAttrString(v, "errno")) {
      if (PyLong_Check(e)) got = static_cast<int>(PyLong_AsLong(e));
      Py_DECREF(e);
    }
  }
  PyErr_Clear();
  PyErr_Restore(t, v, tb);
  return got;
}

void rethrow_naming_shortage(std::string_view subject) {
  try {
    throw;
  } catch (const korv::MemoryError& e) {
    // said with what the work was doing
    throw Shortage(alloc::shortage_message(subject, e.what()));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (const ErrorAlreadySet&) {
    // The interpreter's own work short of memory does not always say so: a
    // module's library that cannot be mapped is an ImportError, and a C
    // function whose allocation failed may return an error it never set (a
    // SystemError), and a file it has no memory to open an OSError of
    // ENOMEM. Where the process can map little more, each is the shortage.
    const bool unsaid = PyErr_ExceptionMatches(PyExc_ImportError) || PyErr_ExceptionMatches(PyExc_SystemError) ||
                        pending_errno() == ENOMEM;
    if (!PyErr_ExceptionMatches(PyExc_MemoryError) && !(unsaid && alloc::available_bytes() < kLittleRoom)) throw;
    PyErr_Clear();
  }
  // Past the handler: the memory the failed work held is given back.
  throw Shortage(alloc::shortage_message(subject));
}

std::string type_name(PyObject* o) {
  const char* n = Py_TYPE(o)->tp_name;
  const char* dot = std::strrchr(n, '.');
  return dot ? std::string(dot + 1) : std::string(n);
}

void throw_arg_error(const char* arg, std::string msg, PyObject* type) {
  if (arg && *arg) msg = std::string("argument '") + arg + "': " + msg;
  throw Error(type, std::move(msg));
}

// Takes the pending Python error's text and clears it.
static std::string take_error_text() {
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  std::string out;
  if (v) {
    Ref s = Ref::steal(PyObject_Str(v));
    if (s) {
      Py_ssize_t n = 0;
      const char* c = PyUnicode_AsUTF8AndSize(s.get(), &n);
      if (c) out.assign(c, std::size_t(n));
    }
  }
  PyErr_Clear();
  Py_XDECREF(t);
  Py_XDECREF(v);
  Py_XDECREF(tb);
  return out;
}

bool is_none(PyObject* o) noexcept { return o == Py_None; }

std::string_view as_str(PyObject* o, const char* arg) {
  if (!PyUnicode_Check(o)) throw_arg_error(arg, "'" + type_name(o) + "' object cannot be converted to 'str'");
  Py_ssize_t n = 0;
  const char* c = PyUnicode_AsUTF8AndSize(o, &n);
  if (!c) throw ErrorAlreadySet();  // UnicodeEncodeError, raised unchanged
  return {c, std::size_t(n)};
}

std::string_view as_path(PyObject* o, const char* arg) {
  std::string_view p = as_str(o, arg);
  if (p.find('\0') != std::string_view::npos) throw value_error("embedded null byte");
  return p;
}

bool as_bool(PyObject* o, const char* arg) {
  if (o == Py_True) return true;
  if (o == Py_False) return false;
  const char* tn = Py_TYPE(o)->tp_name;
  if (std::strcmp(tn, "numpy.bool_") == 0 || std::strcmp(tn, "numpy.bool") == 0) {
    int r = PyObject_IsTrue(o);
    if (r < 0) throw ErrorAlreadySet();
    return r != 0;
  }
  throw_arg_error(arg, "'" + type_name(o) + "' object cannot be converted to 'bool'");
}

static Ref index_of(PyObject* o, const char* arg) {
  if (PyFloat_Check(o)) throw_arg_error(arg, "'float' object cannot be interpreted as an integer");
  Ref idx = Ref::steal(PyNumber_Index(o));
  if (!idx) {
    take_error_text();
    throw_arg_error(arg, "'" + type_name(o) + "' object cannot be interpreted as an integer");
  }
  return idx;
}

std::int64_t as_i64(PyObject* o, const char* arg) {
  Ref idx = index_of(o, arg);
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(idx.get(), &overflow);
  if (overflow) throw_arg_error(arg, "Python int too large to convert to C long", PyExc_OverflowError);
  if (v == -1 && PyErr_Occurred()) throw_arg_error(arg, take_error_text());
  return v;
}

std::uint64_t as_u64(PyObject* o, const char* arg) {
  Ref idx = index_of(o, arg);
  int overflow = 0;
  long long s = PyLong_AsLongLongAndOverflow(idx.get(), &overflow);
  if (s == -1 && !overflow && PyErr_Occurred()) throw_arg_error(arg, take_error_text());
  if (overflow < 0 || (overflow == 0 && s < 0))
    throw_arg_error(arg, "can't convert negative int to unsigned", PyExc_OverflowError);
  if (overflow == 0) return std::uint64_t(s);
  unsigned long long v = PyLong_AsUnsignedLongLong(idx.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    take_error_text();
    throw_arg_error(arg, "Python int too large to convert to C unsigned long", PyExc_OverflowError);
  }
  return v;
}

template <class T>
static T narrow(std::int64_t v, const char* arg, const char* cname) {
  if (v < std::int64_t(std::numeric_limits<T>::min()) || (v >= 0 && std::uint64_t(v) > std::uint64_t(std::numeric_limits<T>::max())))
    throw_arg_error(arg, std::string("out of range integral type conversion attempted (") + cname + ")", PyExc_OverflowError);
  return static_cast<T>(v);
}

std::int32_t as_i32(PyObject* o, const char* arg) { return narrow<std::int32_t>(as_i64(o, arg), arg, "i32"); }

std::uint32_t as_u32(PyObject* o, const char* arg) {
  std::uint64_t v = as_u64(o, arg);
  if (v > 0xFFFFFFFFull) throw_arg_error(arg, "out of range integral type conversion attempted (u32)", PyExc_OverflowError);
  return std::uint32_t(v);
}

std::size_t as_usize(PyObject* o, const char* arg) { return std::size_t(as_u64(o, arg)); }

double as_f64(PyObject* o, const char* arg) {
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  // Whatever float() takes: numbers, objects with __float__/__index__, numeric text.
  Ref f = Ref::steal(PyNumber_Float(o));
  if (!f) throw_arg_error(arg, take_error_text());
  return PyFloat_AS_DOUBLE(f.get());
}

template <class T, class Conv>
static std::vector<T> as_list(PyObject* o, const char* arg, Conv conv) {
  if (PyUnicode_Check(o) || PyBytes_Check(o) || !PySequence_Check(o))
    throw_arg_error(arg, "'" + type_name(o) + "' object cannot be converted to 'Sequence'");
  Ref seq = Ref::steal(PySequence_Fast(o, "expected a sequence"));
  if (!seq) throw_arg_error(arg, take_error_text());
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
  PyObject** items = PySequence_Fast_ITEMS(seq.get());
  std::vector<T> out;
  out.reserve(std::size_t(n));
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(conv(items[i], arg));
  return out;
}

std::vector<std::string> as_str_list(PyObject* o, const char* arg) {
  return as_list<std::string>(o, arg, [](PyObject* x, const char* a) { return std::string(as_str(x, a)); });
}

std::vector<double> as_f64_list(PyObject* o, const char* arg) {
  return as_list<double>(o, arg, [](PyObject* x, const char* a) { return as_f64(x, a); });
}

std::vector<std::uint32_t> as_u32_list(PyObject* o, const char* arg) {
  return as_list<std::uint32_t>(o, arg, [](PyObject* x, const char* a) { return as_u32(x, a); });
}

static Ref checked(PyObject* o) {
  if (!o) throw ErrorAlreadySet();
  return Ref::steal(o);
}

namespace {

bool all_ascii(std::string_view s) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
#if defined(__SSE2__)
  // Sixty-four bytes a step in registers: the page is read at memory speed.
  __m128i wide = _mm_setzero_si128();
  for (; n >= 64; p += 64, n -= 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    wide = _mm_or_si128(wide, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
  }
  if (_mm_movemask_epi8(wide) != 0) return false;
#endif
  std::uint64_t acc = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    acc |= w;
  }
  for (; n; ++p, --n) acc |= *p;
  return (acc & 0x8080808080808080ULL) == 0;
}

// A long text with non-ASCII letters, decoded in two passes straight into
// the str's own storage (the generic decoder widens its buffer as it goes).
// nullptr when the text is not well-formed: the generic decoder then
// reports it the usual way.
PyObject* decode_wide(std::string_view s) {
  std::size_t n = 0;
  char32_t max = 0;
  if (!text::measure_utf8(s, n, max)) return nullptr;
  PyObject* o = PyUnicode_New(Py_ssize_t(n), max < 0x80 ? 0x7F : max);
  if (!o) throw ErrorAlreadySet();
  switch (PyUnicode_KIND(o)) {
    case PyUnicode_1BYTE_KIND: text::widen_utf8(s, PyUnicode_1BYTE_DATA(o), n); break;
    case PyUnicode_2BYTE_KIND: text::widen_utf8(s, PyUnicode_2BYTE_DATA(o), n); break;
    default: text::widen_utf8(s, PyUnicode_4BYTE_DATA(o), n); break;
  }
  return o;
}

// A page of many megabytes lands in fresh memory: the copy is mostly the
// first touch of its pages, which several threads take at once.
constexpr std::size_t kSplitCopy = std::size_t{2} << 20;
constexpr std::size_t kCopyChunk = std::size_t{256} << 10;
// Checked right after it is copied, while the block is still in cache: the
// page is read once.
constexpr std::size_t kCheckBlock = std::size_t{64} << 10;

// Copies s to `to`, false as soon as a block holds a byte past ASCII (`to`
// is then partly written).
bool copy_ascii(char* to, std::string_view s) noexcept {
  for (std::size_t at = 0; at < s.size(); at += kCheckBlock) {
    const std::string_view part = s.substr(at, kCheckBlock);
    std::memcpy(to + at, part.data(), part.size());
    if (!all_ascii(std::string_view(to + at, part.size()))) return false;
  }
  return true;
}

// The page is whole by now: a pool that has no room for the loop's own
// records leaves the reading to this thread, rather than lose the page.
bool copy_ascii_split(char* to, std::string_view s) {
  if (s.size() < kSplitCopy) return copy_ascii(to, s);
  alloc::advise_huge(to, s.size());
  std::atomic<bool> wide{false};
  try {
    par::parallel_for(std::size_t{0}, (s.size() + kCopyChunk - 1) / kCopyChunk, [&](std::size_t k) {
      if (wide.load(std::memory_order_relaxed)) return;
      if (!copy_ascii(to + k * kCopyChunk, s.substr(k * kCopyChunk, kCopyChunk)))
        wide.store(true, std::memory_order_relaxed);
    });
  } catch (const std::bad_alloc&) {
    return copy_ascii(to, s);
  }
  return !wide.load();
}

bool all_ascii_split(std::string_view s) {
  if (s.size() < kSplitCopy) return all_ascii(s);
  std::atomic<bool> wide{false};
  try {
    par::parallel_for(std::size_t{0}, (s.size() + kCopyChunk - 1) / kCopyChunk, [&](std::size_t k) {
      if (!wide.load(std::memory_order_relaxed) && !all_ascii(s.substr(k * kCopyChunk, kCopyChunk)))
        wide.store(true, std::memory_order_relaxed);
    });
  } catch (const std::bad_alloc&) {
    return all_ascii(s);
  }
  return !wide.load();
}

}  // namespace

// Pages are long and ASCII: one pass copies them straight into the new
// string and checks them on the way, where the UTF-8 decoder would go byte
// by byte through its states.
Ref str(std::string_view s) {
  if (s.size() >= 1024) {
    Ref o = checked(PyUnicode_New(Py_ssize_t(s.size()), 127));
    if (copy_ascii_split(static_cast<char*>(PyUnicode_DATA(o.get())), s)) return o;
    o = Ref();
    if (PyObject* w = decode_wide(s)) return Ref::steal(w);
  }
  return checked(PyUnicode_FromStringAndSize(s.data(), Py_ssize_t(s.size())));
}

StrLoan::~StrLoan() {
  // Room that a text still holds stays with it.
  if (obj_ && !alloc::on_loan(room_)) Py_DECREF(obj_);
}

void* StrLoan::lend(std::size_t bytes) noexcept {
  if (obj_ || bytes == 0 || bytes > std::size_t(PY_SSIZE_T_MAX)) return nullptr;
  {
    // The writer asks from inside the engine's work, without the lock.
    const Relocked locked;
    obj_ = PyUnicode_New(Py_ssize_t(bytes - 1), 127);
    if (!obj_) PyErr_Clear();  // the writer takes room of its own
  }
  if (!obj_) return nullptr;
  room_ = static_cast<char*>(PyUnicode_DATA(obj_));
  // Fresh memory of the interpreter's allocator: the writer takes its
  // first touch.
  alloc::advise_huge(room_, bytes);
  return room_;
}

void StrLoan::settle(const std::string& s) {
  if (obj_ && s.data() == room_) text_ = all_ascii_split(s) ? Text::Ascii : Text::Wide;
}

Ref StrLoan::take(std::string& s) {
  const bool in_room = obj_ && s.data() == room_;
  if (in_room && (text_ == Text::Unread ? all_ascii_split(s) : text_ == Text::Ascii)) {
    const std::size_t n = s.size();
    std::string().swap(s);  // the room goes back to the loan, not to the allocator
    PyObject* o = std::exchange(obj_, nullptr);
    // Only the length shrinks: for a block this large the allocator
    // remaps in place.
    if (PyUnicode_Resize(&o, Py_ssize_t(n)) < 0) {
      Py_DECREF(o);
      throw ErrorAlreadySet();
    }
    return Ref::steal(o);
  }
  Ref page = str(s);
  // The room the text was written in goes back to the loan before the str
  // it lies in is freed.
  if (s.data() == room_) std::string().swap(s);
  return page;
}

Ref from_bool(bool b) { return Ref::borrow(b ? Py_True : Py_False); }
Ref from_i64(std::int64_t v) { return checked(PyLong_FromLongLong(v)); }
Ref from_u64(std::uint64_t v) { return checked(PyLong_FromUnsignedLongLong(v)); }
Ref from_f64(double v) { return checked(PyFloat_FromDouble(v)); }
Ref none() { return Ref::borrow(Py_None); }

Ref list_of_str(const std::vector<std::string>& v) {
  Ref l = checked(PyList_New(Py_ssize_t(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), str(v[i]).release());
  return l;
}

void parse_args(const ParamSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
  const int npos_max = spec.kwonly_from;
  for (int i = 0; i < spec.count; ++i) out[i] = nullptr;
  if (nargs > npos_max) {
    throw type_error(std::string(spec.func) + "() takes " + (npos_max == 0 ? "no" : "at most " + std::to_string(npos_max)) +
                     " positional argument" + (npos_max == 1 ? "" : "s") + " (" + std::to_string(nargs) + " given)");
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  if (kwnames) {
    Py_ssize_t nk = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nk; ++k) {
      PyObject* key = PyTuple_GET_ITEM(kwnames, k);
      Py_ssize_t klen = 0;
      const char* kc = PyUnicode_AsUTF8AndSize(key, &klen);
      if (!kc) throw ErrorAlreadySet();
      std::string_view kv(kc, std::size_t(klen));
      int slot = -1;
      for (int i = 0; i < spec.count; ++i)
        if (kv == spec.names[i]) { slot = i; break; }
      if (slot < 0)
        throw type_error(std::string(spec.func) + "() got an unexpected keyword argument '" + std::string(kv) + "'");
      if (out[slot])
        throw type_error(std::string(spec.func) + "() got multiple values for argument '" + std::string(kv) + "'");
      out[slot] = args[nargs + k];
    }
  }
  for (int i = 0; i < spec.required; ++i) {
    if (!out[i]) {
      throw type_error(std::string(spec.func) + "() missing required " + (i < npos_max ? "positional" : "keyword") +
                       " argument: '" + spec.names[i] + "'");
    }
  }
}

Ref call_py_method_str(PyObject* obj, const char* name, std::string_view text, PyObject* kwargs) {
  Ref fn = checked(PyObject_GetAttrString(obj, name));
  Ref arg = str(text);
  Ref args = checked(PyTuple_Pack(1, arg.get()));
  return checked(PyObject_Call(fn.get(), args.get(), kwargs));
}

void parse_tuple_args(const ParamSpec& spec, PyObject* args, PyObject* kwargs, PyObject** out) {
  Py_ssize_t nargs = args ? PyTuple_GET_SIZE(args) : 0;
  Py_ssize_t nkw = kwargs ? PyDict_GET_SIZE(kwargs) : 0;
  std::vector<PyObject*> flat;
  flat.reserve(std::size_t(nargs + nkw));
  for (Py_ssize_t i = 0; i < nargs; ++i) flat.push_back(PyTuple_GET_ITEM(args, i));
  Ref kwnames;
  if (nkw > 0) {
    kwnames = checked(PyTuple_New(nkw));
    PyObject *k, *v;
    Py_ssize_t pos = 0, i = 0;
    while (PyDict_Next(kwargs, &pos, &k, &v)) {
      if (!PyUnicode_Check(k)) throw type_error(std::string(spec.func) + "() keywords must be strings");
      Py_INCREF(k);
      PyTuple_SET_ITEM(kwnames.get(), i++, k);
      flat.push_back(v);
    }
  }
  parse_args(spec, flat.data(), nargs, kwnames.get(), out);
}

}  // namespace korv::py
