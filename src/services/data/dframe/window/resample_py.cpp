// KorvDFrame time resampling.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/window/resample.hpp"

namespace korv::data {
namespace {

// Checks and converts the three arguments in turn, then leaves the windowing and the aggregate
// words to resample_frame.
py::Ref resample(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec_p, "resample", 3, 3, "time_col", "freq_seconds", "spec");
  auto a = py::parse<3>(spec_p, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string time_col(py::as_str(a[0], "time_col"));
  // A str is turned away before as_f64 sees it, so that it gets this fixed message.
  if (PyUnicode_Check(a[1])) py::throw_arg_error("freq_seconds", "'str' object cannot be converted to 'PyFloat'");
  const double freq = py::as_f64(a[1], "freq_seconds");
  if (!PyDict_Check(a[2]))
    py::throw_arg_error("spec", "'" + py::type_name(a[2]) + "' object cannot be converted to 'PyDict'");
  std::vector<std::pair<std::string, std::string>> spec;
  PyObject *k, *v;
  Py_ssize_t pos = 0;
  // PyDict_Next walks in insertion order, so spec keeps the order of the caller's dict. It lends k
  // and v without owning them, and pos must start at 0.
  while (PyDict_Next(a[2], &pos, &k, &v)) {
    // The key is judged first: {1: None} reports the key's type, {"x": None} the value's.
    if (!PyUnicode_Check(k) || !PyUnicode_Check(v))
      throw py::type_error("'" + py::type_name(PyUnicode_Check(k) ? v : k) + "' object cannot be converted to 'PyString'");
    spec.emplace_back(py::as_str(k, "spec"), py::as_str(v, "spec"));
  }
  // The lambda reads the frame through b, so the borrow has to last until the new frame is built.
  return new_dframe_from([&] { return resample_frame(*b->frame, time_col, freq, spec); });
}

constexpr py::Item kItems[] = {
    py::method("resample", "resample($self, time_col, freq_seconds, spec)\n--\n\n",
               py::entry_as<"KorvDFrame.resample()", resample>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
