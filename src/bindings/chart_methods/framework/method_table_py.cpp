/*
 * Carries out a Chart method call described by a MethodRow. Arguments are matched to parameters by
 * position and keyword, converted to Arg values or filled from default literals, and handed with a
 * copy of the page to the row's edit function, which runs without the interpreter lock. The result
 * becomes a new chart with the receiver's doc. Python objects and borrowed charts that back text
 * views are held until the edit has returned. Conversion failures travel as a pending Python error
 * plus a thrown ErrorAlreadySet.
 */
#include "bindings/chart_methods/framework/method_table.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "lib/classes.hpp"
#include "platform/alloc/alloc.hpp"
#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "services/plot/edits/mark_needs.hpp"
#include "services/registry/build_facts.hpp"

namespace korv::methods {
namespace {

using py::Ref;

// Counts the leading parameters without a default and stops at the first one that has one, so
// required parameters must come first in a row. For pStamp the result is 1, for pCircle 0.
int n_required(const MethodRow& r) {
  int n = 0;
  while (n < r.n_params && r.params[n].deflt == nullptr) ++n;
  return n;
}

// Falls back to a fixed text when the name cannot be read, and clears the error of that attempt so
// that the caller can raise its own.
std::string qualified_type_name(PyObject* o) {
  Ref q = Ref::steal(PyType_GetQualName(Py_TYPE(o)));
  if (q) {
    Py_ssize_t n = 0;
    if (const char* c = PyUnicode_AsUTF8AndSize(q.get(), &n)) return std::string(c, std::size_t(n));
  }
  PyErr_Clear();
  return "<failed to extract type name>";
}

// Conversions raise a Python error and throw ErrorAlreadySet; the caller
// names the argument on TypeErrors.
[[noreturn]] void raise(PyObject* type, const std::string& msg) {
  PyErr_SetString(type, msg.c_str());
  throw py::ErrorAlreadySet();
}

[[noreturn]] void cannot_convert(PyObject* o, const char* expected) {
  raise(PyExc_TypeError, "'" + qualified_type_name(o) + "' object cannot be converted to '" + expected + "'");
}

// Exact floats take the short way. For other objects -1.0 is both a valid result and the failure
// mark, so the pending error decides.
double to_number(PyObject* o) {
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  double v = PyFloat_AsDouble(o);
  if (v == -1.0 && PyErr_Occurred()) throw py::ErrorAlreadySet();
  return v;
}

// Accepts ints and objects with __index__. A float is refused with a TypeError even when it is
// whole, such as 3.0, so no fraction is dropped silently.
Ref to_index(PyObject* o) {
  Ref i = Ref::steal(PyNumber_Index(o));
  if (!i) throw py::ErrorAlreadySet();
  return i;
}

std::int64_t to_long(PyObject* o) {
  Ref i = to_index(o);
  long long v = PyLong_AsLongLong(i.get());
  if (v == -1 && PyErr_Occurred()) throw py::ErrorAlreadySet();
  return v;
}

// 2147483647 passes, 2147483648 raises OverflowError. Edits that cast the value to int32 rely on
// this.
std::int64_t to_integer(PyObject* o) {
  std::int64_t v = to_long(o);
  if (v < INT32_MIN || v > INT32_MAX) raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  return v;
}

// A negative int raises OverflowError in the Python call. The largest 64-bit value doubles as the
// failure mark, hence the second test.
std::uint64_t to_count(PyObject* o) {
  Ref i = to_index(o);
  unsigned long long v = PyLong_AsUnsignedLongLong(i.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw py::ErrorAlreadySet();
  return v;
}

std::uint64_t to_small_count(PyObject* o) {
  std::uint64_t v = to_count(o);
  if (v > 0xFFFFFFFFull) raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  return v;
}

// Takes only real booleans and numpy's; 0, 1 or None raise a TypeError instead of being judged by
// truth value.
bool to_flag(PyObject* o) {
  if (o == Py_True) return true;
  if (o == Py_False) return false;
  // Compares type names, under both spellings numpy has used, so this code needs no numpy headers.
  if (std::strcmp(Py_TYPE(o)->tp_name, "numpy.bool_") == 0 ||
      std::strcmp(Py_TYPE(o)->tp_name, "numpy.bool") == 0) {
    if (!Py_TYPE(o)->tp_as_number || !Py_TYPE(o)->tp_as_number->nb_bool) {
      Ref r = Ref::steal(PyObject_Repr(reinterpret_cast<PyObject*>(Py_TYPE(o))));
      const char* s = r ? PyUnicode_AsUTF8(r.get()) : nullptr;
      // A failed repr may have left an error pending; it is dropped before the intended TypeError
      // is set.
      PyErr_Clear();
      raise(PyExc_TypeError,
            std::string("object of type '") + (s ? s : "?") + "' does not define a '__bool__' conversion");
    }
    int t = PyObject_IsTrue(o);
    if (t < 0) throw py::ErrorAlreadySet();
    return t != 0;
  }
  cannot_convert(o, "PyBool");
}

// The view points into the UTF-8 form cached inside the str object, so it is valid only while that
// object lives. A string with lone surrogates has no UTF-8 form and raises here.
std::string_view to_text(PyObject* o) {
  if (!PyUnicode_Check(o)) cannot_convert(o, "PyString");
  Py_ssize_t n = 0;
  const char* c = PyUnicode_AsUTF8AndSize(o, &n);
  if (!c) throw py::ErrorAlreadySet();
  return {c, std::size_t(n)};
}

// The items of a sequence argument (a str is refused: it would read as a list
// of letters). The fast sequence is kept alive in `hold`.
std::pair<PyObject**, Py_ssize_t> sequence_items(PyObject* o, Ref& hold) {
  if (PyUnicode_Check(o)) raise(PyExc_TypeError, "Can't extract `str` to a list");
  if (!PySequence_Check(o)) cannot_convert(o, "Sequence");
  // A list or tuple comes back as itself; any other sequence is copied into a new list. In the
  // second case `hold` may be the only owner of the items, so the returned pointer must not
  // outlive it.
  hold = Ref::steal(PySequence_Fast(o, "expected a sequence"));
  if (!hold) throw py::ErrorAlreadySet();
  return {PySequence_Fast_ITEMS(hold.get()), PySequence_Fast_GET_SIZE(hold.get())};
}

// Suits element types that own their value, such as numbers, because the sequence is released on
// return. Text views need the separate TextList branch of convert.
template <class T, class F>
std::vector<T> to_list(PyObject* o, F conv) {
  Ref hold;
  auto [items, n] = sequence_items(o, hold);
  std::vector<T> out;
  out.reserve(std::size_t(n));
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(conv(items[i]));
  return out;
}

// Texts of a list point into the item objects: the list keeps them alive
// only while it is held, so the items are kept as well.
struct Holder {
  // Owns the items of text lists until the edit is done, after the sequence itself has been
  // released.
  std::vector<Ref> refs;
  std::vector<py::Borrow<ChartRecord>> charts;  // Chart arguments, released with the call
};

// Fills the one field of `a` that belongs to the kind; the edit must read that same field. Text
// and TextList store views, not copies.
void convert(Kind k, PyObject* o, Arg& a, Holder& h) {
  a.present = true;
  switch (k) {
    case Kind::Number: a.num = to_number(o); break;
    case Kind::Integer: a.integer = to_integer(o); break;
    case Kind::Long: a.integer = to_long(o); break;
    case Kind::Count: a.count = to_count(o); break;
    case Kind::SmallCount: a.count = to_small_count(o); break;
    case Kind::Flag: a.flag = to_flag(o); break;
    case Kind::Text: a.text = to_text(o); break;
    case Kind::NumberList: a.nums = to_list<double>(o, to_number); break;
    case Kind::CountList: a.counts = to_list<std::uint64_t>(o, to_count); break;
    case Kind::SmallCountList: a.counts = to_list<std::uint64_t>(o, to_small_count); break;
    case Kind::TextList: {
      Ref hold;
      auto [items, n] = sequence_items(o, hold);
      a.texts.reserve(std::size_t(n));
      for (Py_ssize_t i = 0; i < n; ++i) {
        // The reference is taken before the view, because `hold` goes away at the end of this
        // branch and items of a temporary list would go with it.
        h.refs.push_back(Ref::borrow(items[i]));
        a.texts.push_back(to_text(items[i]));
      }
      break;
    }
    case Kind::NumberListList:
      a.num_lists = to_list<std::vector<double>>(o, [](PyObject* x) { return to_list<double>(x, to_number); });
      break;
    case Kind::Chart: break;  // borrowed by the caller, which names the argument itself
  }
}

// The default literal of the signature as a value.
void apply_default(const Param& p, Arg& a) {
  // Text defaults become views into the literal itself, which lives as long as the program.
  std::string_view d = p.deflt;
  // `present` stays false, which is how opt_text and opt_num come to return nullopt.
  if (d == "None") return;  // absent
  a.present = true;
  if (d == "True" || d == "False") {
    a.flag = d == "True";
    return;
  }
  // For the nine characters "#ffffff" with quotes, substr(1, 7) leaves #ffffff. This test must
  // precede the number parsing, which would find no digits.
  if (d.size() >= 2 && d.front() == '"') {
    a.text = d.substr(1, d.size() - 2);
    return;
  }
  const char* b = d.data();
  const char* e = b + d.size();
  switch (p.kind) {
    case Kind::Number: std::from_chars(b, e, a.num); break;
    case Kind::Count:
    case Kind::SmallCount: std::from_chars(b, e, a.count); break;
    // Integer and Long both land here, as they share the signed field: "16" for gap gives 16.
    default: std::from_chars(b, e, a.integer); break;
  }
}

// A TypeError of a conversion names the argument; its cause carries over.
[[noreturn]] void name_argument(const char* param) {
  // Other errors pass unchanged, so an OverflowError keeps its own message without the argument
  // name.
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::ErrorAlreadySet();
  PyObject *t, *v, *tb;
  // Fetching takes ownership of the error and clears it, so that str() below runs with no
  // exception pending. The three pointers are then owned by Refs; each may be null.
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  Ref type = Ref::steal(t), value = Ref::steal(v), trace = Ref::steal(tb);
  Ref text = value ? Ref::steal(PyObject_Str(value.get())) : Ref();
  const char* m = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
  if (!m) PyErr_Clear();
  std::string msg = std::string("argument '") + param + "': " + (m ? m : "");
  Ref err = Ref::steal(PyObject_CallFunction(PyExc_TypeError, "s", msg.c_str()));
  if (!err) throw py::ErrorAlreadySet();
  if (value) {
    // GetCause returns a new reference and SetCause takes it over, so nothing is released here.
    if (PyObject* cause = PyException_GetCause(value.get())) PyException_SetCause(err.get(), cause);  // steals
  }
  PyErr_SetObject(PyExc_TypeError, err.get());
  throw py::ErrorAlreadySet();
}

std::string prefix(const MethodRow& r) { return std::string("Chart.") + r.name + "()"; }

// The page an edit writes without the lock. A chart drawn inside it that
// ran short of memory has noted so: the method stops there.
template <class Edit>
std::string edited(const Edit& edit) {
  std::string page = py::unlocked(edit);
  // Checked after the edit has returned, since the shortage is noted and not thrown; the page,
  // possibly incomplete, is then discarded.
  if (alloc::shortage_noted()) throw alloc::OutOfMemory();
  return page;
}

// A method that cannot finish for memory, in its edit or in the chart it
// answers, raises MemoryError naming it, as a chart call names its family.
template <class Body>
py::Ref naming_method(const MethodRow& r, const Body& body) {
  char subject[96];
  // A name too long for the buffer is cut off, not written past its end.
  std::snprintf(subject, sizeof subject, "Chart.%s()", r.name);
  return py::naming_shortage(subject, body);
}

}  // namespace

// For hstack this gives "hstack($self, other, gap=16)" followed by the "--" line, by which CPython
// tells a signature from the rest of a docstring and fills __text_signature__. Changing that
// ending would turn the signature into ordinary help text.
std::string text_signature(const MethodRow& r) {
  std::string s = r.name;
  s += "($self";
  for (int i = 0; i < r.n_params; ++i) {
    s += ", ";
    s += r.params[i].name;
    if (r.params[i].deflt) {
      s += '=';
      s += r.params[i].deflt;
    }
  }
  s += ")\n--\n\n";
  return s;
}

// The receiver is not counted. hstack with three arguments reports "takes from 1 to 2 positional
// arguments but 3 were given"; the "from" part is left out when all parameters are required.
std::string too_many_message(const MethodRow& r, Py_ssize_t given) {
  const int req = n_required(r);
  std::string m = prefix(r) + " takes ";
  if (req < r.n_params) m += "from " + std::to_string(req) + " to ";
  m += std::to_string(r.n_params) + " positional arguments but " + std::to_string(given) +
       (given == 1 ? " was given" : " were given");
  return m;
}

std::string missing_message(const MethodRow& r, const std::vector<const char*>& missing) {
  const std::size_t k = missing.size();
  std::string m = prefix(r) + " missing " + std::to_string(k) + " required positional argument" + (k == 1 ? "" : "s") + ": ";
  for (std::size_t i = 0; i < k; ++i) {
    // Two names are joined as 'a' and 'b', three as 'a', 'b', and 'c', the way Python words it.
    if (i > 0) m += k == 2 ? " and " : (i + 1 == k ? ", and " : ", ");
    m += '\'';
    m += missing[i];
    m += '\'';
  }
  return m;
}

namespace {

// A page-script method on a page without the marks its script draws on
// would add a script that draws nothing: it says so and leaves the page as
// it was (the earlier build adds the script without a word).
bool finds_its_marks(const MethodRow& r, std::string_view page) {
  if (build::is_earlier()) return true;
  // Looked up by edit function, not by name, so all aliases of a method share one entry. A method
  // without an entry needs no marks.
  const MarkNeed* need = mark_need_of(r.edit);
  // The kinds are bit sets: one kind in common is enough.
  if (!need || (page_mark_kinds(page) & need->kinds)) return true;
  std::string line = "korvanth: ";
  line += r.name;
  line += ": draws on ";
  line += need->what;
  line += ", and this page has none; the chart is unchanged\n";
  diag::write_line(line);
  return false;
}

}  // namespace

namespace {
py::Ref call_method_body(const MethodRow& r, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames);
py::Ref call_method_noargs_body(const MethodRow& r, PyObject* self);
}  // namespace

// The whole body runs inside the naming wrapper, so a shortage while building the result chart is
// reported under the called name too.
py::Ref call_method(const MethodRow& r, PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return naming_method(r, [&] { return call_method_body(r, self, args, nargs, kwnames); });
}

py::Ref call_method_noargs(const MethodRow& r, PyObject* self) {
  return naming_method(r, [&] { return call_method_noargs_body(r, self); });
}

namespace {

py::Ref call_method_body(const MethodRow& r, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
  constexpr int kMax = 16;
  PyObject* given[kMax] = {};
  const int np = r.n_params;
  // Comes before anything is stored, because `given` and `vals` have kMax slots each.
  if (np > kMax) throw py::Fault(std::string("too many parameters declared for ") + r.name);
  // Also keeps the copy loop below within the declared parameters.
  if (nargs > np) throw py::type_error(too_many_message(r, nargs));
  for (Py_ssize_t i = 0; i < nargs; ++i) given[i] = args[i];
  if (kwnames) {
    const Py_ssize_t nk = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nk; ++k) {
      Py_ssize_t len = 0;
      const char* c = PyUnicode_AsUTF8AndSize(PyTuple_GET_ITEM(kwnames, k), &len);
      if (!c) throw py::ErrorAlreadySet();
      std::string_view key(c, std::size_t(len));
      int slot = -1;
      for (int i = 0; i < np; ++i)
        if (key == r.params[i].name) {
          slot = i;
          break;
        }
      if (slot < 0) throw py::type_error(prefix(r) + " got an unexpected keyword argument '" + std::string(key) + "'");
      if (given[slot]) throw py::type_error(prefix(r) + " got multiple values for argument '" + std::string(key) + "'");
      // In this calling convention keyword values follow the positional ones in `args`. For
      // c.hstack(d, gap=8), nargs is 1 and kwnames is ("gap",), so slot 1 receives args[1].
      given[slot] = args[nargs + k];
    }
  }
  // Collects every missing name before raising, so one message lists them all.
  std::vector<const char*> missing;
  for (int i = 0; i < np; ++i)
    if (!given[i] && !r.params[i].deflt) missing.push_back(r.params[i].name);
  if (!missing.empty()) throw py::type_error(missing_message(r, missing));

  auto chart = borrow_chart(self, nullptr);
  Arg vals[kMax];
  // Declared outside the loop because `vals` contains views into what it holds; it must live until
  // the edit returns.
  Holder hold;
  for (int i = 0; i < np; ++i) {
    const Param& p = r.params[i];
    // An explicit None counts as omitted only if the default is None or the parameter says so:
    // blend=None is absent, while gap=None goes on to conversion and raises a TypeError naming
    // gap.
    const bool optional = p.deflt && (p.none_is_default || std::strcmp(p.deflt, "None") == 0);
    if (!given[i] || (optional && given[i] == Py_None)) {
      apply_default(p, vals[i]);
      continue;
    }
    if (p.kind == Kind::Chart) {
      hold.charts.push_back(borrow_chart(given[i], p.name));
      vals[i].present = true;
      // A view of the other chart's html, without a copy; the borrow stored just above keeps it
      // valid.
      vals[i].text = hold.charts.back()->html;
      continue;
    }
    try {
      convert(p.kind, given[i], vals[i], hold);
    } catch (const py::ErrorAlreadySet&) {
      name_argument(p.name);
    }
  }
  // Comes after conversion, so wrong arguments raise even on a page without the needed marks. The
  // caller still gets a new chart object, not the receiver.
  if (!finds_its_marks(r, chart->html)) return new_chart_object(ChartRecord{chart->html, chart->doc});
  // The edit works on copies and on texts the held borrows and references
  // keep alive: the lock goes while it runs.
  std::string page = edited([&] { return r.edit(std::string(chart->html), vals); });
  return new_chart_object(ChartRecord{std::move(page), chart->doc});
}

// The counterpart for rows without parameters: the edit gets a null argument pointer, and nothing
// needs holding but the receiver.
py::Ref call_method_noargs_body(const MethodRow& r, PyObject* self) {
  auto chart = borrow_chart(self, nullptr);
  if (!finds_its_marks(r, chart->html)) return new_chart_object(ChartRecord{chart->html, chart->doc});
  std::string page = edited([&] { return r.edit(std::string(chart->html), nullptr); });
  return new_chart_object(ChartRecord{std::move(page), chart->doc});
}

}  // namespace

}  // namespace korv::methods
