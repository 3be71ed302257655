// KorvDFrame construction and accessors, and DFrameBuilder.
#include <algorithm>

#include "platform/python/classes.hpp"
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/construct/csv_input.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {
namespace {

using DF = py::PyClass<DFrameRecord>;
using Builder = py::PyClass<DFrameBuilderRecord>;

// Implements the Python side of KorvDFrame, from construction and indexing to properties and
// column access, together with the chainable DFrameBuilder. A frame object holds a shared pointer
// to constant FrameData, so the accessors here only read, and operations that yield a frame wrap
// new FrameData in a new object. The builder is the mutable counterpart: column() collects names
// and values, and build() copies them into a frame. Slots, getters and methods are gathered in
// tables that static registrars pass on for each class. The helper here turns a null result of a C
// API call into an exception and otherwise takes ownership of the new reference.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

PyObject* dframe_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::named_door("KorvDFrame()", [&]() -> PyObject* {
    KORV_PARAMS(spec, "KorvDFrame", 1, 1, "columns");
    auto a = py::parse_tuple<1>(spec, args, kwargs);
    if (!PyDict_Check(a[0]))
      py::throw_arg_error("columns", "'" + py::type_name(a[0]) + "' object cannot be converted to 'PyDict'");
    FrameData f = frame_from_dict(a[0]);
    // Allocates for the type being instantiated, which may be a Python subclass, not for a fixed
    // KorvDFrame type.
    return DF::alloc_into(type, DFrameRecord{std::make_shared<const FrameData>(std::move(f))});
  });
}

// A length slot signals failure with -1, not null, so it handles exceptions itself instead of
// using named_door like the slots that return objects. The catch-all is needed because an
// exception leaving a noexcept function ends the process.
Py_ssize_t dframe_len(PyObject* self) noexcept {
  try {
    auto b = borrow_dframe(self, "self");
    // Capped before the cast: a larger unsigned count would turn negative, which Python takes for
    // an error.
    return Py_ssize_t(std::min<std::uint64_t>(b->frame->nrows, PY_SSIZE_T_MAX));
  } catch (...) {
    py::set_error_from_current_exception();
    return -1;
  }
}

PyObject* dframe_repr(PyObject* self) noexcept {
  return py::named_door("KorvDFrame.__repr__()", [&]() -> PyObject* {
    auto b = borrow_dframe(self, "self");
    const FrameData& f = *b->frame;
    return py::str("KorvDFrame(" + std::to_string(f.nrows) + " rows x " + std::to_string(f.names.size()) + " cols)")
        .release();
  });
}

// A str key gives that column as a list; a sequence of str gives a new frame of those columns.
// Other keys reach the TypeError at the end.
PyObject* dframe_getitem(PyObject* self, PyObject* key) noexcept {
  return py::named_door("KorvDFrame.__getitem__()", [&]() -> PyObject* {
    auto b = borrow_dframe(self, "self");
    const FrameData& f = *b->frame;
    if (PyUnicode_Check(key)) return column_to_pylist(column_by_name(f, py::as_str(key, "key"))).release();
    // bytes also passes the sequence test, so it is excluded here to get the same TypeError as
    // other wrong keys.
    if (PySequence_Check(key) && !PyBytes_Check(key)) {
      std::vector<py::Ref> items = sequence_items(key, nullptr);
      std::vector<std::string> names;
      names.reserve(items.size());
      bool all_str = true;
      for (const py::Ref& it : items) {
        // One item that is not a str rejects the whole key. An empty sequence never gets here,
        // leaves all_str true and selects no columns.
        if (!PyUnicode_Check(it.get())) {
          all_str = false;
          break;
        }
        names.emplace_back(py::as_str(it.get(), "key"));
      }
      if (all_str) return new_dframe_object(select_columns(f, names)).release();
    }
    throw py::type_error("expected str or list[str]");
  });
}

PyObject* get_size(PyObject* self, void*) noexcept {
  return py::named_door("KorvDFrame.size", [&]() -> PyObject* {
    auto b = borrow_dframe(self, "self");
    const FrameData& f = *b->frame;
    // Saturating: a row count from a short column list can be huge.
    const std::uint64_t c = f.names.size();
    // Dividing first detects overflow without causing it: 2^63 rows by 2 columns would wrap to 0,
    // but 2^63 exceeds UINT64_MAX / 2 and the result saturates. The test on c avoids dividing by
    // zero, and a frame without columns has size 0.
    const std::uint64_t s = (c && f.nrows > UINT64_MAX / c) ? UINT64_MAX : f.nrows * c;
    return py::from_u64(s).release();
  });
}
PyObject* get_ndim(PyObject* self, void*) noexcept {
  return py::named_door("KorvDFrame.ndim", [&]() -> PyObject* {
    auto b = borrow_dframe(self, "self");
    return py::from_i64(2).release();
  });
}
// Rows without columns count as empty too, matching a size of 0.
PyObject* get_empty(PyObject* self, void*) noexcept {
  return py::named_door("KorvDFrame.empty", [&]() -> PyObject* {
    auto b = borrow_dframe(self, "self");
    return py::from_bool(b->frame->nrows == 0 || b->frame->names.empty()).release();
  });
}
PyObject* get_shape(PyObject* self, void*) noexcept {
  return py::named_door("KorvDFrame.shape", [&]() -> PyObject* {
    auto b = borrow_dframe(self, "self");
    py::Ref r = py::from_u64(b->frame->nrows), c = py::from_u64(b->frame->names.size());
    return checked(PyTuple_Pack(2, r.get(), c.get())).release();
  });
}

// Builds a list of rows, each a list of cells in column order. Every cell becomes a Python object,
// so the cost grows with rows times columns.
py::Ref values(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  std::vector<const Column*> cols;
  cols.reserve(f.names.size());
  // Looks each column up once instead of once per cell. at() throws if a name has no column, so
  // names and columns must stay in step.
  for (const std::string& n : f.names) cols.push_back(&f.columns.at(n));
  // Checked before the cast below, which could otherwise produce a negative list size.
  if (f.nrows > std::uint64_t(PY_SSIZE_T_MAX)) throw py::Error(PyExc_MemoryError, "frame too large");
  py::Ref out = checked(PyList_New(Py_ssize_t(f.nrows)));
  for (std::uint64_t r = 0; r < f.nrows; ++r) {
    py::Ref row = checked(PyList_New(Py_ssize_t(cols.size())));
    for (std::size_t j = 0; j < cols.size(); ++j)
      PyList_SET_ITEM(row.get(), Py_ssize_t(j), cell_to_py(*cols[j], r).release());
    // The row is complete before it enters the outer list. If a cell conversion throws, row and
    // out release what was built so far.
    PyList_SET_ITEM(out.get(), Py_ssize_t(r), row.release());
  }
  return out;
}

py::Ref columns(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  return py::list_of_str(b->frame->names);
}

KORV_PARAMS(kName, "column", 1, 1, "name");

py::Ref column(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  auto b = borrow_dframe(self, "self");
  auto a = py::parse<1>(kName, args, nargs, kw);
  return column_to_pylist(column_by_name(*b->frame, py::as_str(a[0], "name")));
}

// Converts the whole column to doubles first and then boxes each one, so the result is a list of
// float whatever the column's kind.
py::Ref column_f64(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  auto b = borrow_dframe(self, "self");
  KORV_PARAMS(spec, "column_f64", 1, 1, "name");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::vector<double> v = column_as_f64(column_by_name(*b->frame, py::as_str(a[0], "name")));
  py::Ref l = checked(PyList_New(Py_ssize_t(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), py::from_f64(v[i]).release());
  return l;
}

py::Ref column_str(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  auto b = borrow_dframe(self, "self");
  KORV_PARAMS(spec, "column_str", 1, 1, "name");
  auto a = py::parse<1>(spec, args, nargs, kw);
  return py::list_of_str(column_as_strings(column_by_name(*b->frame, py::as_str(a[0], "name"))));
}

py::Ref copy(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  FrameData f = *b->frame;  // names and column references only
  return new_dframe_object(std::move(f));
}

// A static method, so the first parameter carries no frame and is left unnamed. The path is copied
// into a C++ string before the reader runs.
py::Ref from_csv(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "from_csv", 1, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string path(py::as_path(a[0], "path"));
  return new_dframe_from([&] { return read_csv_columns(path); });
}

constexpr py::Item kItems[] = {
    py::getter_item("size", nullptr, get_size),
    py::getter_item("ndim", nullptr, get_ndim),
    py::getter_item("empty", nullptr, get_empty),
    py::getter_item("shape", nullptr, get_shape),
    py::method_noargs("values", "values($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.values()", values>),
    py::method_noargs("columns", "columns($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.columns()", columns>),
    py::method("column", "column($self, name)\n--\n\n", py::entry_as<"KorvDFrame.column()", column>),
    py::method("column_f64", "column_f64($self, name)\n--\n\n", py::entry_as<"KorvDFrame.column_f64()", column_f64>),
    py::method("column_str", "column_str($self, name)\n--\n\n", py::entry_as<"KorvDFrame.column_str()", column_str>),
    py::method_noargs("copy", "copy($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.copy()", copy>),
    py::static_method("from_csv", "from_csv(path)\n--\n\n", py::entry_as<"KorvDFrame.from_csv()", from_csv>),
};

// The mapping and sequence protocols share one length function. Only the mapping subscript is set,
// so an integer index such as df[0] also goes to dframe_getitem, which refuses it.
const PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&dframe_new)},
    {Py_tp_repr, reinterpret_cast<void*>(&dframe_repr)},
    {Py_mp_length, reinterpret_cast<void*>(&dframe_len)},
    {Py_sq_length, reinterpret_cast<void*>(&dframe_len)},
    {Py_mp_subscript, reinterpret_cast<void*>(&dframe_getitem)},
};

const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
py::BlockRegistrar<DFrameRecord> reg(kBlock);

// --- DFrameBuilder ---------------------------------------------------------

PyObject* builder_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::named_door("DFrameBuilder()", [&]() -> PyObject* {
    // kwargs is null when the call has no keywords, so it is tested before its size is read.
    if (PyTuple_GET_SIZE(args) != 0 || (kwargs && PyDict_GET_SIZE(kwargs) != 0))
      throw py::type_error("DFrameBuilder() takes no arguments");
    return Builder::alloc_into(type, DFrameBuilderRecord{});
  });
}

// Adds a column, or replaces one of the same name, and returns the builder itself so that calls
// can be chained.
py::Ref builder_column(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "column", 2, 2, "name", "values");
  auto a = py::parse<2>(spec, args, nargs, kw);
  // Convert before taking the builder, so that a failure changes nothing.
  std::string name(py::as_str(a[0], "name"));
  Column col = column_from_pylist(sequence_items(a[1], nullptr));
  // Exclusive because names and columns change together; build() only reads and takes a shared
  // borrow.
  auto b = py::Borrow<DFrameBuilderRecord>::exclusive(self, "self");
  // The name's room first: the column and its name go in together or not at all.
  if (b->names.size() == b->names.capacity()) b->names.reserve(std::max<std::size_t>(8, 2 * b->names.size()));
  // The name is appended only when the key is new, so names stays free of duplicates. Adding a, b
  // and then a again leaves the order a, b, with a holding the later values. The map copies the
  // key, which is why name can still be moved afterwards.
  if (b->columns.insert_or_assign(name, std::move(col)).second) b->names.push_back(std::move(name));
  return py::Ref::borrow(self);
}

// Copies the collected state instead of moving it, so the builder can go on being used, and later
// column() calls do not alter a frame already built.
py::Ref builder_build(PyObject* self) {
  auto b = py::Borrow<DFrameBuilderRecord>::shared(self, "self");
  FrameData f;
  f.names = b->names;
  f.columns = b->columns;
  // Runs after names and columns are filled in, since the row count is worked out from the frame
  // itself.
  f.nrows = common_length(f);
  return new_dframe_object(std::move(f));
}

constexpr py::Item kBuilderItems[] = {
    py::method("column", "column($self, name, values)\n--\n\n", py::entry_as<"DFrameBuilder.column()", builder_column>),
    py::method_noargs("build", "build($self)\n--\n\n", py::entry_noargs_as<"DFrameBuilder.build()", builder_build>),
};
// Only the constructor slot is given; the other behaviour of the builder comes from the two
// methods above.
const PyType_Slot kBuilderSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&builder_new)},
};
const py::ClassMethodBlock kBuilderBlock{kBuilderItems, std::size(kBuilderItems), kBuilderSlots,
                                         std::size(kBuilderSlots)};
py::BlockRegistrar<DFrameBuilderRecord> breg(kBuilderBlock);

}  // namespace
}  // namespace korv::data
