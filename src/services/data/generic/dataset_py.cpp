// The Python classes Dataset and DatasetStats.
#include "lib/classes.hpp"
#include "platform/python/named_entry.hpp"
#include "services/data/generic/dataset.hpp"

namespace korv::data {
namespace {

using DatasetClass = py::PyClass<DatasetRecord>;
using StatsClass = py::PyClass<DatasetStatsRecord>;

// Turns the result of a CPython call that returns a new reference into an owning Ref. Null means
// that Python already has an exception set, which is then thrown on. It must not be given a
// borrowed reference, because steal would later drop a count that is not ours.
py::Ref checked(PyObject* o) {
  if (!o) throw py::ErrorAlreadySet();
  return py::Ref::steal(o);
}

// A str where a list is expected has its own reason.
void refuse_str(PyObject* o, const char* arg) {
  // Does nothing for other types; the list conversion that follows judges those.
  if (PyUnicode_Check(o)) py::throw_arg_error(arg, "Can't extract `str` to `Vec`");
}

// A static method, so the first parameter goes unused. Both lists are copied into C++ vectors
// before the dataset is built.
py::Ref from_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "from_list", 1, 2, "values", "labels");
  auto a = py::parse<2>(spec, args, nargs, kw);
  refuse_str(a[0], "values");
  const std::vector<double> values = py::as_f64_list(a[0], "values");
  std::vector<std::string> labels;
  // Omitted labels reach dataset_from_list as a null pointer, and the points then get empty
  // labels.
  const bool has_labels = a.has(1);
  if (has_labels) {
    refuse_str(a[1], "labels");
    labels = py::as_str_list(a[1], "labels");
  }
  return DatasetClass::wrap(DatasetRecord{dataset_from_list(values, has_labels ? &labels : nullptr)});
}

// The way into the record for the methods below. They read and do not change it, so a shared
// borrow is enough, and it must be held for as long as ds is in use.
py::Borrow<DatasetRecord> borrow_dataset(PyObject* o) { return py::Borrow<DatasetRecord>::shared(o, "self"); }

py::Ref labels(PyObject* self) {
  auto b = borrow_dataset(self);
  std::vector<std::string> l;
  for (const DataPoint& p : b->ds.points) l.push_back(p.label);
  return py::list_of_str(l);
}

py::Ref values(PyObject* self) {
  auto b = borrow_dataset(self);
  const auto& pts = b->ds.points;
  // The list starts with null slots, and every one must be filled before Python code sees it. The
  // loop does so, handing over one reference per value; if a conversion throws, l frees the partly
  // filled list.
  py::Ref l = checked(PyList_New(Py_ssize_t(pts.size())));
  for (std::size_t i = 0; i < pts.size(); ++i) PyList_SET_ITEM(l.get(), Py_ssize_t(i), py::from_f64(pts[i].value).release());
  return l;
}

// Returns new Dataset objects with copies of the points, so they do not depend on self afterwards.
// An n of 0 or an empty dataset gives an empty list.
py::Ref into_chunks(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "into_chunks", 1, 1, "n");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dataset(self);
  std::vector<Dataset> chunks = dataset_chunks(b->ds, py::as_u64(a[0], "n"));
  py::Ref l = checked(PyList_New(Py_ssize_t(chunks.size())));
  for (std::size_t i = 0; i < chunks.size(); ++i)
    PyList_SET_ITEM(l.get(), Py_ssize_t(i), DatasetClass::wrap(DatasetRecord{std::move(chunks[i])}).release());
  return l;
}

// The result holds plain numbers of its own and keeps no link to the dataset.
py::Ref par_stats(PyObject* self) {
  auto b = borrow_dataset(self);
  return StatsClass::wrap(DatasetStatsRecord{dataset_stats(b->ds)});
}

// The interpreter calls this through a C slot, so no exception may leave it. A failure is stored
// as the Python error, and -1 tells the caller to look for it.
Py_ssize_t dataset_len(PyObject* self) noexcept {
  try {
    return Py_ssize_t(borrow_dataset(self)->ds.points.size());
  } catch (...) {
    py::set_error_from_current_exception();
    return -1;
  }
}

// named_door stands between the lambda, which may throw, and the noexcept slot. A dataset of three
// points from from_list prints as Dataset(name=dataset, len=3).
PyObject* dataset_repr(PyObject* self) noexcept {
  return py::named_door("Dataset.__repr__()", [&]() -> PyObject* {
    auto b = borrow_dataset(self);
    return py::str("Dataset(name=" + b->ds.name + ", len=" + std::to_string(b->ds.points.size()) + ")").release();
  });
}

// from_list is called on the class, so its signature has no $self. The noargs entries take self
// alone and need no argument spec.
constexpr py::Item kItems[] = {
    py::static_method("from_list", "from_list(values, labels=None)\n--\n\n",
                      py::entry_as<"Dataset.from_list()", from_list>),
    py::method_noargs("par_stats", "par_stats($self)\n--\n\n", py::entry_noargs_as<"Dataset.par_stats()", par_stats>),
    py::method("into_chunks", "into_chunks($self, n)\n--\n\n", py::entry_as<"Dataset.into_chunks()", into_chunks>),
    py::method_noargs("values", "values($self)\n--\n\n", py::entry_noargs_as<"Dataset.values()", values>),
    py::method_noargs("labels", "labels($self)\n--\n\n", py::entry_noargs_as<"Dataset.labels()", labels>),
};
// The length is given to both the mapping and the sequence protocol, so that either one answers.
// No zero entry ends the array, as its size goes into kBlock alongside it.
const PyType_Slot kSlots[] = {
    {Py_mp_length, reinterpret_cast<void*>(&dataset_len)},
    {Py_sq_length, reinterpret_cast<void*>(&dataset_len)},
    {Py_tp_repr, reinterpret_cast<void*>(&dataset_repr)},
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
py::BlockRegistrar<DatasetRecord> reg(kBlock);

// --- DatasetStats ------------------------------------------------------------

py::Borrow<DatasetStatsRecord> borrow_stats(PyObject* o) { return py::Borrow<DatasetStatsRecord>::shared(o, "self"); }

// One getter per double field, chosen by a member pointer at compile time, so the closure argument
// goes unused. The count is an unsigned integer and has its own getter below, which keeps it an
// int in Python.
template <double DatasetStats::*F>
PyObject* get_f(PyObject* self, void*) noexcept {
  return py::guarded([&]() -> PyObject* { return py::from_f64(borrow_stats(self)->s.*F).release(); });
}
PyObject* get_count(PyObject* self, void*) noexcept {
  return py::guarded([&]() -> PyObject* { return py::from_u64(borrow_stats(self)->s.count).release(); });
}
// The text leaves out the sum, which can still be read as an attribute.
PyObject* stats_repr(PyObject* self) noexcept {
  return py::named_door("DatasetStats.__repr__()",
                        [&]() -> PyObject* { return py::str(dataset_stats_text(borrow_stats(self)->s)).release(); });
}

// The attribute name and the member pointer are paired by hand: all the double fields have the
// same type, so a mix-up would compile.
constexpr py::Item kStatsItems[] = {
    py::getter_item("min", nullptr, get_f<&DatasetStats::min>),
    py::getter_item("max", nullptr, get_f<&DatasetStats::max>),
    py::getter_item("mean", nullptr, get_f<&DatasetStats::mean>),
    py::getter_item("std_dev", nullptr, get_f<&DatasetStats::std_dev>),
    py::getter_item("sum", nullptr, get_f<&DatasetStats::sum>),
    py::getter_item("count", nullptr, get_count),
};
const PyType_Slot kStatsSlots[] = {{Py_tp_repr, reinterpret_cast<void*>(&stats_repr)}};
const py::ClassMethodBlock kStatsBlock{kStatsItems, std::size(kStatsItems), kStatsSlots, std::size(kStatsSlots)};
// A second registrar, because the statistics are a Python class of their own with separate items
// and slots.
py::BlockRegistrar<DatasetStatsRecord> sreg(kStatsBlock);

}  // namespace
}  // namespace korv::data
