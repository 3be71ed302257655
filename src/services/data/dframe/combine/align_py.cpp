// KorvDFrame align, update, combine_first and compare.
#include "platform/python/named_entry.hpp"
#include "services/data/dframe/combine/align.hpp"
#include "services/data/dframe/frame_py.hpp"

namespace korv::data {
namespace {

// The values index kNames, so both lists must keep the same order.
enum class Op { align, update, combine_first, compare };
constexpr const char* kNames[] = {"align", "update", "combine_first", "compare"};

// One body for the four methods; the branch is chosen at compile time, so each instance holds just
// its own call.
template <Op O>
py::Ref two_frames(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, kNames[int(O)], 1, 1, "other");
  auto a = py::parse<1>(spec, args, nargs, kw);
  auto b = borrow_dframe(self, "self");
  // Both borrows last until the function returns, so the frames can be read by reference
  // throughout.
  auto o = borrow_dframe(a[0], "other");
  if constexpr (O == Op::align) {
    auto [x, y] = frames_align(*b->frame, *o->frame);
    // The trailing underscore keeps the variable from hiding the namespace py, which the next
    // lines still use.
    py::Ref px = new_dframe_object(std::move(x)), py_ = new_dframe_object(std::move(y));
    // PyTuple_Pack takes its own references, so px and py_ can drop theirs on return, also when
    // the tuple could not be made.
    PyObject* t = PyTuple_Pack(2, px.get(), py_.get());
    if (!t) throw py::ErrorAlreadySet();
    return py::Ref::steal(t);
  } else if constexpr (O == Op::update) {
    return new_dframe_from([&] { return frame_update(*b->frame, *o->frame); });
  } else if constexpr (O == Op::combine_first) {
    return new_dframe_from([&] { return frame_combine_first(*b->frame, *o->frame); });
  } else {
    return new_dframe_from([&] { return frames_compare(*b->frame, *o->frame); });
  }
}

// Each entry must name the same operation in its method name, signature, entry label and template
// argument.
constexpr py::Item kItems[] = {
    py::method("align", "align($self, other)\n--\n\n", py::entry_as<"KorvDFrame.align()", two_frames<Op::align>>),
    py::method("update", "update($self, other)\n--\n\n", py::entry_as<"KorvDFrame.update()", two_frames<Op::update>>),
    py::method("combine_first", "combine_first($self, other)\n--\n\n",
               py::entry_as<"KorvDFrame.combine_first()", two_frames<Op::combine_first>>),
    py::method("compare", "compare($self, other)\n--\n\n",
               py::entry_as<"KorvDFrame.compare()", two_frames<Op::compare>>),
};
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), nullptr, 0};
// Runs during static initialization, after kBlock above it.
py::BlockRegistrar<DFrameRecord> reg(kBlock);

}  // namespace
}  // namespace korv::data
