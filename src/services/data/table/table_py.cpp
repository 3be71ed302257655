// The Python class Table: construction, reading and the first row cuts.
#include <cstring>

#include "platform/python/named_entry.hpp"
#include "services/data/table/table_py.hpp"

namespace korv::data {

// A shared borrow: the readers below keep it in a local for as long as they use the Table inside.
py::Borrow<TableRecord> borrow_table(PyObject* o) { return py::Borrow<TableRecord>::shared(o, "self"); }
py::Ref new_table_object(Table&& t) { return TableClass::wrap(TableRecord{std::move(t)}); }

// Takes over a new reference from a C API call. Null means that the call has already set a Python
// exception, so that one is passed on and none is made here. A borrowed reference must not come
// here, as its count would drop once too often.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

std::string wrong_type(PyObject* o, const char* target) {
  return "'" + py::type_name(o) + "' object cannot be converted to '" + target + "'";
}

// A sequence that is not a str, item by item through iteration.
std::vector<py::Ref> iterate_sequence(PyObject* o, const char* arg) {
  // The str test comes first because a str is itself a sequence and would otherwise be split into
  // characters.
  std::string reason;
  if (PyUnicode_Check(o)) reason = "Can't extract `str` to `Vec`";
  else if (!PySequence_Check(o)) reason = wrong_type(o, "Sequence");
  if (!reason.empty()) {
    // Without an argument name, as for the cells of a column in table_new, the reason is raised as
    // a plain TypeError.
    if (arg) py::throw_arg_error(arg, reason);
    throw py::type_error(reason);
  }
  std::vector<py::Ref> out;
  // The hint only sizes the first allocation. A hint that fails is cleared and the loop still
  // runs; a huge one is cut to 1048576 items, so a wrong hint cannot reserve without bound.
  const Py_ssize_t hint = PyObject_LengthHint(o, 0);
  if (hint < 0) PyErr_Clear();
  else out.reserve(std::size_t(std::min<Py_ssize_t>(hint, 1 << 20)));
  // PyIter_Next returns null both at the end and on an error, so the pending exception has to be
  // checked after the loop, or a failed iteration would pass for a shorter sequence.
  py::Ref it = checked(PyObject_GetIter(o));
  while (PyObject* x = PyIter_Next(it.get())) out.push_back(py::Ref::steal(x));
  if (PyErr_Occurred()) throw py::ErrorAlreadySet();
  return out;
}

std::vector<std::string> names_arg(PyObject* o, const char* arg) {
  std::vector<std::string> out;
  for (const py::Ref& r : iterate_sequence(o, arg)) out.emplace_back(py::as_str(r.get(), arg));
  return out;
}

// The order of the tests decides the kind. bool goes first because a Python bool is an int and
// would become 1.0 or 0.0. Then anything that converts to a float is a number, and a str is the
// last resort. The text "3.5" stays text, since PyFloat_AsDouble does not parse strings.
TableCell table_cell_from_py(PyObject* o) {
  if (PyBool_Check(o) || std::strcmp(Py_TYPE(o)->tp_name, "numpy.bool_") == 0) {
    const int t = PyObject_IsTrue(o);
    if (t < 0) throw py::ErrorAlreadySet();
    return TableCell(std::in_place_index<2>, t != 0);
  }
  if (PyFloat_CheckExact(o)) return TableCell(std::in_place_index<0>, PyFloat_AS_DOUBLE(o));
  const double v = PyFloat_AsDouble(o);
  // -1.0 is both a legal value and the error mark, so only a pending exception makes it a failure:
  // the int -1 is stored as -1.0.
  if (!(v == -1.0 && PyErr_Occurred())) return TableCell(std::in_place_index<0>, v);
  // Drops the failed float conversion, so that a str cell does not leave an exception behind.
  PyErr_Clear();
  if (PyUnicode_Check(o)) return TableCell(std::in_place_index<1>, std::string(py::as_str(o, "columns")));
  throw py::type_error("Table cells must be int, float, str or bool");
}

// The reverse of table_cell_from_py, except that numbers come back as float: an int 3 put in reads
// as 3.0.
py::Ref cell_py(const TableCell& c) {
  if (const double* d = std::get_if<double>(&c)) return py::from_f64(*d);
  if (const bool* b = std::get_if<bool>(&c)) return py::from_bool(*b);
  return py::str(std::get<std::string>(c));
}

namespace {

PyObject* table_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::named_door("Table()", [&]() -> PyObject* {
    KORV_PARAMS(spec, "Table", 1, 1, "columns");
    auto a = py::parse_tuple<1>(spec, args, kwargs);
    if (!PyDict_Check(a[0])) py::throw_arg_error("columns", wrong_type(a[0], "PyDict"));
    Table t;
    PyObject *k, *v;
    Py_ssize_t pos = 0;
    while (PyDict_Next(a[0], &pos, &k, &v)) {
      // PyDict_Next lends its references, and reading the cells can run Python code, so key and
      // value are owned for the length of the step.
      py::Ref key = py::Ref::borrow(k), val = py::Ref::borrow(v);
      if (!PyUnicode_Check(key.get())) throw py::type_error(wrong_type(key.get(), "PyString"));
      std::string name(py::as_str(key.get(), "columns"));
      TableColumn col;
      for (const py::Ref& item : iterate_sequence(val.get(), nullptr)) col.push_back(table_cell_from_py(item.get()));
      // Every column holds one cell per row, as in the frame constructor.
      if (!t.names.empty() && col.size() != t.nrows) {
        // With {"a": [1, 2], "b": [3]}, column a sets two rows and b stops here: "column 'b' has 1
        // value, the table has 2 rows".
        std::string e = "column '" + name + "' has " + std::to_string(col.size());
        e += col.size() == 1 ? " value, the table has " : " values, the table has ";
        e += std::to_string(t.nrows) + (t.nrows == 1 ? " row" : " rows");
        throw py::value_error(std::move(e));
      }
      // The first column sets the row count; a later one gets here only with the same size, so
      // nothing changes.
      t.nrows = col.size();
      // The name is listed only when the map did not hold it yet, which keeps names free of
      // duplicates and in dict order. The map copies the name before it is moved into the list.
      if (t.column_map.insert_or_assign(name, std::move(col)).second) t.names.push_back(std::move(name));
    }
    return TableClass::alloc_into(type, TableRecord{std::move(t)});
  });
}

// A length slot reports failure as -1 with an exception set, not as a null object, hence its own
// try block.
Py_ssize_t table_len(PyObject* self) noexcept {
  try {
    return Py_ssize_t(std::min<std::uint64_t>(borrow_table(self)->t.nrows, PY_SSIZE_T_MAX));
  } catch (...) {
    py::set_error_from_current_exception();
    return -1;
  }
}

PyObject* table_repr(PyObject* self) noexcept {
  return py::named_door("Table.__repr__()", [&]() -> PyObject* {
    auto b = borrow_table(self);
    return py::str("Table(" + std::to_string(b->t.nrows) + " rows x " + std::to_string(b->t.names.size()) + " cols)")
        .release();
  });
}

PyObject* get_nrows(PyObject* self, void*) noexcept {
  return py::named_door("Table.nrows", [&]() -> PyObject* { return py::from_u64(borrow_table(self)->t.nrows).release(); });
}

py::Ref columns(PyObject* self) { return py::list_of_str(borrow_table(self)->t.names); }

// One body for three methods: Mode 0 gives the cells in their own kinds, 1 gives floats, 2 gives
// strings.
template <int Mode>
py::Ref column(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"column", "column_f64", "column_str"};
  KORV_PARAMS(spec, kNames[Mode], 1, 1, "name");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_table(self);
  const std::string_view name = py::as_str(a[0], "name");
  if constexpr (Mode == 1) {
    const std::vector<double> v = table_column_as_f64(b->t, name);
    py::Ref l = checked(PyList_New(Py_ssize_t(v.size())));
    // PyList_SET_ITEM takes over the reference, so each Ref is released into its slot.
    for (std::size_t i = 0; i < v.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), py::from_f64(v[i]).release());
    return l;
  } else if constexpr (Mode == 2) {
    return py::list_of_str(table_column_as_strings(b->t, name));
  } else {
    // A reference into the borrowed table, so the borrow must outlive the loop.
    const TableColumn& c = table_column(b->t, name);
    py::Ref l = checked(PyList_New(Py_ssize_t(c.size())));
    for (std::size_t i = 0; i < c.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), cell_py(c[i]).release());
    return l;
  }
}

py::Ref select(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "select", 1, 1, "names");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_table(self);
  return new_table_object(table_select(b->t, names_arg(a[0], "names")));
}

py::Ref head(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "head", 1, 1, "n");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_table(self);
  return new_table_object(table_head(b->t, py::as_u64(a[0], "n")));
}

py::Ref to_records(PyObject* self) {
  auto b = borrow_table(self);
  const Table& t = b->t;
  // Python list lengths are signed; a larger count would turn negative in the cast below.
  if (t.nrows > std::uint64_t(PY_SSIZE_T_MAX)) throw py::Error(PyExc_MemoryError, "table too large");
  py::Ref out = checked(PyList_New(Py_ssize_t(t.nrows)));
  for (std::uint64_t i = 0; i < t.nrows; ++i) {
    py::Ref d = checked(PyDict_New());
    for (const std::string& n : t.names) {
      const TableColumn& c = t.column_map.at(n);
      // A short column has no cell for the last rows: they read as missing,
      // the kind's empty value (NaN for numbers).
      py::Ref v = i < c.size() ? cell_py(c[i]) : py::from_f64(__builtin_nan(""));
      // PyDict_SetItem takes references of its own, unlike PyList_SET_ITEM, so key and value are
      // not released here.
      py::Ref key = py::str(n);
      // A str key cannot fail but for memory: the call fails, rather than
      // answer a row without its field.
      if (PyDict_SetItem(d.get(), key.get(), v.get()) < 0) throw py::ErrorAlreadySet();
    }
    PyList_SET_ITEM(out.get(), Py_ssize_t(i), d.release());
  }
  return out;
}

py::Ref from_csv(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "from_csv", 1, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  // Only a str passes: a pathlib.Path is refused before the path is read.
  if (!PyUnicode_Check(a[0])) py::throw_arg_error("path", wrong_type(a[0], "PyString"));
  return new_table_object(read_table_csv(std::string(py::as_path(a[0], "path"))));
}

// The text up to "--" is the signature line that Python shows through inspect.
constexpr py::Item kItems[] = {
    py::static_method("from_csv", "from_csv(path)\n--\n\n", py::entry_as<"Table.from_csv()", from_csv>),
    py::method_noargs("columns", "columns($self)\n--\n\n", py::entry_noargs_as<"Table.columns()", columns>),
    py::getter_item("nrows", nullptr, get_nrows),
    py::method("column", "column($self, name)\n--\n\n", py::entry_as<"Table.column()", column<0>>),
    py::method("column_f64", "column_f64($self, name)\n--\n\n", py::entry_as<"Table.column_f64()", column<1>>),
    py::method("column_str", "column_str($self, name)\n--\n\n", py::entry_as<"Table.column_str()", column<2>>),
    py::method("select", "select($self, names)\n--\n\n", py::entry_as<"Table.select()", select>),
    py::method("head", "head($self, n)\n--\n\n", py::entry_as<"Table.head()", head>),
    py::method_noargs("to_records", "to_records($self)\n--\n\n", py::entry_noargs_as<"Table.to_records()", to_records>),
};
const PyType_Slot kSlots[] = {{Py_tp_new, reinterpret_cast<void*>(&table_new)}};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
// Objects in one file are initialised in order of definition, so the block is ready before its
// registrar is constructed.
py::BlockRegistrar<TableRecord> reg(kBlock);

const PyType_Slot kSlots2[] = {
    {Py_mp_length, reinterpret_cast<void*>(&table_len)},
    {Py_sq_length, reinterpret_cast<void*>(&table_len)},
    {Py_tp_repr, reinterpret_cast<void*>(&table_repr)},
};
const py::ClassMethodBlock kBlock2{nullptr, 0, kSlots2, std::size(kSlots2)};
py::BlockRegistrar<TableRecord> reg2(kBlock2);

}  // namespace
}  // namespace korv::data
