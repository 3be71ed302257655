// KorvDFrame interchange with records, pandas and Table, and its displays.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/construct/display.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {
namespace {

// Turns a null result into the C++ exception for the Python error already set, and takes over the
// reference otherwise. Use it just on calls that return a new reference: a borrowed one would be
// released once too often.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

// Works in two passes: the first gathers the union of the keys, the second builds one column per
// name. The records {a: 1} and {b: 2} give columns a and b of two rows each, with the empty text
// in the cells a record lacks, so a is built from [1, ""] and goes through str() and type
// inference.
py::Ref from_records(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "from_records", 1, 1, "records");
  auto a = py::parse<1>(spec, args, nargs, kw);
  std::vector<py::Ref> recs = sequence_items(a[0], "records");
  std::vector<std::string> names;
  std::unordered_map<std::string, py::Ref> keys;  // name -> key object
  for (const py::Ref& r : recs) {
    if (!PyDict_Check(r.get()))
      py::throw_arg_error("records", "'" + py::type_name(r.get()) + "' object cannot be converted to 'PyDict'");
    PyObject *k, *v;
    Py_ssize_t pos = 0;
    while (PyDict_Next(r.get(), &pos, &k, &v)) {
      std::string name(py::as_str(k, "records"));
      // The insert succeeds just the first time a name is met, so names has no duplicates and
      // keeps first-seen order. The key object is kept as an owned reference because PyDict_Next
      // only lends it.
      if (keys.emplace(name, py::Ref::borrow(k)).second) names.push_back(std::move(name));
    }
  }
  FrameData f;
  py::Ref empty = py::str("");
  for (const std::string& n : names) {
    std::vector<py::Ref> items;
    items.reserve(recs.size());
    for (const py::Ref& r : recs) {
      // A null here means either a missing key or a lookup that raised; the error check tells them
      // apart, so a failing comparison is not taken for an empty cell.
      PyObject* v = PyDict_GetItemWithError(r.get(), keys[n].get());
      if (!v && PyErr_Occurred()) throw py::ErrorAlreadySet();
      items.push_back(v ? py::Ref::borrow(v) : empty);
    }
    f.columns.emplace(n, column_from_pylist(items));
  }
  f.names = std::move(names);
  // Taken from the records, not from a column, so a list of empty dicts still counts its rows.
  f.nrows = recs.size();
  return new_dframe_object(std::move(f));
}

py::Ref from_pandas(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "from_pandas", 1, 1, "df");
  auto a = py::parse<1>(spec, args, nargs, kw);
  // With "list", pandas gives one list of values per column, the name-to-sequence shape
  // frame_from_dict reads.
  py::Ref d = py::call_py_method_str(a[0], "to_dict", "list", nullptr);
  if (!PyDict_Check(d.get()))
    throw py::type_error("'" + py::type_name(d.get()) + "' object cannot be converted to 'PyDict'");
  return new_dframe_object(frame_from_dict(d.get()));
}

py::Ref to_pandas(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  py::Ref d = checked(PyDict_New());
  for (const std::string& n : f.names) {
    const Column& c = f.columns.at(n);
    py::Ref key = py::str(n), v = column_to_pylist(c);
    // A missing text (the empty one) reaches pandas as None, which it reads as missing.
    if (c.kind() == ColKind::Text)
      for (std::size_t i = 0; i < c.size(); ++i)
        if (c.text_at(i).empty()) PyList_SetItem(v.get(), Py_ssize_t(i), py::none().release());
    // The dict takes its own references to key and value, so both Refs still release theirs at the
    // end of the round.
    if (PyDict_SetItem(d.get(), key.get(), v.get()) < 0) throw py::ErrorAlreadySet();
  }
  // pandas is imported here only, when a caller asks for it.
  py::Ref pd = checked(PyImport_ImportModule("pandas"));
  py::Ref cls = checked(PyObject_GetAttrString(pd.get(), "DataFrame"));
  return checked(PyObject_CallOneArg(cls.get(), d.get()));
}

// Copies each cell into a variant chosen by position: 0 for a number, 1 for text, 2 for a boolean.
// Texts become strings of their own, so the table doesn't point into the frame once the borrow
// ends.
py::Ref to_table(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  Table t;
  t.names = f.names;
  t.nrows = f.nrows;
  for (const std::string& n : f.names) {
    const Column& c = f.columns.at(n);
    TableColumn col;
    col.reserve(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      switch (c.kind()) {
        case ColKind::Num: col.emplace_back(std::in_place_index<0>, c.num_at(i)); break;
        case ColKind::Text: col.emplace_back(std::in_place_index<1>, std::string(c.text_at(i))); break;
        case ColKind::Bool: col.emplace_back(std::in_place_index<2>, c.bool_at(i)); break;
      }
    }
    t.column_map.insert_or_assign(n, std::move(col));
  }
  return py::PyClass<TableRecord>::wrap(TableRecord{std::move(t)});
}

// The temporary borrow lasts until the end of the full expression, so the frame stays held while
// its text is built. The next two methods rely on the same.
py::Ref to_html(PyObject* self) { return py::str(frame_to_html(*borrow_dframe(self, "self")->frame)); }
py::Ref to_markdown(PyObject* self) { return py::str(frame_to_markdown(*borrow_dframe(self, "self")->frame)); }
py::Ref info(PyObject* self) { return py::str(frame_info(*borrow_dframe(self, "self")->frame)); }

// Walks the column map and not the list of names, so the dict's order is the map's.
py::Ref dtypes(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  py::Ref d = checked(PyDict_New());
  for (const auto& [name, col] : b->frame->columns) {
    py::Ref key = py::str(name), v = py::str(col.dtype());
    if (PyDict_SetItem(d.get(), key.get(), v.get()) < 0) throw py::ErrorAlreadySet();
  }
  return d;
}

py::Ref memory_usage(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  py::Ref d = checked(PyDict_New());
  for (const auto& [name, bytes] : column_sizes(*b->frame)) {
    py::Ref key = py::str(name), v = py::from_u64(bytes);
    if (PyDict_SetItem(d.get(), key.get(), v.get()) < 0) throw py::ErrorAlreadySet();
  }
  return d;
}

// The text is finished and the borrow given back before print runs, since print can call Python
// code. Going through builtins.print sends the output to Python's current sys.stdout.
py::Ref glimpse(PyObject* self) {
  const std::string text = frame_glimpse(*borrow_dframe(self, "self")->frame);
  py::Ref builtins = checked(PyImport_ImportModule("builtins"));
  py::Ref print = checked(PyObject_GetAttrString(builtins.get(), "print"));
  py::Ref s = py::str(text);
  // The returned None is released at once; checked is here so that an exception raised by print
  // reaches the caller.
  checked(PyObject_CallOneArg(print.get(), s.get()));
  return py::none();
}

// memory_usage and estimated_size share one function and differ in the name given to their entry.
// The "--" line after each signature is what lets CPython read it as the method's text signature.
constexpr py::Item kItems[] = {
    py::static_method("from_records", "from_records(records)\n--\n\n",
                      py::entry_as<"KorvDFrame.from_records()", from_records>),
    py::static_method("from_pandas", "from_pandas(df)\n--\n\n", py::entry_as<"KorvDFrame.from_pandas()", from_pandas>),
    py::method_noargs("to_pandas", "to_pandas($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.to_pandas()", to_pandas>),
    py::method_noargs("to_table", "to_table($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.to_table()", to_table>),
    py::method_noargs("to_markdown", "to_markdown($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.to_markdown()", to_markdown>),
    py::method_noargs("to_html", "to_html($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.to_html()", to_html>),
    py::method_noargs("dtypes", "dtypes($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.dtypes()", dtypes>),
    py::method_noargs("memory_usage", "memory_usage($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.memory_usage()", memory_usage>),
    py::method_noargs("estimated_size", "estimated_size($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.estimated_size()", memory_usage>),
    py::method_noargs("glimpse", "glimpse($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.glimpse()", glimpse>),
    py::method_noargs("info", "info($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.info()", info>),
};
// Points into kItems, so both have static storage.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
