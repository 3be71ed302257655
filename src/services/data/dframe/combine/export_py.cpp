// KorvDFrame concat and the row exports.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/combine/export.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {
namespace {

// For C API calls that return a new reference: null becomes a C++ exception with the Python error
// left set, otherwise the Ref takes ownership. A borrowed reference passed here would be released
// once too often.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

py::Ref concat(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "concat", 1, 1, "other");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  auto o = borrow_dframe(a[0], "other");
  return new_dframe_from([&] { return concat_frames(*b->frame, *o->frame); });
}

py::Ref to_records(PyObject* self) {
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  // Checked before the casts to Py_ssize_t below, which could otherwise turn a huge row count
  // negative.
  if (f.nrows > std::uint64_t(PY_SSIZE_T_MAX)) throw py::Error(PyExc_MemoryError, "frame too large");
  std::vector<std::pair<py::Ref, const Column*>> cols;
  // Key strings are made once and shared by the dicts of all rows. A name listed twice sets the
  // same key twice, so the dict holds it once.
  for (const std::string& n : f.names) cols.emplace_back(py::str(n), &f.columns.at(n));
  py::Ref out = checked(PyList_New(Py_ssize_t(f.nrows)));
  for (std::uint64_t r = 0; r < f.nrows; ++r) {
    py::Ref d = checked(PyDict_New());
    for (std::size_t j = 0; j < cols.size(); ++j) {
      // PyDict_SetItem takes its own references, so v still drops its own at the end of the pass.
      py::Ref v = cell_to_py(*cols[j].second, r);
      // Its keys are texts: only a shortage fails here, and a row without
      // its field is no answer.
      if (PyDict_SetItem(d.get(), cols[j].first.get(), v.get()) < 0) throw py::ErrorAlreadySet();
    }
    // PyList_SET_ITEM steals the reference, hence release(). The slots start out null, and the
    // list isn't handed out until the loop has filled them.
    PyList_SET_ITEM(out.get(), Py_ssize_t(r), d.release());
  }
  return out;
}

py::Ref to_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_json", 0, 1, "orient");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view orient = a[0] ? py::as_str(a[0], "orient") : std::string_view("records");
  // Only the C++ text is built inside unlocked; the Python string is created from it after that
  // call returns.
  return py::str(py::unlocked([&] { return frame_to_json(*b->frame, orient); }));
}

py::Ref to_csv(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "to_csv", 1, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  // Converted to a std::string before unlocking, so the write works without touching the Python
  // argument.
  const std::string path(py::as_path(a[0], "path"));
  py::unlocked_waiting([&] { write_frame_csv(*b->frame, path); });
  return py::none();
}

// to_dicts runs to_records under its own entry name. The part of each doc string before the --
// line is what Python exposes as the method's signature.
constexpr py::Item kItems[] = {
    py::method("concat", "concat($self, other)\n--\n\n", py::entry_as<"KorvDFrame.concat()", concat>),
    py::method("to_csv", "to_csv($self, path)\n--\n\n", py::entry_as<"KorvDFrame.to_csv()", to_csv>),
    py::method("to_json", "to_json($self, orient=\"records\")\n--\n\n", py::entry_as<"KorvDFrame.to_json()", to_json>),
    py::method_noargs("to_records", "to_records($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrame.to_records()", to_records>),
    py::method_noargs("to_dicts", "to_dicts($self)\n--\n\n", py::entry_noargs_as<"KorvDFrame.to_dicts()", to_records>),
};
// Defined before reg, whose constructor receives it: objects in one source file are initialized in
// order of definition.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
