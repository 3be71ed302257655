/*
 * Carries values between Python objects and typed columns. A dict is walked entry by entry: each
 * value is flattened into owned references, typed in one pass as bool or number, and read again as
 * text when some cell is neither. The way back fills a Python list cell by cell according to the
 * column's kind. It all calls the CPython API, so the GIL must be held throughout.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

namespace {

bool is_bool_like(PyObject* o) {
  if (PyBool_Check(o)) return true;
  // numpy's bool scalar, without importing numpy.
  return std::strcmp(Py_TYPE(o)->tp_name, "numpy.bool_") == 0;
}

py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

}  // namespace

// Text and bytes are sequences to CPython, so they are refused first: "abc" would otherwise become
// three cells. The items come back as owned references, because converting one may run Python code
// that changes the list they came from.
std::vector<py::Ref> sequence_items(PyObject* o, const char* arg) {
  if (PyUnicode_Check(o) || PyBytes_Check(o) || !PySequence_Check(o)) {
    std::string msg = "'" + py::type_name(o) + "' object cannot be converted to 'Sequence'";
    if (arg) py::throw_arg_error(arg, msg);
    throw py::type_error(msg);
  }
  py::Ref seq = checked(PySequence_Fast(o, "expected a sequence"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
  PyObject** items = PySequence_Fast_ITEMS(seq.get());
  std::vector<py::Ref> out;
  out.reserve(std::size_t(n));
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(py::Ref::borrow(items[i]));
  return out;
}

// Both candidate columns are filled side by side, since the kind is known only after the last
// item. [True, False] gives a bool column, [True, None] gives the numbers 1.0 and NaN, and an
// empty list gives an empty number column.
Column column_from_pylist(const std::vector<py::Ref>& items) {
  const std::size_t n = items.size();
  std::vector<std::uint8_t> bytes;
  std::vector<double> nums;
  bytes.reserve(n);
  nums.reserve(n);
  bool all_bool = true, text = false;
  for (const py::Ref& r : items) {
    PyObject* o = r.get();
    if (o == Py_None) {  // missing: NaN in a number column
      bytes.push_back(0);
      nums.push_back(std::numeric_limits<double>::quiet_NaN());
      all_bool = false;
      continue;
    }
    if (is_bool_like(o)) {
      const int t = PyObject_IsTrue(o);
      if (t < 0) throw py::ErrorAlreadySet();
      bytes.push_back(std::uint8_t(t));
      nums.push_back(t ? 1.0 : 0.0);
      continue;
    }
    double v;
    if (PyFloat_Check(o)) {
      v = PyFloat_AS_DOUBLE(o);
    } else {
      v = PyFloat_AsDouble(o);
      // -1.0 is both a real value and CPython's error mark, so only the pending exception tells
      // them apart. It must be cleared before further API calls are made.
      if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        text = true;
        break;
      }
    }
    bytes.push_back(0);
    nums.push_back(v);
    all_bool = false;
  }
  if (!text) {
    if (n > 0 && all_bool) return Column::boolean(std::move(bytes));
    return Column::num(std::move(nums));
  }
  // Starts over from the first item, so numbers already read are turned to text too: [1, "a"]
  // becomes "1" and "a" before the kind is inferred.
  std::vector<std::string> texts(n);
  for (std::size_t i = 0; i < n; ++i) {
    PyObject* o = items[i].get();
    if (o == Py_None) continue;  // missing: the empty text
    py::Ref s = PyUnicode_Check(o) ? py::Ref::borrow(o) : py::Ref::steal(PyObject_Str(o));
    if (!s) {
      PyErr_Clear();
      continue;
    }
    Py_ssize_t len = 0;
    const char* u = PyUnicode_AsUTF8AndSize(s.get(), &len);
    if (!u) {
      // Lone surrogates have no UTF-8 form; such a text reads as empty.
      PyErr_Clear();
      continue;
    }
    texts[i].assign(u, std::size_t(len));
  }
  Column owned = Column::text_owned(std::move(texts));
  return infer_column_from_strings(owned.texts());
}

py::Ref cell_to_py(const Column& c, std::size_t row) {
  switch (c.kind()) {
    case ColKind::Num: return py::from_f64(c.num_at(row));
    case ColKind::Bool: return py::from_bool(c.bool_at(row));
    case ColKind::Text: return py::str(c.text_at(row));
  }
  return py::none();
}

py::Ref column_to_pylist(const Column& c) {
  const std::size_t n = c.size();
  py::Ref l = checked(PyList_New(Py_ssize_t(n)));
  // PyList_SET_ITEM takes over the reference, hence the release(); without it the cell would be
  // released twice.
  for (std::size_t i = 0; i < n; ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), cell_to_py(c, i).release());
  return l;
}

FrameData frame_from_dict(PyObject* dict) {
  FrameData f;
  PyObject *k, *v;
  Py_ssize_t pos = 0;
  while (PyDict_Next(dict, &pos, &k, &v)) {
    // Held across the conversion, which may run Python code.
    py::Ref key = py::Ref::borrow(k), val = py::Ref::borrow(v);
    std::string name(py::as_str(key.get(), "key"));
    Column col = column_from_pylist(sequence_items(val.get(), nullptr));
    require_column_length(f, name, col.size());
    f.nrows = col.size();
    // The name is listed only when its column is new, which keeps names free of duplicates and in
    // dict order.
    if (f.columns.insert_or_assign(name, std::move(col)).second) f.names.push_back(std::move(name));
  }
  return f;
}

}  // namespace korv::data
