// KorvDFrame apply / applymap: a Python function per cell.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {
namespace {

// func on every cell below n, in row order; a short column's missing tail is
// passed as the kind's missing value.
Column map_column(const Column& c, std::size_t n, PyObject* func) {
  // Holds the results as owned references until all calls are done. If func raises, the throw
  // destroys the list, which releases the results gathered so far.
  std::vector<py::Ref> results;
  results.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    py::Ref v = cell_to_py(c, i);
    PyObject* r = PyObject_CallOneArg(func, v.get());
    if (!r) throw py::ErrorAlreadySet();
    results.push_back(py::Ref::steal(r));
  }
  // Reached once each call has succeeded, so no column is built from partial results.
  return column_from_pylist(results);
}

py::Ref apply(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "apply", 2, 2, "name", "func");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  const std::string name(py::as_str(a[0], "name"));
  // Mapped before the frame is copied, so an error in func costs no copy. The borrow of self stays
  // held while func runs.
  Column col = map_column(column_by_name(f, name), std::size_t(f.nrows), a[1]);
  FrameData out = f;
  // Replaces the column under its existing name, so out.names and the column order stay as they
  // were.
  out.columns.insert_or_assign(name, std::move(col));
  return new_dframe_object(std::move(out));
}

py::Ref applymap(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "applymap", 1, 1, "func");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const FrameData& f = *b->frame;
  // Starts empty rather than as a copy, because each column is replaced.
  FrameData out;
  out.names = f.names;
  out.nrows = f.nrows;
  // A repeated name is mapped once, so func does not run twice on the same cells.
  for (const std::string& n : f.names)
    if (!out.columns.count(n)) out.columns.emplace(n, map_column(f.columns.at(n), std::size_t(f.nrows), a[0]));
  return new_dframe_object(std::move(out));
}

constexpr py::Item kItems[] = {
    py::method("apply", "apply($self, name, func)\n--\n\n", py::entry_as<"KorvDFrame.apply()", apply>),
    py::method("applymap", "applymap($self, func)\n--\n\n", py::entry_as<"KorvDFrame.applymap()", applymap>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Registers both methods during static initialization; kBlock must stay defined above it.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
