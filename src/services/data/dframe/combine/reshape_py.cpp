// KorvDFrame pivot, crosstab, factorize, melt, qcut and interpolate.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/combine/reshape.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {
namespace {

// Binds the reshaping kernels to Python methods of KorvDFrame. Each wrapper parses its arguments,
// borrows the frame and calls one kernel; the wrappers that yield a frame do so through
// new_dframe_from, while factorize builds a tuple of two lists by hand. The method tables at the
// end feed three blocks, which static registrars pass on for the frame class.
py::Ref pivot(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "pivot", 3, 4, "index", "columns", "values", "agg");
  auto a = py::parse<4>(spec, args, nargs, kw);
  const std::string_view i = py::as_str(a[0], "index"), c = py::as_str(a[1], "columns"), v = py::as_str(a[2], "values");
  const std::string_view agg = a[3] ? py::as_str(a[3], "agg") : std::string_view("mean");
  auto b = borrow_dframe(self, "self");
  // Rows sharing a label pair are aggregated, and a pair that no row holds becomes NaN. With the
  // mean, rows (x, p, 2), (x, p, 4) and (y, q, 5) give x the cells p=3, q=NaN and y the cells
  // p=NaN, q=5.
  return new_dframe_from([&] { return frame_pivot(*b->frame, i, c, v, agg); });
}

// Counts rows per label pair. Unlike pivot, a pair that never occurs reads 0, not NaN.
py::Ref crosstab(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "crosstab", 2, 2, "row_col", "col_col");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view r = py::as_str(a[0], "row_col"), c = py::as_str(a[1], "col_col");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_crosstab(*b->frame, r, c); });
}

// Returns (codes, uniques), where a code is the label's position in order of first appearance:
// "b", "a", "b" gives ([0, 1, 0], ["b", "a"]).
py::Ref factorize(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "factorize", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  auto [codes, uniques] = column_factorize(*b->frame, col);
  PyObject* l = PyList_New(Py_ssize_t(codes.size()));
  if (!l) throw py::ErrorAlreadySet();
  // Owned before the loop starts, so an exception while filling frees the partial list; slots not
  // yet set are null, which list deallocation accepts.
  py::Ref codes_py = py::Ref::steal(l);
  // PyList_SET_ITEM takes over the reference, hence the release.
  for (std::size_t i = 0; i < codes.size(); ++i) PyList_SET_ITEM(l, Py_ssize_t(i), py::from_u64(codes[i]).release());
  py::Ref u = py::list_of_str(uniques);
  // PyTuple_Pack adds references of its own, so codes_py and u still drop theirs on return.
  PyObject* t = PyTuple_Pack(2, codes_py.get(), u.get());
  if (!t) throw py::ErrorAlreadySet();
  return py::Ref::steal(t);
}

// Alias picks the Python name at compile time, so that argument errors can name the method called.
// Value columns are stacked one after another: 2 rows and 3 value columns give 6 rows, with source
// row i of column j at j*2 + i.
template <int Alias>
py::Ref melt(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"melt", "unpivot"};
  KORV_PARAMS(spec, kNames[Alias], 2, 2, "id_vars", "value_vars");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::vector<std::string> ids = py::as_str_list(a[0], "id_vars"), vals = py::as_str_list(a[1], "value_vars");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_melt(*b->frame, ids, vals); });
}

py::Ref qcut(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "qcut", 1, 2, "col", "q");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  // True would read as one quantile: a flag is no count of bins.
  if (a[1] && PyBool_Check(a[1]))
    py::throw_arg_error("q", std::string("a bool (") + (a[1] == Py_True ? "True" : "False") +
                                 ") is not a number of quantiles; give an int such as 4");
  // Four bins by default; frame_qcut refuses 0 and anything above 2^28. For 1, 2, 3, 4 the edges
  // are 1, 1.75, 2.5, 3.25, 4, so 2 lies in (1.75, 2.5] and gets bin 1.
  const std::uint64_t q = a[1] ? py::as_u64(a[1], "q") : 4;
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_qcut(*b->frame, col, q); });
}

// Fills inner gaps on a straight line and outer gaps with the nearest present value: NaN, 1, NaN,
// 3, NaN becomes 1, 1, 2, 3, 3. A column with no present value stays NaN. The result is a new
// frame; the borrowed one is not changed.
py::Ref interpolate(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "interpolate", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_interpolate(*b->frame, col); });
}

constexpr py::Item kWide[] = {
    py::method("pivot", "pivot($self, index, columns, values, agg=\"mean\")\n--\n\n",
               py::entry_as<"KorvDFrame.pivot()", pivot>),
    py::method("crosstab", "crosstab($self, row_col, col_col)\n--\n\n",
               py::entry_as<"KorvDFrame.crosstab()", crosstab>),
    py::method("factorize", "factorize($self, col)\n--\n\n", py::entry_as<"KorvDFrame.factorize()", factorize>),
};
constexpr py::Item kLong[] = {
    py::method("melt", "melt($self, id_vars, value_vars)\n--\n\n", py::entry_as<"KorvDFrame.melt()", melt<0>>),
    py::method("qcut", "qcut($self, col, q=4)\n--\n\n", py::entry_as<"KorvDFrame.qcut()", qcut>),
    py::method("interpolate", "interpolate($self, col)\n--\n\n", py::entry_as<"KorvDFrame.interpolate()", interpolate>),
};
// The alias runs the same body as melt under its own entry name, so a change to melt applies to
// both.
constexpr py::Item kUnpivot[] = {
    py::method("unpivot", "unpivot($self, id_vars, value_vars)\n--\n\n", py::entry_as<"KorvDFrame.unpivot()", melt<1>>),
};
const py::ClassMethodBlock kB1{kWide, std::size(kWide), nullptr, 0};
const py::ClassMethodBlock kB2{kLong, std::size(kLong), nullptr, 0};
const py::ClassMethodBlock kB3{kUnpivot, std::size(kUnpivot), nullptr, 0};
// The declarators are initialised from left to right, so the blocks register in the order kB1,
// kB2, kB3.
py::BlockRegistrar<DFrameRecord> r1(kB1), r2(kB2), r3(kB3);

}  // namespace
}  // namespace korv::data
