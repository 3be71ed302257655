// KorvDFrame distinct values, counts, moments, truth tests, correlations,
// describe and get_dummies.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/aggregate/column_stats.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/scale/bigdata.hpp"

namespace korv::data {
namespace {

// The enumerators index kNames and kArg, so all three lists must keep the same order and length. A
// new method needs an entry at the same position in each, a branch in one_column and a KORV_ONE
// line.
enum class One { unique, nunique, value_counts, counts, mode, sem, skew, kurt, any, all, get_dummies };
constexpr const char* kNames[] = {"unique", "nunique", "value_counts", "counts", "mode", "sem",
                                  "skew",   "kurt",    "any",          "all",    "get_dummies"};
// These are the keywords Python callers may use, so changing one breaks calls such as
// sem(col=...). The signature texts in the tables below must show the same word.
constexpr const char* kArg[] = {"name", "name", "name", "name", "col", "col", "col", "col", "col", "col", "col"};

// One body for all the methods that take a single column name: M picks the parameter spec, and if
// constexpr keeps just the branch for that method.
template <One M>
py::Ref one_column(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kNames[int(M)], 1, 1, kArg[int(M)]);
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], kArg[int(M)]);
  // The borrow has to last until the kernel returns, because f refers to the frame it holds.
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  // Only fn runs inside py::unlocked; its C++ result is turned into a Python object afterwards,
  // outside it. Kernels must therefore not touch Python objects.
  const auto kernel = [&](auto fn) { return py::unlocked([&] { return fn(f, col); }); };
  if constexpr (M == One::unique) return py::list_of_str(kernel(column_unique));
  else if constexpr (M == One::nunique) return py::from_u64(kernel(column_unique).size());
  else if constexpr (M == One::value_counts || M == One::counts) return new_dframe_from([&] { return column_value_counts(f, col); });
  else if constexpr (M == One::mode) return py::list_of_str(kernel(column_mode));
  else if constexpr (M == One::sem) return py::from_f64(kernel(column_sem));
  else if constexpr (M == One::skew) return py::from_f64(kernel(column_skew));
  else if constexpr (M == One::kurt) return py::from_f64(kernel(column_kurtosis));
  else if constexpr (M == One::any) return py::from_bool(kernel(column_any));
  else if constexpr (M == One::all) return py::from_bool(kernel(column_all));
  else return new_dframe_from([&] { return frame_get_dummies(f, col); });
}

// Corr selects both the name in the parameter spec and the kernel, so the two methods cannot drift
// apart in how they read arguments.
template <bool Corr>
py::Ref two_columns(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Corr ? "corr" : "cov", 2, 2, "a", "b");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view x = py::as_str(a[0], "a"), y = py::as_str(a[1], "b");
  auto b = borrow_dframe(self, "self");
  return py::from_f64(py::unlocked([&] { return Corr ? column_corr(*b->frame, x, y) : column_cov(*b->frame, x, y); }));
}

py::Ref corrwith(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "corrwith", 1, 1, "other");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  // Both borrows are held until the new frame is built, as the kernel reads both frames by
  // reference.
  auto o = borrow_dframe(a[0], "other");
  return new_dframe_from([&] { return frame_corrwith(*b->frame, *o->frame); });
}

py::Ref corr_matrix(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_corr_matrix(*b->frame); });
}
py::Ref describe(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_describe(*b->frame); });
}

// One token gives the Python name, the error label and the enumerator. The "--" line after the
// signature is the CPython marker that lets inspect.signature read it.
#define KORV_ONE(m, sig) \
  py::method(#m, #m "($self, " sig ")\n--\n\n", py::entry_as<"KorvDFrame." #m "()", one_column<One::m>>)
constexpr py::Item kItems[] = {
    KORV_ONE(unique, "name"),
    KORV_ONE(nunique, "name"),
    KORV_ONE(value_counts, "name"),
    py::method("corr", "corr($self, a, b)\n--\n\n", py::entry_as<"KorvDFrame.corr()", two_columns<true>>),
    py::method_noargs("corr_matrix", "corr_matrix($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.corr_matrix()", corr_matrix>),
    py::method("cov", "cov($self, a, b)\n--\n\n", py::entry_as<"KorvDFrame.cov()", two_columns<false>>),
    py::method("corrwith", "corrwith($self, other)\n--\n\n", py::entry_as<"KorvDFrame.corrwith()", corrwith>),
    KORV_ONE(mode, "col"),
    KORV_ONE(sem, "col"),
    KORV_ONE(skew, "col"),
    KORV_ONE(kurt, "col"),
    KORV_ONE(any, "col"),
    KORV_ONE(all, "col"),
    KORV_ONE(get_dummies, "col"),
    py::method_noargs("describe", "describe($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.describe()", describe>),
};
// Takes the same branch of one_column as value_counts but is registered through a block of its
// own.
constexpr py::Item kCounts[] = {KORV_ONE(counts, "name")};
#undef KORV_ONE
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Defined after kBlock because objects in one file are initialised in order of definition.
py::BlockRegistrar<DFrameRecord> reg(kBlock);
const py::ClassMethodBlock kCountsBlock{kCounts, std::size(kCounts), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg_counts(kCountsBlock);

}  // namespace
}  // namespace korv::data
