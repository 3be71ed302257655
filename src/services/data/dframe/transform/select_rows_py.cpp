// KorvDFrame nlargest, nsmallest, sample, agg and with_columns.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/transform/select_rows.hpp"

namespace korv::data {
namespace {

// Indexed by the template argument M. Even positions must be the largest-first names and odd ones
// the smallest-first, because n_extreme derives the direction from M.
constexpr const char* kExtreme[] = {"nlargest", "nsmallest", "top_k", "bottom_k"};

template <int M>
py::Ref n_extreme(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kExtreme[M], 2, 2, "col", "n");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  const std::uint64_t n = py::as_u64(a[1], "n");
  // M 0 and 2 (nlargest, top_k) ask for the largest values, 1 and 3 (nsmallest, bottom_k) for the
  // smallest.
  return new_dframe_from([&] { return frame_n_extreme(*b->frame, col, n, M % 2 == 0); });
}

py::Ref sample(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "sample", 1, 2, "n", "seed");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::uint64_t n = py::as_u64(a[0], "n");
  std::optional<std::uint64_t> seed;
  // An omitted seed and an explicit None both leave the optional empty.
  if (a[1] && !py::is_none(a[1])) seed = py::as_u64(a[1], "seed");
  return new_dframe_from([&] { return frame_sample(*b->frame, n, seed); });
}

// Must run before PyDict_Next, which works only on dicts; arg names the parameter in the error.
void require_dict(PyObject* o, const char* arg) {
  if (!PyDict_Check(o)) py::throw_arg_error(arg, "'" + py::type_name(o) + "' object cannot be converted to 'PyDict'");
}

template <int Alias>
py::Ref agg(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"agg", "aggregate"};
  KORV_PARAMS(spec, kNames[Alias], 1, 1, "spec");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  require_dict(a[0], "spec");
  // A vector of pairs keeps the dict's order, which becomes the column order of the result. The
  // words are checked later, in frame_agg.
  std::vector<std::pair<std::string, std::string>> entries;
  PyObject *k, *v;
  Py_ssize_t pos = 0;
  while (PyDict_Next(a[0], &pos, &k, &v))
    entries.emplace_back(std::string(py::as_str(k, "spec")), std::string(py::as_str(v, "spec")));
  return new_dframe_from([&] { return frame_agg(*b->frame, entries); });
}

py::Ref with_columns(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "with_columns", 1, 1, "cols");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  require_dict(a[0], "cols");
  // Works on a copy, so an entry that fails halfway leaves the frame of self unchanged.
  FrameData out = *b->frame;
  PyObject *k, *v;
  Py_ssize_t pos = 0;
  while (PyDict_Next(a[0], &pos, &k, &v)) {
    // PyDict_Next returns borrowed references; these hold the key and value while the column is
    // built from them.
    py::Ref key = py::Ref::borrow(k), val = py::Ref::borrow(v);
    std::string name(py::as_str(key.get(), "cols"));
    Column c = column_from_pylist(sequence_items(val.get(), "cols"));
    // Checked against out as it stands now, including the columns and row count set by earlier
    // entries, and before anything is changed for this one.
    require_column_length(out, name, c.size());
    out.nrows = c.size();
    // Only a new name is appended, so a replaced column keeps its position. This must come before
    // the next line, which moves name away.
    if (!out.columns.count(name)) out.names.push_back(name);
    out.columns.insert_or_assign(std::move(name), std::move(c));
  }
  return new_dframe_object(std::move(out));
}

constexpr py::Item kItems[] = {
    py::method("with_columns", "with_columns($self, cols)\n--\n\n",
               py::entry_as<"KorvDFrame.with_columns()", with_columns>),
    py::method("nlargest", "nlargest($self, col, n)\n--\n\n", py::entry_as<"KorvDFrame.nlargest()", n_extreme<0>>),
    py::method("nsmallest", "nsmallest($self, col, n)\n--\n\n", py::entry_as<"KorvDFrame.nsmallest()", n_extreme<1>>),
    py::method("sample", "sample($self, n, seed=None)\n--\n\n", py::entry_as<"KorvDFrame.sample()", sample>),
    py::method("agg", "agg($self, spec)\n--\n\n", py::entry_as<"KorvDFrame.agg()", agg<0>>),
};
// Second names for entries of the table above. They share the templates but have their own labels
// and spec names, so errors can show the name that was called.
constexpr py::Item kAliases[] = {
    py::method("top_k", "top_k($self, col, n)\n--\n\n", py::entry_as<"KorvDFrame.top_k()", n_extreme<2>>),
    py::method("bottom_k", "bottom_k($self, col, n)\n--\n\n", py::entry_as<"KorvDFrame.bottom_k()", n_extreme<3>>),
    py::method("aggregate", "aggregate($self, spec)\n--\n\n", py::entry_as<"KorvDFrame.aggregate()", agg<1>>),
};
const py::ClassMethodBlock kB1{kItems, std::size(kItems), nullptr, 0};
const py::ClassMethodBlock kB2{kAliases, std::size(kAliases), nullptr, 0};
// Registers both blocks during static initialization; they must be declared above it to be ready.
py::BlockRegistrar<DFrameRecord> r1(kB1), r2(kB2);

}  // namespace
}  // namespace korv::data
