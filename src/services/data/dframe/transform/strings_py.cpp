// KorvDFrame string methods.
#include <re2/re2.h>

#include "platform/python/named_entry.hpp"
#include "services/data/dframe/frame_py.hpp"
#include "services/data/dframe/transform/strings.hpp"

namespace korv::data {
namespace {

// Turns mask bytes into a list of Python booleans in row order. It creates Python objects, so the
// caller must hold the interpreter lock.
py::Ref bool_list(const std::vector<std::uint8_t>& m) {
  PyObject* l = PyList_New(Py_ssize_t(m.size()));
  if (!l) throw py::ErrorAlreadySet();
  // The list gets its owner before it is filled, so an exception in the loop would still release
  // it.
  py::Ref out = py::Ref::steal(l);
  // PyList_SET_ITEM takes over the reference, which is why release() gives it up. It does not drop
  // an old item, so it suits only a fresh list like this one.
  for (std::size_t i = 0; i < m.size(); ++i) PyList_SET_ITEM(l, Py_ssize_t(i), py::from_bool(m[i] != 0).release());
  return out;
}

// Indexed by int(StrRule), so the order must follow the enumerators: upper, lower, strip.
constexpr const char* kRule[] = {"str_upper", "str_lower", "str_strip"};

// The rule is a template argument, so each method gets its own plain function for the method
// table. The other entries follow the same path: parse the arguments, borrow the frame, convert
// the values, then run the operation.
template <StrRule R>
py::Ref rewrite(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kRule[int(R)], 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  // The borrow is held in b until the function returns, so it covers the whole operation that
  // reads b->frame.
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  // The lambda captures by reference and col is only a view, so both are good only while this call
  // is running.
  return new_dframe_from([&] { return str_rewrite(*b->frame, col, R); });
}

py::Ref len(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "str_len", 1, 1, "col");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  return new_dframe_from([&] { return str_len(*b->frame, col); });
}

// Alias selects the name given to the argument spec; 0 is str_slice and 1 is substr, with the same
// behaviour.
template <int Alias>
py::Ref slice(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"str_slice", "substr"};
  KORV_PARAMS(spec, kNames[Alias], 2, 3, "col", "start", "end");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  const std::int64_t start = py::as_i64(a[1], "start");
  std::optional<std::int64_t> end;
  // Leaving end out and passing None both mean up to the end of each text. An end of 0 is a real
  // position and gives an empty text for any start.
  if (a[2] && !py::is_none(a[2])) end = py::as_i64(a[2], "end");
  return new_dframe_from([&] { return str_slice(*b->frame, col, start, end); });
}

// The name in use also goes to str_pad, so a refused width is reported under the name the user
// called, for example "pad_str: width ...".
template <int Alias>
py::Ref pad(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"str_pad", "pad_str"};
  KORV_PARAMS(spec, kNames[Alias], 2, 4, "col", "width", "side", "fillchar");
  auto a = py::parse<4>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col");
  const std::uint64_t width = py::as_u64(a[1], "width");
  // The defaults here repeat those in the signature strings of the method tables, and the two must
  // be kept equal. They apply only when the argument is left out.
  const std::string_view side = a[2] ? py::as_str(a[2], "side") : std::string_view("left");
  const std::string_view fill = a[3] ? py::as_str(a[3], "fillchar") : std::string_view(" ");
  return new_dframe_from([&] { return str_pad(*b->frame, col, width, side, fill, kNames[Alias]); });
}

// One body serves three names, chosen by Alias from 0 to 2.
template <int Alias>
py::Ref cat(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  static constexpr const char* kNames[] = {"str_cat", "concat_str", "str_join"};
  KORV_PARAMS(spec, kNames[Alias], 3, 3, "cols", "sep", "out");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::vector<std::string> cols = py::as_str_list(a[0], "cols");
  const std::string_view sep = py::as_str(a[1], "sep"), out = py::as_str(a[2], "out");
  return new_dframe_from([&] { return str_cat(*b->frame, cols, sep, out); });
}

py::Ref split_get(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "str_split_get", 3, 3, "col", "sep", "index");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col"), sep = py::as_str(a[1], "sep");
  // The index counts pieces from 0, so "a,b" cut at "," gives "b" for index 1. It is unsigned and
  // does not count from the end.
  const std::uint64_t index = py::as_u64(a[2], "index");
  return new_dframe_from([&] { return str_split_get(*b->frame, col, sep, index); });
}

// The pattern is plain text and never goes through compile_pattern, so "." replaces only dots.
py::Ref replace(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "str_replace", 3, 3, "col", "pattern", "replacement");
  auto a = py::parse<3>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col"), p = py::as_str(a[1], "pattern"),
                         r = py::as_str(a[2], "replacement");
  return new_dframe_from([&] { return str_replace(*b->frame, col, p, r); });
}

// This table and the next are both indexed by int(StrTest) and must keep its order, or a method
// would run under another's name.
constexpr const char* kTest[] = {"str_contains", "str_startswith", "str_endswith"};
constexpr const char* kTestArg[] = {"pattern", "prefix", "suffix"};

// The argument's keyword depends on the test: pattern, prefix or suffix. The same table entry
// feeds the spec and the conversion, so both use one name.
template <StrTest T>
py::Ref test(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kTest[int(T)], 2, 2, "col", kTestArg[int(T)]);
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col"), arg = py::as_str(a[1], kTestArg[int(T)]);
  return bool_list(str_test(*b->frame, col, T, arg));
}

// The values index kRe, so the two are kept in the same order.
enum class Re { match, extract, count };
constexpr const char* kRe[] = {"str_match", "str_extract", "str_count"};

template <Re R>
py::Ref regex(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kRe[int(R)], 2, 2, "col", "pattern");
  auto a = py::parse<2>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  const std::string_view col = py::as_str(a[0], "col"), p = py::as_str(a[1], "pattern");
  // Compiled once per call and before any row is read, so a bad pattern raises ValueError even for
  // an empty frame. The pointer stays alive here while the workers use the object.
  const auto re = compile_pattern(p);
  // Only the branch for R is instantiated: match returns a list of booleans, the other two a new
  // frame.
  if constexpr (R == Re::match) return bool_list(str_match(*b->frame, col, *re));
  else if constexpr (R == Re::extract) return new_dframe_from([&] { return str_extract(*b->frame, col, *re); });
  else return new_dframe_from([&] { return str_count(*b->frame, col, *re); });
}

// Each entry ties a name to its function. The signature text ending in "--" and a blank line
// follows the CPython convention from which inspect reads the parameters, so it has to agree with
// the names and defaults the function parses.
constexpr py::Item kItems[] = {
    py::method("str_upper", "str_upper($self, col)\n--\n\n",
               py::entry_as<"KorvDFrame.str_upper()", rewrite<StrRule::upper>>),
    py::method("str_lower", "str_lower($self, col)\n--\n\n",
               py::entry_as<"KorvDFrame.str_lower()", rewrite<StrRule::lower>>),
    py::method("str_strip", "str_strip($self, col)\n--\n\n",
               py::entry_as<"KorvDFrame.str_strip()", rewrite<StrRule::strip>>),
    py::method("str_replace", "str_replace($self, col, pattern, replacement)\n--\n\n",
               py::entry_as<"KorvDFrame.str_replace()", replace>),
    py::method("str_len", "str_len($self, col)\n--\n\n", py::entry_as<"KorvDFrame.str_len()", len>),
    py::method("str_split_get", "str_split_get($self, col, sep, index)\n--\n\n",
               py::entry_as<"KorvDFrame.str_split_get()", split_get>),
    py::method("str_contains", "str_contains($self, col, pattern)\n--\n\n",
               py::entry_as<"KorvDFrame.str_contains()", test<StrTest::contains>>),
    py::method("str_startswith", "str_startswith($self, col, prefix)\n--\n\n",
               py::entry_as<"KorvDFrame.str_startswith()", test<StrTest::startswith>>),
    py::method("str_endswith", "str_endswith($self, col, suffix)\n--\n\n",
               py::entry_as<"KorvDFrame.str_endswith()", test<StrTest::endswith>>),
    py::method("str_extract", "str_extract($self, col, pattern)\n--\n\n",
               py::entry_as<"KorvDFrame.str_extract()", regex<Re::extract>>),
    py::method("str_count", "str_count($self, col, pattern)\n--\n\n",
               py::entry_as<"KorvDFrame.str_count()", regex<Re::count>>),
    py::method("str_match", "str_match($self, col, pattern)\n--\n\n",
               py::entry_as<"KorvDFrame.str_match()", regex<Re::match>>),
    py::method("str_cat", "str_cat($self, cols, sep, out)\n--\n\n", py::entry_as<"KorvDFrame.str_cat()", cat<0>>),
    py::method("str_pad", "str_pad($self, col, width, side=\"left\", fillchar=\" \")\n--\n\n",
               py::entry_as<"KorvDFrame.str_pad()", pad<0>>),
    py::method("str_slice", "str_slice($self, col, start, end=None)\n--\n\n",
               py::entry_as<"KorvDFrame.str_slice()", slice<0>>),
};
// The aliases use the same templates with index 1 or 2; each number must pick the matching name in
// the function's kNames.
constexpr py::Item kAliases[] = {
    py::method("concat_str", "concat_str($self, cols, sep, out)\n--\n\n",
               py::entry_as<"KorvDFrame.concat_str()", cat<1>>),
    py::method("str_join", "str_join($self, cols, sep, out)\n--\n\n", py::entry_as<"KorvDFrame.str_join()", cat<2>>),
    py::method("pad_str", "pad_str($self, col, width, side=\"left\", fillchar=\" \")\n--\n\n",
               py::entry_as<"KorvDFrame.pad_str()", pad<1>>),
    py::method("substr", "substr($self, col, start, end=None)\n--\n\n", py::entry_as<"KorvDFrame.substr()", slice<1>>),
};
// The block is built from a pointer and a count, so the table must outlive it; static storage
// ensures that.
const py::ClassMethodBlock kB1{kItems, std::size(kItems), nullptr, 0};
const py::ClassMethodBlock kB2{kAliases, std::size(kAliases), nullptr, 0};
// Both registrars run at load time, r1 before r2, and after the blocks declared above them in this
// file.
py::BlockRegistrar<DFrameRecord> r1(kB1), r2(kB2);

}  // namespace
}  // namespace korv::data
