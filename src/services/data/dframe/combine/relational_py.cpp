// KorvDFrame merge / join and the nearest-key joins.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/combine/relational.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {

// Exposes equality joins and nearest-key joins as Python methods of KorvDFrame. Two templates,
// instantiated once per Python name, parse the arguments, borrow both frames, copy the key names
// into C++ strings and hand a closure over join_frames or asof_join_frames to new_dframe_from. The
// helper here turns one str or a list of str into a key list, and rewords a failed list conversion
// as a TypeError that covers both accepted shapes.
std::vector<std::string> read_group_keys(PyObject* o, const char* arg) {
  // A str is itself iterable in Python, so it is settled before the list path: "id" gives the
  // single key "id".
  if (PyUnicode_Check(o)) return {std::string(py::as_str(o, arg))};
  try {
    return py::as_str_list(o, arg);
  } catch (const py::Error& e) {
    throw py::type_error(std::string("argument '") + arg +
                         "': failed to extract enum GroupKeys ('One | Many')\n- variant One (One): '" +
                         py::type_name(o) + "' object cannot be converted to 'PyString'\n- variant Many (Many): " +
                         e.message());
  }
}

namespace {

// One body serves both merge and join, which differ only in the name given to the parameter spec.
template <const char* Name>
py::Ref merge(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 2, 3, "other", "on", "how");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  auto o = borrow_dframe(a[0], "other");
  const std::vector<std::string> keys = read_group_keys(a[1], "on");
  const std::string_view how = a[2] ? py::as_str(a[2], "how") : std::string_view("inner");
  // The borrows b and o live until the function returns, so both frames outlast the join that
  // reads them.
  return new_dframe_from([&] { return join_frames(*b->frame, *o->frame, keys, how); });
}

template <const char* Name>
py::Ref join_asof(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 2, 4, "other", "left_on", "right_on", "direction");
  auto a = py::parse<4>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  auto o = borrow_dframe(a[0], "other");
  const std::string left_on(py::as_str(a[1], "left_on"));
  std::optional<std::string> right_on;
  // An absent right_on stays an empty optional, not an empty string, so the kernel can tell "no
  // name given" from a name.
  if (a.has(2)) right_on = std::string(py::as_str(a[2], "right_on"));
  const std::string_view dir = a[3] ? py::as_str(a[3], "direction") : std::string_view("backward");
  return new_dframe_from([&] { return asof_join_frames(*b->frame, *o->frame, left_on, right_on, dir); });
}

// A string literal cannot be a template argument, so each Python name becomes a constexpr array
// with static storage whose address can be one.
#define KORV_NAME(id, text) constexpr char id[] = text
KORV_NAME(kMerge, "merge");
KORV_NAME(kJoin, "join");
KORV_NAME(kJoinAsof, "join_asof");
KORV_NAME(kMergeAsof, "merge_asof");
KORV_NAME(kAsofJoin, "asof_join");
#undef KORV_NAME

constexpr py::Item kItems[] = {
    py::method("merge", "merge($self, other, on, how=\"inner\")\n--\n\n",
               py::entry_as<"KorvDFrame.merge()", merge<kMerge>>),
    py::method("join_asof", "join_asof($self, other, left_on, right_on=None, direction=\"backward\")\n--\n\n",
               py::entry_as<"KorvDFrame.join_asof()", join_asof<kJoinAsof>>),
    py::method("join", "join($self, other, on, how=\"inner\")\n--\n\n",
               py::entry_as<"KorvDFrame.join()", merge<kJoin>>),
    py::method("merge_asof", "merge_asof($self, other, left_on, right_on=None, direction=\"backward\")\n--\n\n",
               py::entry_as<"KorvDFrame.merge_asof()", join_asof<kMergeAsof>>),
    py::method("asof_join", "asof_join($self, other, left_on, right_on=None, direction=\"backward\")\n--\n\n",
               py::entry_as<"KorvDFrame.asof_join()", join_asof<kAsofJoin>>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Must stay below kBlock: statics of one source file are initialised in order of definition.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
