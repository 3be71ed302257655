// KorvDFrame rolling, expanding and exponential windows.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/window/rolling.hpp"

namespace korv::data {
namespace {

// One body serves the five rolling methods. Name goes into the argument spec and S into the
// computation, both fixed at compile time, so an instantiation must pair a name with its own
// statistic.
template <const char* Name, WindowStat S>
py::Ref rolling(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 2, 2, "col", "window");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string col(py::as_str(a[0], "col"));
  const std::uint64_t w = py::as_u64(a[1], "window");
  // The lambda captures by reference; b, col and w are locals that live until new_dframe_from
  // returns.
  return new_dframe_from([&] { return rolling_frame(*b->frame, col, w, S); });
}

// Takes no window, as the range runs from row 0 to the current row. The table below instantiates
// it for the mean, the sum and the standard deviation, the statistics expanding_values has code
// for.
template <const char* Name, WindowStat S>
py::Ref expanding(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  return new_dframe_from([&] { return expanding_frame(*b->frame, col, S); });
}

// Not a template, since there is a single exponential method; otherwise it follows the same path
// as the two above.
py::Ref ewm_mean(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "ewm_mean", 2, 2, "col", "alpha");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string col(py::as_str(a[0], "col"));
  // Must come before as_f64, so that a str gets this message.
  if (PyUnicode_Check(a[1])) py::throw_arg_error("alpha", "'str' object cannot be converted to 'PyFloat'");
  const double alpha = py::as_f64(a[1], "alpha");
  return new_dframe_from([&] { return ewm_frame(*b->frame, col, alpha); });
}

// A string literal cannot be a template argument for a const char* parameter, but a named array
// with static storage can. The macro makes such arrays and is dropped right after use.
#define KORV_NAME(id, text) constexpr char id[] = text
KORV_NAME(kRMean, "rolling_mean");
KORV_NAME(kRSum, "rolling_sum");
KORV_NAME(kRMin, "rolling_min");
KORV_NAME(kRMax, "rolling_max");
KORV_NAME(kRStd, "rolling_std");
KORV_NAME(kEMean, "expanding_mean");
KORV_NAME(kESum, "expanding_sum");
KORV_NAME(kEStd, "expanding_std");
#undef KORV_NAME

// The name of a method stands here several times: as the Python name, in the signature text, in
// the entry name and in the k constant. The compiler does not compare them, so a new or renamed
// method needs all of them changed together. The line "--" after the signature is the mark by
// which CPython separates a signature from the doc text.
constexpr py::Item kItems[] = {
    py::method("rolling_mean", "rolling_mean($self, col, window)\n--\n\n",
               py::entry_as<"KorvDFrame.rolling_mean()", rolling<kRMean, WindowStat::Mean>>),
    py::method("rolling_sum", "rolling_sum($self, col, window)\n--\n\n",
               py::entry_as<"KorvDFrame.rolling_sum()", rolling<kRSum, WindowStat::Sum>>),
    py::method("rolling_min", "rolling_min($self, col, window)\n--\n\n",
               py::entry_as<"KorvDFrame.rolling_min()", rolling<kRMin, WindowStat::Min>>),
    py::method("rolling_max", "rolling_max($self, col, window)\n--\n\n",
               py::entry_as<"KorvDFrame.rolling_max()", rolling<kRMax, WindowStat::Max>>),
    py::method("rolling_std", "rolling_std($self, col, window)\n--\n\n",
               py::entry_as<"KorvDFrame.rolling_std()", rolling<kRStd, WindowStat::Std>>),
    py::method("expanding_mean", "expanding_mean($self, col)\n--\n\n",
               py::entry_as<"KorvDFrame.expanding_mean()", expanding<kEMean, WindowStat::Mean>>),
    py::method("expanding_sum", "expanding_sum($self, col)\n--\n\n",
               py::entry_as<"KorvDFrame.expanding_sum()", expanding<kESum, WindowStat::Sum>>),
    py::method("expanding_std", "expanding_std($self, col)\n--\n\n",
               py::entry_as<"KorvDFrame.expanding_std()", expanding<kEStd, WindowStat::Std>>),
    py::method("ewm_mean", "ewm_mean($self, col, alpha)\n--\n\n", py::entry_as<"KorvDFrame.ewm_mean()", ewm_mean>),
};
// Points at kItems rather than holding the entries, so the array needs static storage. The null
// pointer and 0 say that this block adds no type slots.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// The constructor does the registering, so nothing refers to reg by name. It must come after
// kBlock, because objects in one source file are initialised in the order they are written.
// Several blocks may serve DFrameRecord, as resample has one of its own.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
