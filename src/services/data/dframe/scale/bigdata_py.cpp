// KorvDFrame large-data helpers.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/scale/bigdata.hpp"

namespace korv::data {
namespace {

// Pass only calls that return a new reference: the result is stolen, so a borrowed one would be
// released once too often. A null result becomes ErrorAlreadySet, leaving the Python error for the
// entry wrapper.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

// An omitted argument (null slot) and an explicit None both give nullopt, which selects the clock
// seed. A seed of 0 is an ordinary seed and gives a repeatable draw.
std::optional<std::uint64_t> seed_arg(PyObject* o) {
  if (!o || py::is_none(o)) return std::nullopt;
  return py::as_u64(o, "seed");
}

// Strings are turned away before as_f64 is tried, so they get this exact message.
double float_arg(PyObject* o, const char* arg) {
  if (PyUnicode_Check(o)) py::throw_arg_error(arg, "'str' object cannot be converted to 'PyFloat'");
  return py::as_f64(o, arg);
}

// Arguments become C++ values before the lambda runs, so the computation itself handles no Python
// objects. The borrow b spans the call because the lambda reads through b->frame.
py::Ref histogram(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "histogram", 1, 2, "col", "bins");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string col(py::as_str(a[0], "col"));
  const std::uint64_t bins = a[1] ? py::as_u64(a[1], "bins") : 10;
  return new_dframe_from([&] { return histogram_frame(*b->frame, col, bins); });
}

py::Ref sample_frac(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "sample_frac", 1, 2, "frac", "seed");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const double frac = float_arg(a[0], "frac");
  const auto seed = seed_arg(a[1]);
  return new_dframe_from([&] { return sample_frac_frame(*b->frame, frac, seed); });
}

// The suffix keeps this wrapper from overloading the approx_quantile it calls.
py::Ref approx_quantile_m(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "approx_quantile", 2, 4, "col", "q", "max_samples", "seed");
  auto a = py::parse<4>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string col(py::as_str(a[0], "col"));
  const double q = float_arg(a[1], "q");
  // This default is repeated in the signature text in kItems; change both together.
  const std::uint64_t ms = a[2] ? py::as_u64(a[2], "max_samples") : 200000;
  const auto seed = seed_arg(a[3]);
  return py::from_f64(py::unlocked([&] { return approx_quantile(*b->frame, col, q, ms, seed); }));
}

py::Ref chunks(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "chunks", 1, 1, "size");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::uint64_t size = py::as_u64(a[0], "size");
  std::vector<FrameData> parts = py::unlocked([&] { return chunk_frames(*b->frame, size); });
  // The split runs unlocked, but the list and its frames are Python objects and are built
  // afterwards. PyList_SET_ITEM steals its reference, hence release(). If a frame fails to build,
  // dropping the list frees the slots already filled.
  py::Ref l = checked(PyList_New(Py_ssize_t(parts.size())));
  for (std::size_t i = 0; i < parts.size(); ++i)
    PyList_SET_ITEM(l.get(), Py_ssize_t(i), new_dframe_object(std::move(parts[i])).release());
  return l;
}

py::Ref nunique_all(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  py::Ref d = checked(PyDict_New());
  const auto counts = py::unlocked([&] { return distinct_counts(*b->frame); });
  for (const auto& [name, k] : counts) {
    // PyDict_SetItem takes its own references, so key and v are still released at the end of each
    // turn.
    py::Ref key = py::str(name), v = py::from_u64(k);
    if (PyDict_SetItem(d.get(), key.get(), v.get()) < 0) throw py::ErrorAlreadySet();
  }
  return d;
}

py::Ref clip(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "clip", 3, 3, "col", "lo", "hi");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string col(py::as_str(a[0], "col"));
  const double lo = float_arg(a[1], "lo"), hi = float_arg(a[2], "hi");
  return new_dframe_from([&] { return clip_frame(*b->frame, col, lo, hi); });
}

py::Ref pipe(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "pipe", 1, 1, "func");
  auto a = py::parse<1>(spec, args, nargs, kw);
  Frame shared;
  {
    // The borrow ends with this block, before func runs, so func can use the receiver without this
    // borrow still being held. The handle copied to shared keeps the frame available meanwhile.
    auto b = borrow_dframe(self, "self");
    shared = b->frame;
  }
  py::Ref obj = new_dframe_object(std::move(shared));
  // func gets a new wrapper around the frame, not the receiver object itself. Its return value is
  // passed through unchanged, and an exception it raises propagates through checked.
  return checked(PyObject_CallOneArg(a[0], obj.get()));
}

py::Ref kurtosis(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "kurtosis", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  // This is a view into the caller's argument, so it must not be kept beyond the call.
  const std::string_view col = py::as_str(a[0], "col");
  return py::from_f64(py::unlocked([&] { return column_kurtosis(*b->frame, col); }));
}

constexpr py::Item kItems[] = {
    py::method("sample_frac", "sample_frac($self, frac, seed=None)\n--\n\n",
               py::entry_as<"KorvDFrame.sample_frac()", sample_frac>),
    py::method("chunks", "chunks($self, size)\n--\n\n", py::entry_as<"KorvDFrame.chunks()", chunks>),
    py::method("approx_quantile", "approx_quantile($self, col, q, max_samples=200000, seed=None)\n--\n\n",
               py::entry_as<"KorvDFrame.approx_quantile()", approx_quantile_m>),
    py::method_noargs("nunique_all", "nunique_all($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.nunique_all()", nunique_all>),
    py::method("histogram", "histogram($self, col, bins=10)\n--\n\n",
               py::entry_as<"KorvDFrame.histogram()", histogram>),
    py::method("kurtosis", "kurtosis($self, col)\n--\n\n", py::entry_as<"KorvDFrame.kurtosis()", kurtosis>),
    py::method("pipe", "pipe($self, func)\n--\n\n", py::entry_as<"KorvDFrame.pipe()", pipe>),
    py::method("clip", "clip($self, col, lo, hi)\n--\n\n", py::entry_as<"KorvDFrame.clip()", clip>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Must stay below kBlock: objects in one source file are initialized in order of definition.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
