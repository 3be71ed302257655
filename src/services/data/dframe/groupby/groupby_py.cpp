// KorvDFrame.groupby and the KorvDFrameGroupBy class.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/groupby/group_rows.hpp"

namespace korv::data {
namespace {

using GroupByClass = py::PyClass<GroupByRecord>;

// A shared borrow is enough because the methods here only read the record. Callers keep the result
// in a local, since the lambdas they pass on capture it by reference.
py::Borrow<GroupByRecord> borrow_groupby(PyObject* o) { return py::Borrow<GroupByRecord>::shared(o, "self"); }

// Alias picks only the method name given to the parameter spec; both spellings behave alike. No
// rows are grouped here: the new object holds the key names and the frame, and the keys are not
// looked up in the frame until a result method runs.
template <int Alias>
py::Ref groupby(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"groupby", "group_by"};
  KORV_PARAMS(spec, kNames[Alias], 1, 1, "keys");
  auto a = py::parse<1>(spec, args, nargs, kw);
  std::vector<std::string> keys = read_group_keys(a[0], "keys");
  auto b = borrow_dframe(self, "self");
  return GroupByClass::wrap(GroupByRecord{std::move(keys), b->frame});
}

// One instantiation per aggregate, so the method table needs no argument to tell them apart. The
// groups are not kept in the record, so each call works from the frame and the keys again.
template <GroupAgg A>
py::Ref aggregate(PyObject* self) {
  auto b = borrow_groupby(self);
  return new_dframe_from([&] { return group_aggregate(*b->frame, b->keys, A); });
}

// Unlike the aggregates, this passes on neither a column nor an aggregate, since a row count needs
// only the keys.
py::Ref size(PyObject* self) {
  auto b = borrow_groupby(self);
  return new_dframe_from([&] { return group_size(*b->frame, b->keys); });
}

// Turns the whole dict into C++ pairs before any grouping, so an unknown aggregate word in the
// last entry fails the call before work on the rows begins.
py::Ref agg(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "agg", 1, 1, "spec");
  auto a = py::parse<1>(spec, args, nargs, kw);
  // PyDict_Next yields nothing for an object that is no dict, so without this test a list would
  // pass as an empty spec.
  if (!PyDict_Check(a[0]))
    py::throw_arg_error("spec", "'" + py::type_name(a[0]) + "' object cannot be converted to 'PyDict'");
  auto b = borrow_groupby(self);
  // A vector rather than a map, so the pairs stay in the order in which the dict yields them, its
  // insertion order.
  std::vector<std::pair<std::string, GroupAgg>> entries;
  PyObject *k, *v;
  // PyDict_Next requires the position to start at 0 and advances it itself; it is not an entry
  // index.
  Py_ssize_t pos = 0;
  while (PyDict_Next(a[0], &pos, &k, &v)) {
    // PyDict_Next hands out borrowed references, so both objects are wrapped for as long as their
    // texts are read.
    py::Ref key = py::Ref::borrow(k), val = py::Ref::borrow(v);
    std::string name(py::as_str(key.get(), "spec"));
    const GroupAgg g = group_agg_from_word(py::as_str(val.get(), "spec"), "agg");
    entries.emplace_back(std::move(name), g);
  }
  return new_dframe_from([&] { return group_agg_spec(*b->frame, b->keys, entries); });
}

// Passes the aggregate twice, as the caller's word and as the parsed value, because
// group_transform takes both. The word is parsed before the record is borrowed, so a wrong one is
// reported first.
py::Ref transform(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "transform", 2, 2, "col", "agg");
  auto a = py::parse<2>(spec, args, nargs, kw);
  const std::string col(py::as_str(a[0], "col"));
  const std::string word(py::as_str(a[1], "agg"));
  const GroupAgg g = group_agg_from_word(word, "transform");
  auto b = borrow_groupby(self);
  return new_dframe_from([&] { return group_transform(*b->frame, b->keys, col, word, g); });
}

// Mode indexes kNames: 0 is head, 1 is tail, 2 is nth. Only nth reads a signed number, because a
// negative n there counts from the end of the group; head and tail read an unsigned count.
template <int Mode>
py::Ref rows(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"head", "tail", "nth"};
  KORV_PARAMS(spec, kNames[Mode], 1, 1, "n");
  auto a = py::parse<1>(spec, args, nargs, kw);
  if constexpr (Mode == 2) {
    const std::int64_t n = py::as_i64(a[0], "n");
    auto b = borrow_groupby(self);
    return new_dframe_from([&] { return group_nth(*b->frame, b->keys, n); });
  } else {
    const std::uint64_t n = py::as_u64(a[0], "n");
    auto b = borrow_groupby(self);
    return new_dframe_object(Mode == 0 ? group_head(*b->frame, b->keys, n) : group_tail(*b->frame, b->keys, n));
  }
}

// The text up to the "--" line is the form CPython reads as a signature for inspect and help; the
// name in it must match the method's.
constexpr py::Item kFrameItems[] = {
    py::method("groupby", "groupby($self, keys)\n--\n\n", py::entry_as<"KorvDFrame.groupby()", groupby<0>>),
    py::method("group_by", "group_by($self, keys)\n--\n\n", py::entry_as<"KorvDFrame.group_by()", groupby<1>>),
};
// Adds the two spellings to the frame class from here, so the grouping code stays in one place.
// The registrar takes the block by reference to static data.
const py::ClassMethodBlock kFrameBlock{kFrameItems, std::size(kFrameItems), nullptr, 0};
py::BlockRegistrar<DFrameRecord> reg_frame(kFrameBlock);

// Methods without parameters use the noargs entries, whose functions take self alone. The quoted
// label of each entry names the class and method, so it has to follow a rename.
constexpr py::Item kItems[] = {
    py::method("agg", "agg($self, spec)\n--\n\n", py::entry_as<"KorvDFrameGroupBy.agg()", agg>),
    py::method_noargs("mean", "mean($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrameGroupBy.mean()", aggregate<GroupAgg::mean>>),
    py::method_noargs("sum", "sum($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrameGroupBy.sum()", aggregate<GroupAgg::sum>>),
    py::method_noargs("min", "min($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrameGroupBy.min()", aggregate<GroupAgg::min>>),
    py::method_noargs("max", "max($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrameGroupBy.max()", aggregate<GroupAgg::max>>),
    py::method_noargs("count", "count($self)\n--\n\n",
                      py::entry_noargs_as<"KorvDFrameGroupBy.count()", aggregate<GroupAgg::count>>),
    py::method_noargs("size", "size($self)\n--\n\n", py::entry_noargs_as<"KorvDFrameGroupBy.size()", size>),
    py::method("transform", "transform($self, col, agg)\n--\n\n",
               py::entry_as<"KorvDFrameGroupBy.transform()", transform>),
    py::method("head", "head($self, n)\n--\n\n", py::entry_as<"KorvDFrameGroupBy.head()", rows<0>>),
    py::method("tail", "tail($self, n)\n--\n\n", py::entry_as<"KorvDFrameGroupBy.tail()", rows<1>>),
    py::method("nth", "nth($self, n)\n--\n\n", py::entry_as<"KorvDFrameGroupBy.nth()", rows<2>>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
py::BlockRegistrar<GroupByRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
