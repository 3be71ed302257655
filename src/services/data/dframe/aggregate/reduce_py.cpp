// KorvDFrame column reductions.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/aggregate/reduce.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {
namespace {

// Indexed by the value of Reduce, so the order must be that of the enum: sum is 0, last is 8. A
// reduction added in the middle of one list alone would shift the names in the argument specs.
constexpr const char* kNames[] = {"sum", "mean", "min", "max", "std", "var", "median", "first", "last"};

// One entry point per reduction: R is fixed at compile time and picks both the name in the spec
// and the branch of reduce_column.
template <Reduce R>
py::Ref reduce(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kNames[int(R)], 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  // Arguments are parsed and the frame borrowed before this point, so the callback handles no
  // Python objects. col still views the caller's string, which the call's arguments keep alive.
  return py::from_f64(py::unlocked([&] { return reduce_column(*b->frame, col, R); }));
}

py::Ref quantile(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "quantile", 2, 2, "col", "q");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  // The range of q is not checked here; column_quantile clamps it, so 1.5 gives the maximum.
  const double q = py::as_f64(a[1], "q");
  auto b = borrow_dframe(self, "self");
  return py::from_f64(py::unlocked([&] { return column_quantile(*b->frame, col, q); }));
}

// Both directions share this body; Largest selects the name and the comparison. The result is a
// row number and goes back as an integer, unlike the float of the other reductions.
template <bool Largest>
py::Ref idx(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Largest ? "idxmax" : "idxmin", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  const std::string_view col = py::as_str(a[0], "col");
  auto b = borrow_dframe(self, "self");
  return py::from_u64(py::unlocked([&] { return column_idx_extreme(*b->frame, col, Largest); }));
}

// The text before the "--" line is the form from which CPython takes a method's signature, so it
// must agree with the parameter names in the specs above.
constexpr py::Item kItems[] = {
    py::method("sum", "sum($self, col)\n--\n\n", py::entry_as<"KorvDFrame.sum()", reduce<Reduce::sum>>),
    py::method("mean", "mean($self, col)\n--\n\n", py::entry_as<"KorvDFrame.mean()", reduce<Reduce::mean>>),
    py::method("min", "min($self, col)\n--\n\n", py::entry_as<"KorvDFrame.min()", reduce<Reduce::min>>),
    py::method("max", "max($self, col)\n--\n\n", py::entry_as<"KorvDFrame.max()", reduce<Reduce::max>>),
    py::method("std", "std($self, col)\n--\n\n", py::entry_as<"KorvDFrame.std()", reduce<Reduce::std>>),
    py::method("var", "var($self, col)\n--\n\n", py::entry_as<"KorvDFrame.var()", reduce<Reduce::var>>),
    py::method("median", "median($self, col)\n--\n\n", py::entry_as<"KorvDFrame.median()", reduce<Reduce::median>>),
    py::method("quantile", "quantile($self, col, q)\n--\n\n", py::entry_as<"KorvDFrame.quantile()", quantile>),
    py::method("idxmax", "idxmax($self, col)\n--\n\n", py::entry_as<"KorvDFrame.idxmax()", idx<true>>),
    py::method("idxmin", "idxmin($self, col)\n--\n\n", py::entry_as<"KorvDFrame.idxmin()", idx<false>>),
    py::method("first", "first($self, col)\n--\n\n", py::entry_as<"KorvDFrame.first()", reduce<Reduce::first>>),
    py::method("last", "last($self, col)\n--\n\n", py::entry_as<"KorvDFrame.last()", reduce<Reduce::last>>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Registers the methods during static initialization. kBlock stands above it because objects of
// one translation unit are initialized in order of definition.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
