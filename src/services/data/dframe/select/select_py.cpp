// KorvDFrame column and row selection, query and sorting.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/select/columns.hpp"
#include "services/data/dframe/select/query.hpp"
#include "services/data/dframe/select/sort.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {
namespace {

using Fn = py::Ref (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// Lists of names: a sequence of str that is not itself a str.
std::vector<std::string> name_list(PyObject* o, const char* arg) { return py::as_str_list(o, arg); }

// GroupKeys: one name, or a sequence of names.
std::vector<std::string> group_keys(PyObject* o, const char* arg) {
  // A str is itself a sequence, so it is tested first and becomes a single key: "ab" gives one
  // name, not "a" and "b".
  if (PyUnicode_Check(o)) return {std::string(py::as_str(o, arg))};
  try {
    return py::as_str_list(o, arg);
  } catch (const py::Error& e) {
    // When the list reading fails as well, the error reports both attempts, with the message of
    // the caught error as the reason for the second one.
    throw py::type_error(std::string("argument '") + arg +
                         "': failed to extract enum GroupKeys ('One | Many')\n- variant One (One): '" +
                         py::type_name(o) + "' object cannot be converted to 'PyString'\n- variant Many (Many): " +
                         e.message());
  }
}

// Forwards the kernel unchanged, so a lambda that moves a captured column out still works. The
// lambdas capture locals by reference and must finish before the calling function returns.
template <class F>
py::Ref wrap_from(F&& kernel) {
  return new_dframe_from(std::forward<F>(kernel));
}

// The names are copied out of the Python list first; select_columns then works from the borrowed
// frame and the vector and builds a new frame.
py::Ref select(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "select", 1, 1, "names");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::vector<std::string> names = name_list(a[0], "names");
  return wrap_from([&] { return select_columns(*b->frame, names); });
}

// Parsed like select, but the argument is called columns, and that name appears in its errors.
py::Ref drop(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "drop", 1, 1, "columns");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::vector<std::string> names = name_list(a[0], "columns");
  return wrap_from([&] { return drop_columns(*b->frame, names); });
}

// Only a dict, or a subclass of it, is accepted. The pairs go into a vector, so rename_columns
// receives them in the insertion order of the dict.
py::Ref rename(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "rename", 1, 1, "mapping");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  if (!PyDict_Check(a[0]))
    py::throw_arg_error("mapping", "'" + py::type_name(a[0]) + "' object cannot be converted to 'PyDict'");
  std::vector<std::pair<std::string, std::string>> m;
  PyObject *k, *v;
  // PyDict_Next hands out borrowed references and keeps its place in pos, which must start at 0.
  // Both texts are copied into the pair at once, so nothing borrowed is kept after the loop.
  Py_ssize_t pos = 0;
  while (PyDict_Next(a[0], &pos, &k, &v)) m.emplace_back(py::as_str(k, "mapping"), py::as_str(v, "mapping"));
  return wrap_from([&] { return rename_columns(*b->frame, m); });
}

// The Python values are converted into a Column before the kernel runs, so a bad value fails
// before any frame is built. The column is then moved, so the kernel may run only once.
py::Ref assign(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "assign", 2, 2, "name", "values");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string name(py::as_str(a[0], "name"));
  Column col = column_from_pylist(sequence_items(a[1], "values"));
  return wrap_from([&] { return assign_column(*b->frame, name, std::move(col)); });
}

// loc is read as an unsigned number, so it has no counting from the end as take and iloc do.
// Arguments are converted in the order loc, name, values, and the first bad one decides the error.
py::Ref insert(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "insert", 3, 3, "loc", "name", "values");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::uint64_t loc = py::as_u64(a[0], "loc");
  const std::string name(py::as_str(a[1], "name"));
  Column col = column_from_pylist(sequence_items(a[2], "values"));
  return wrap_from([&] { return insert_column(*b->frame, loc, name, std::move(col)); });
}

// The suffix keeps this wrapper apart from the kernel select_dtypes that it calls. dtype is a view
// into the argument and is not copied.
py::Ref select_dtypes_m(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "select_dtypes", 1, 1, "dtype");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view dtype = py::as_str(a[0], "dtype");
  return wrap_from([&] { return select_dtypes(*b->frame, dtype); });
}

// Shared by filter_columns and columns_like; the pattern goes to the kernel as plain text, so it
// is interpreted there and not while arguments are parsed.
template <const char* Name>
py::Ref filter_columns(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "pattern");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string pattern(py::as_str(a[0], "pattern"));
  return wrap_from([&] { return filter_column_names(*b->frame, pattern); });
}

// n is unsigned, so there is no negative form meaning all but the last rows.
py::Ref head(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "head", 1, 1, "n");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::uint64_t n = py::as_u64(a[0], "n");
  return wrap_from([&] { return head_rows(*b->frame, n); });
}

py::Ref tail(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "tail", 1, 1, "n");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::uint64_t n = py::as_u64(a[0], "n");
  return wrap_from([&] { return tail_rows(*b->frame, n); });
}

// Positions are read as signed numbers and kept in the given order with repetitions, so [2, 0, 2]
// reaches take_positions as three entries. Resolving them against the row count is left to the
// kernel.
py::Ref take(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "take", 1, 1, "indices");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  std::vector<std::int64_t> idx;
  for (const py::Ref& it : sequence_items(a[0], "indices")) idx.push_back(py::as_i64(it.get(), "indices"));
  return wrap_from([&] { return take_positions(*b->frame, idx); });
}

// Unlike its neighbours, this builds Python objects directly and returns a dict, so it does not go
// through wrap_from.
template <const char* Name>
py::Ref iloc(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "idx");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  // The signed index becomes a row number before the dict is created. By the documented rule, -1
  // in a frame of 5 rows means row 4.
  const std::uint64_t r = row_position(py::as_i64(a[0], "idx"), f.nrows);
  py::Ref d = py::Ref::steal(PyDict_New());
  if (!d) throw py::ErrorAlreadySet();
  // Walking names, not the columns container, puts the dict keys in the frame's column order.
  for (const std::string& n : f.names) {
    py::Ref v = cell_to_py(f.columns.at(n), r);
    py::Ref key = py::str(n);
    // PyDict_SetItem takes references of its own, so v and key still release theirs at the end of
    // each turn; no release() belongs here.
    if (PyDict_SetItem(d.get(), key.get(), v.get()) < 0) throw py::ErrorAlreadySet();
  }
  return d;
}

// label stays empty when no argument was given, and transpose_frame then uses the former column
// names for the first column.
template <const char* Name>
py::Ref transpose(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 0, 1, "label_col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  std::optional<std::string> label;
  if (a.has(0)) label = std::string(py::as_str(a[0], "label_col"));
  return wrap_from([&] { return transpose_frame(*b->frame, label); });
}

// expr is a view of the argument text. Syntax and type errors of the expression come out of
// query_rows, not from the argument parsing.
template <const char* Name>
py::Ref query(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "expr");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view expr = py::as_str(a[0], "expr");
  return wrap_from([&] { return query_rows(*b->frame, expr); });
}

template <const char* Name>
py::Ref sort_values(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 2, "cols", "ascending");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::vector<std::string> cols = group_keys(a[0], "cols");
  bool asc = true;
  // A null entry means that ascending was not passed and keeps the default. None is not a bool, so
  // passing it explicitly is an error, and so is 1.
  if (a[1]) {
    if (!PyBool_Check(a[1]))
      py::throw_arg_error("ascending", "'" + py::type_name(a[1]) + "' object cannot be converted to 'PyBool'");
    // True is a single object in CPython, so comparing the pointer is enough once the type is
    // known.
    asc = a[1] == Py_True;
  }
  return wrap_from([&] { return sort_rows(*b->frame, cols, asc); });
}

// Only functions registered under two names need such an array; the others pass their literal
// straight to KORV_PARAMS.
#define KORV_NAME(id, text) constexpr char id[] = text
KORV_NAME(kFilterColumns, "filter_columns");
KORV_NAME(kColumnsLike, "columns_like");
KORV_NAME(kIloc, "iloc");
KORV_NAME(kRowAt, "row_at");
KORV_NAME(kTranspose, "transpose");
KORV_NAME(kT, "T");
KORV_NAME(kQuery, "query");
KORV_NAME(kFilter, "filter");
KORV_NAME(kSortValues, "sort_values");
KORV_NAME(kSort, "sort");
#undef KORV_NAME

// A renamed parameter has to be changed in two places: the signature text here and the KORV_PARAMS
// line of the function. The label given to entry_as carries the class name and parentheses, so it
// is separate from the name under which the method is registered.
constexpr py::Item kItems[] = {
    py::method("select", "select($self, names)\n--\n\n", py::entry_as<"KorvDFrame.select()", select>),
    py::method("drop", "drop($self, columns)\n--\n\n", py::entry_as<"KorvDFrame.drop()", drop>),
    py::method("rename", "rename($self, mapping)\n--\n\n", py::entry_as<"KorvDFrame.rename()", rename>),
    py::method("assign", "assign($self, name, values)\n--\n\n", py::entry_as<"KorvDFrame.assign()", assign>),
    py::method("insert", "insert($self, loc, name, values)\n--\n\n", py::entry_as<"KorvDFrame.insert()", insert>),
    py::method("select_dtypes", "select_dtypes($self, dtype)\n--\n\n",
               py::entry_as<"KorvDFrame.select_dtypes()", select_dtypes_m>),
    py::method("filter_columns", "filter_columns($self, pattern)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_columns()", filter_columns<kFilterColumns>>),
    py::method("columns_like", "columns_like($self, pattern)\n--\n\n",
               py::entry_as<"KorvDFrame.columns_like()", filter_columns<kColumnsLike>>),
    py::method("head", "head($self, n)\n--\n\n", py::entry_as<"KorvDFrame.head()", head>),
    py::method("tail", "tail($self, n)\n--\n\n", py::entry_as<"KorvDFrame.tail()", tail>),
    py::method("take", "take($self, indices)\n--\n\n", py::entry_as<"KorvDFrame.take()", take>),
    py::method("iloc", "iloc($self, idx)\n--\n\n", py::entry_as<"KorvDFrame.iloc()", iloc<kIloc>>),
    py::method("row_at", "row_at($self, idx)\n--\n\n", py::entry_as<"KorvDFrame.row_at()", iloc<kRowAt>>),
    py::method("transpose", "transpose($self, label_col=None)\n--\n\n",
               py::entry_as<"KorvDFrame.transpose()", transpose<kTranspose>>),
    py::method("T", "T($self, label_col=None)\n--\n\n", py::entry_as<"KorvDFrame.T()", transpose<kT>>),
    py::method("query", "query($self, expr)\n--\n\n", py::entry_as<"KorvDFrame.query()", query<kQuery>>),
    py::method("filter", "filter($self, expr)\n--\n\n", py::entry_as<"KorvDFrame.filter()", query<kFilter>>),
    py::method("sort_values", "sort_values($self, cols, ascending=True)\n--\n\n",
               py::entry_as<"KorvDFrame.sort_values()", sort_values<kSortValues>>),
    py::method("sort", "sort($self, cols, ascending=True)\n--\n\n",
               py::entry_as<"KorvDFrame.sort()", sort_values<kSort>>),
};

// The length comes from std::size, so it follows the table when entries are added; the second
// pointer and count are left empty.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
