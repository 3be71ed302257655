// KorvDFrame cell-wise rewrites and derived columns.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/transform/derive.hpp"

namespace korv::data {
namespace {

// Takes no arguments, so only self has to be borrowed. The borrow b stays in scope until the new
// frame is built, since the lambda reads the frame through it.
py::Ref abs_m(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_abs(*b->frame); });
}

py::Ref round_m(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "round", 1, 1, "decimals");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  // The range is that of a 32-bit integer, and negative values are allowed: they round to tens,
  // hundreds and so on.
  const std::int32_t d = py::as_i32(a[0], "decimals");
  return new_dframe_from([&] { return frame_round(*b->frame, d); });
}

py::Ref replace(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "replace", 3, 3, "col", "old", "new");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  // Both cells are converted here, ahead of the lambda, which then works on C++ values only.
  const PyCell o = py_cell(a[1], "old"), n = py_cell(a[2], "new");
  return new_dframe_from([&] { return replace_column_value(*b->frame, col, o, n); });
}

// Serves two Python names: Alias 0 is map_values and 1 is map. The number picks only the name in
// the parameter spec; the work is the same.
template <int Alias>
py::Ref map_values(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"map_values", "map"};
  KORV_PARAMS(spec, kNames[Alias], 2, 2, "col", "mapping");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  // PyDict_Next below needs a real dict, so other mapping types are refused here. Subclasses of
  // dict pass.
  if (!PyDict_Check(a[1]))
    py::throw_arg_error("mapping", "'" + py::type_name(a[1]) + "' object cannot be converted to 'PyDict'");
  // Keys and values are copied into owned strings, so the lambda does not depend on the dict. Both
  // must be str; numbers are not turned into text here.
  std::unordered_map<std::string, std::string> m;
  PyObject *k, *v;
  Py_ssize_t pos = 0;
  while (PyDict_Next(a[1], &pos, &k, &v)) m.insert_or_assign(std::string(py::as_str(k, "mapping")), std::string(py::as_str(v, "mapping")));
  return new_dframe_from([&] { return map_column_values(*b->frame, col, m); });
}

// Keep true is where_col, which keeps values where the condition is true; false is mask_col, which
// replaces them there. The flag goes on as keep_when.
template <bool Keep>
py::Ref where_mask(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Keep ? "where_col" : "mask_col", 3, 3, "col", "cond_col", "other");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col"), cond = py::as_str(a[1], "cond_col");
  const PyCell o = py_cell(a[2], "other");
  return new_dframe_from([&] { return where_mask_column(*b->frame, col, cond, o, Keep); });
}

// Indexed by the enum's value, like the suffix table in frame_running; a new Running value needs
// an entry at the same position in both.
constexpr const char* kRunning[] = {"cumsum", "cumprod", "cummax", "cummin", "diff", "pct_change"};

// One instance per Running value. The argument is converted before self is borrowed, so a wrong
// argument is reported first; round, replace, map_values and the mask methods borrow first.
template <Running R>
py::Ref running(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kRunning[int(R)], 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_running(*b->frame, col, R); });
}

py::Ref shift(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "shift", 1, 2, "col", "periods");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  // An omitted optional argument arrives as null. The default 1 is repeated in the signature text
  // of the method table, so change both together.
  const std::int64_t p = a[1] ? py::as_i64(a[1], "periods") : 1;
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_shift(*b->frame, col, p); });
}

py::Ref rank(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "rank", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_rank(*b->frame, col); });
}

py::Ref bin(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "bin", 1, 2, "col", "n_bins");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  // The default 10 also stands in the signature text. Zero passes this conversion and is refused
  // by frame_bin with a ValueError.
  const std::uint64_t k = a[1] ? py::as_u64(a[1], "n_bins") : 10;
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_bin(*b->frame, col, k); });
}

py::Ref normalize(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "normalize", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_normalize(*b->frame, col); });
}

py::Ref astype(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "astype", 2, 2, "col", "dtype");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  // Any string is accepted here; frame_astype decides which words are supported.
  const std::string_view dtype = py::as_str(a[1], "dtype");
  auto b = borrow_dframe(self, "self");
  return new_dframe_from([&] { return frame_astype(*b->frame, col, dtype); });
}

// Builds a table entry from one word, which must be both the Python method name and a Running
// enumerator: KORV_RUN(diff) gives the method "diff", the label "KorvDFrame.diff()" and
// running<Running::diff>. The "\n--\n\n" ending is what lets CPython read the first line as the
// text signature.
#define KORV_RUN(w) py::method(#w, #w "($self, col)\n--\n\n", py::entry_as<"KorvDFrame." #w "()", running<Running::w>>)
// The signature texts are plain strings that nothing compares with the KORV_PARAMS lists, so
// parameter names and defaults must be kept equal by hand.
constexpr py::Item kCells[] = {
    py::method_noargs("abs", "abs($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.abs()", abs_m>),
    py::method("round", "round($self, decimals)\n--\n\n", py::entry_as<"KorvDFrame.round()", round_m>),
    py::method("replace", "replace($self, col, old, new)\n--\n\n", py::entry_as<"KorvDFrame.replace()", replace>),
    py::method("map_values", "map_values($self, col, mapping)\n--\n\n",
               py::entry_as<"KorvDFrame.map_values()", map_values<0>>),
    py::method("mask_col", "mask_col($self, col, cond_col, other)\n--\n\n",
               py::entry_as<"KorvDFrame.mask_col()", where_mask<false>>),
    py::method("where_col", "where_col($self, col, cond_col, other)\n--\n\n",
               py::entry_as<"KorvDFrame.where_col()", where_mask<true>>),
};
constexpr py::Item kMap[] = {py::method("map", "map($self, col, mapping)\n--\n\n",
                                        py::entry_as<"KorvDFrame.map()", map_values<1>>)};
constexpr py::Item kDerived[] = {
    KORV_RUN(diff),
    py::method("normalize", "normalize($self, col)\n--\n\n", py::entry_as<"KorvDFrame.normalize()", normalize>),
    py::method("bin", "bin($self, col, n_bins=10)\n--\n\n", py::entry_as<"KorvDFrame.bin()", bin>),
    py::method("shift", "shift($self, col, periods=1)\n--\n\n", py::entry_as<"KorvDFrame.shift()", shift>),
    KORV_RUN(pct_change),
    KORV_RUN(cumsum),
    KORV_RUN(cumprod),
    KORV_RUN(cummax),
    KORV_RUN(cummin),
    py::method("rank", "rank($self, col)\n--\n\n", py::entry_as<"KorvDFrame.rank()", rank>),
    py::method("astype", "astype($self, col, dtype)\n--\n\n", py::entry_as<"KorvDFrame.astype()", astype>),
};
#undef KORV_RUN
// Each block refers to its table by pointer and length, so the tables need static storage, which
// they have at namespace scope.
const py::ClassMethodBlock kB1{kCells, std::size(kCells), nullptr, 0};
const py::ClassMethodBlock kB2{kMap, std::size(kMap), nullptr, 0};
const py::ClassMethodBlock kB3{kDerived, std::size(kDerived), nullptr, 0};
// Registration happens in these constructors during static initialization. Objects within one
// source file are initialized in order of declaration, so the blocks must stay above this line.
py::BlockRegistrar<DFrameRecord> r1(kB1), r2(kB2), r3(kB3);

}  // namespace
}  // namespace korv::data
