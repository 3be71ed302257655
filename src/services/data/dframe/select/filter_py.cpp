// KorvDFrame row masks, row filters and missing values.
#include <cstring>

#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/select/filter.hpp"

namespace korv::data {

// The tests run in a fixed order: bool, float, other objects that convert to a number, and text
// last. Bool has to come first because Python's bool is a subclass of int, so True would otherwise
// end up as the number 1.0. As traced here, True gives alternative 0, 3 gives alternative 1
// holding 3.0, and "3" stays text in alternative 2.
PyCell py_cell(PyObject* o, const char* arg) {
  if (PyBool_Check(o) || std::strcmp(Py_TYPE(o)->tp_name, "numpy.bool_") == 0) {
    const int t = PyObject_IsTrue(o);
    if (t < 0) throw py::ErrorAlreadySet();
    // in_place_index names the alternative by position, so no implicit conversion between bool,
    // double and string can pick another one. The indices depend on the order of the types in
    // PyCell.
    return PyCell(std::in_place_index<0>, t != 0);
  }
  if (PyFloat_Check(o)) return PyCell(std::in_place_index<1>, PyFloat_AS_DOUBLE(o));
  if (!PyUnicode_Check(o)) {
    const double v = PyFloat_AsDouble(o);
    // PyFloat_AsDouble returns -1.0 both for a real -1 and for a failure, so the error flag is
    // consulted only for that value. The integer -1 passes as -1.0.
    if (!(v == -1.0 && PyErr_Occurred())) return PyCell(std::in_place_index<1>, v);
    // The pending Python error must be cleared before another one is raised; whatever the
    // conversion reported is replaced by the type error below, which lists every variant that was
    // tried.
    PyErr_Clear();
    const std::string t = "'" + py::type_name(o) + "' object cannot be converted to ";
    throw py::type_error(std::string("argument '") + arg + "': failed to extract enum PyCell ('B | F | S')\n" +
                         "- variant B (B): " + t + "'PyBool'\n- variant F (F): " + t + "'PyFloat'\n" +
                         "- variant S (S): " + t + "'PyString'");
  }
  return PyCell(std::in_place_index<2>, std::string(py::as_str(o, arg)));
}

namespace {

// An argument that was not passed (null) and an explicit None both become nullopt. An empty list
// does not: it reaches the kernel as a present but empty vector.
std::optional<std::vector<std::string>> subset_arg(PyObject* o) {
  if (!o || py::is_none(o)) return std::nullopt;
  return py::as_str_list(o, "subset");
}

// Turns a mask into a Python list of the same length, one bool per row; an empty mask gives an
// empty list.
py::Ref bool_list(const std::vector<bool>& m) {
  py::Ref l = py::Ref::steal(PyList_New(Py_ssize_t(m.size())));
  if (!l) throw py::ErrorAlreadySet();
  // PyList_SET_ITEM takes over the reference, hence release(). PyList_New leaves the slots null,
  // so every index has to be filled before the list is handed to Python.
  for (std::size_t i = 0; i < m.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), py::from_bool(m[i]).release());
  return l;
}

// The flag is a template argument, so isna and notna are two separate functions that the method
// table can name. Both use the same kernel and differ only in the negate value.
template <bool Negate>
py::Ref isna(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return isna_frame(*b->frame, Negate); });
}

// Name is the method name given to the argument parser, so isin and is_in each parse under their
// own name while sharing this body. The column name and values are copied into C++ strings before
// the kernel starts, so the lambda handles no Python argument, and the Python list is built only
// after unlocked has returned.
template <const char* Name>
py::Ref isin(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 2, 2, "col", "values");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string col(py::as_str(a[0], "col"));
  const std::vector<std::string> values = py::as_str_list(a[1], "values");
  return bool_list(py::unlocked([&] { return isin_mask(*b->frame, col, values); }));
}

// The 0 and 1 in the parameter spec mean that no argument is required and one is accepted. An
// omitted subset arrives as null, which subset_arg accepts.
template <const char* Name>
py::Ref duplicated(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 0, 1, "subset");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const auto subset = subset_arg(a[0]);
  return bool_list(py::unlocked([&] { return duplicated_mask(*b->frame, subset); }));
}

// Both borrows are held in locals until the comparison has returned, since the lambda reads both
// frames through them.
py::Ref equals(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "equals", 1, 1, "other");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  auto o = borrow_dframe(a[0], "other");
  return py::from_bool(py::unlocked([&] { return frames_equal(*b->frame, *o->frame); }));
}

// The value goes through py_cell, so bool, number and text are all accepted here, unlike the
// ordering filters, which take numbers only. Whether the value suits the column is left to
// filter_rows_equal.
template <const char* Name>
py::Ref filter_eq(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 2, 2, "name", "value");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string name(py::as_str(a[0], "name"));
  const PyCell v = py_cell(a[1], "value");
  return new_dframe_from([&] { return filter_rows_equal(*b->frame, name, v); });
}

// The comparison T is fixed at compile time, giving one function per table entry. The kernel's
// second bound keeps its default of 0, as only Between passes one.
template <const char* Name, NumTest T>
py::Ref filter_cmp(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 2, 2, "name", "value");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string name(py::as_str(a[0], "name"));
  // Text is refused before as_f64 is called, so the caller gets a type error that names the
  // argument.
  if (PyUnicode_Check(a[1]))
    py::throw_arg_error("value", "'str' object cannot be converted to 'PyFloat'");
  const double v = py::as_f64(a[1], "value");
  return new_dframe_from([&] { return filter_rows_compare(*b->frame, name, T, v); });
}

// Both bounds are tested for text before either is converted. With a list as lo and a text as hi,
// the error therefore names hi, because the list is only looked at by as_f64 afterwards.
py::Ref between(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "between", 3, 3, "name", "lo", "hi");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string name(py::as_str(a[0], "name"));
  // The indices are positions in a: 0 is the name, 1 is lo and 2 is hi.
  for (int i : {1, 2})
    if (PyUnicode_Check(a[i])) py::throw_arg_error(i == 1 ? "lo" : "hi", "'str' object cannot be converted to 'PyFloat'");
  const double lo = py::as_f64(a[1], "lo");
  const double hi = py::as_f64(a[2], "hi");
  return new_dframe_from([&] { return filter_rows_compare(*b->frame, name, NumTest::Between, lo, hi); });
}

// Takes the same list of texts as isin, but returns the matching rows as a new frame instead of a
// mask.
py::Ref filter_in(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "filter_in", 2, 2, "name", "values");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string name(py::as_str(a[0], "name"));
  const std::vector<std::string> values = py::as_str_list(a[1], "values");
  return new_dframe_from([&] { return filter_rows_in(*b->frame, name, values); });
}

// An omitted subset is passed on as nullopt, so the choice of columns to inspect is made in
// drop_missing_rows.
py::Ref dropna(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "dropna", 0, 1, "subset");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const auto subset = subset_arg(a[0]);
  return new_dframe_from([&] { return drop_missing_rows(*b->frame, subset); });
}

// Reads subset exactly as duplicated does, so one argument value means the same key columns for
// the mask and for the dropped rows.
template <const char* Name>
py::Ref drop_duplicates(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 0, 1, "subset");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const auto subset = subset_arg(a[0]);
  return new_dframe_from([&] { return drop_duplicate_rows(*b->frame, subset); });
}

// One scalar serves the whole frame; py_cell has fixed its type before fill_missing sees any
// column.
py::Ref fillna(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "fillna", 1, 1, "value");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const PyCell v = py_cell(a[0], "value");
  return new_dframe_from([&] { return fill_missing(*b->frame, v); });
}

// Back selects the direction: false for ffill, true for bfill. Here col remains a view rather than
// a copy, so the argument it came from must outlive the kernel call.
template <const char* Name, bool Back>
py::Ref fill_dir(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  return new_dframe_from([&] { return fill_forward(*b->frame, col, Back); });
}

// A string literal cannot be passed to a const char* template parameter, but the address of a
// named static array can. Each method name that shares a template therefore gets its own array.
#define KORV_NAME(id, text) constexpr char id[] = text
KORV_NAME(kIsin, "isin");
KORV_NAME(kIsIn, "is_in");
KORV_NAME(kDuplicated, "duplicated");
KORV_NAME(kIsDuplicated, "is_duplicated");
KORV_NAME(kFilterEq, "filter_eq");
KORV_NAME(kWhereEq, "where_eq");
KORV_NAME(kFilterGt, "filter_gt");
KORV_NAME(kFilterLt, "filter_lt");
KORV_NAME(kFilterGe, "filter_ge");
KORV_NAME(kFilterLe, "filter_le");
KORV_NAME(kDropDuplicates, "drop_duplicates");
KORV_NAME(kDedupe, "dedupe");
KORV_NAME(kFfill, "ffill");
KORV_NAME(kBfill, "bfill");
#undef KORV_NAME

// Aliases are full entries of their own, with their own signature text and error label, that point
// to the same template. The part up to the "--" line is the form from which CPython derives
// __text_signature__; the default shown there is display text, and the real handling of an omitted
// argument is in the function.
constexpr py::Item kItems[] = {
    py::method_noargs("isna", "isna($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.isna()", isna<false>>),
    py::method_noargs("notna", "notna($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.notna()", isna<true>>),
    py::method("duplicated", "duplicated($self, subset=None)\n--\n\n",
               py::entry_as<"KorvDFrame.duplicated()", duplicated<kDuplicated>>),
    py::method("equals", "equals($self, other)\n--\n\n", py::entry_as<"KorvDFrame.equals()", equals>),
    py::method("isin", "isin($self, col, values)\n--\n\n", py::entry_as<"KorvDFrame.isin()", isin<kIsin>>),
    py::method_noargs("is_null", "is_null($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.is_null()", isna<false>>),
    py::method_noargs("isnull", "isnull($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.isnull()", isna<false>>),
    py::method_noargs("is_not_null", "is_not_null($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.is_not_null()", isna<true>>),
    py::method_noargs("notnull", "notnull($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.notnull()", isna<true>>),
    py::method("is_in", "is_in($self, col, values)\n--\n\n", py::entry_as<"KorvDFrame.is_in()", isin<kIsIn>>),
    py::method("is_duplicated", "is_duplicated($self, subset=None)\n--\n\n",
               py::entry_as<"KorvDFrame.is_duplicated()", duplicated<kIsDuplicated>>),
    py::method("filter_eq", "filter_eq($self, name, value)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_eq()", filter_eq<kFilterEq>>),
    py::method("where_eq", "where_eq($self, name, value)\n--\n\n",
               py::entry_as<"KorvDFrame.where_eq()", filter_eq<kWhereEq>>),
    py::method("filter_gt", "filter_gt($self, name, value)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_gt()", filter_cmp<kFilterGt, NumTest::Gt>>),
    py::method("filter_lt", "filter_lt($self, name, value)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_lt()", filter_cmp<kFilterLt, NumTest::Lt>>),
    py::method("filter_ge", "filter_ge($self, name, value)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_ge()", filter_cmp<kFilterGe, NumTest::Ge>>),
    py::method("filter_le", "filter_le($self, name, value)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_le()", filter_cmp<kFilterLe, NumTest::Le>>),
    py::method("between", "between($self, name, lo, hi)\n--\n\n", py::entry_as<"KorvDFrame.between()", between>),
    py::method("filter_in", "filter_in($self, name, values)\n--\n\n",
               py::entry_as<"KorvDFrame.filter_in()", filter_in>),
    py::method("dropna", "dropna($self, subset=None)\n--\n\n", py::entry_as<"KorvDFrame.dropna()", dropna>),
    py::method("fillna", "fillna($self, value)\n--\n\n", py::entry_as<"KorvDFrame.fillna()", fillna>),
    py::method("ffill", "ffill($self, col)\n--\n\n", py::entry_as<"KorvDFrame.ffill()", fill_dir<kFfill, false>>),
    py::method("bfill", "bfill($self, col)\n--\n\n", py::entry_as<"KorvDFrame.bfill()", fill_dir<kBfill, true>>),
    py::method("drop_duplicates", "drop_duplicates($self, subset=None)\n--\n\n",
               py::entry_as<"KorvDFrame.drop_duplicates()", drop_duplicates<kDropDuplicates>>),
    py::method("dedupe", "dedupe($self, subset=None)\n--\n\n",
               py::entry_as<"KorvDFrame.dedupe()", drop_duplicates<kDedupe>>),
};

// The block keeps a pointer to kItems together with its length, so the table must have static
// storage.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Nothing refers to reg by name; constructing it during static initialisation is what passes the
// block on.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
