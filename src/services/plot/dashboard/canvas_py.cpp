// The Python class Canvas and the five canvas module functions.
#include <cmath>
#include <cstring>

#include "lib/classes.hpp"
#include "platform/errors.hpp"
#include "platform/text/numtext.hpp"
#include "platform/python/module.hpp"
#include "platform/python/named_entry.hpp"
#include "services/plot/dashboard/canvas_named.hpp"
#include "services/plot/dashboard/canvas_py.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv::canvas {

namespace {

using CanvasClass = py::PyClass<CanvasRecord>;
using py::Ref;

// float(x) without str: numbers and objects with __float__ or __index__.
double num(PyObject* o, const char* arg, double def = 0) {
  // A null pointer means the caller left the argument out, and only then does the default apply.
  // An explicit Python None is a value and is refused below.
  if (!o) return def;
  // Exact floats are read directly, without running any Python code. Float subclasses and other
  // types take the slower path through PyFloat_AsDouble.
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  if (PyUnicode_Check(o) || o == Py_None || !(PyFloat_Check(o) || PyNumber_Check(o)))
    py::throw_arg_error(arg, "'" + py::type_name(o) + "' object cannot be converted to 'PyFloat'");
  // PyNumber_Check lets through some objects that still have no float value, such as a complex
  // number, so this call can fail even after the test above.
  const double v = PyFloat_AsDouble(o);
  // -1.0 is both the error signal and a legitimate value, so the pending Python error has to be
  // checked as well. num(-1) passes through here and returns -1.0.
  if (v == -1.0 && PyErr_Occurred()) {
    // Only a TypeError is rewritten to name the argument. Other errors keep their own type and
    // text, for instance the OverflowError for an int like 10**400 or an exception raised inside a
    // custom __float__.
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      py::throw_arg_error(arg, "'" + py::type_name(o) + "' object cannot be converted to 'PyFloat'");
    }
    throw py::ErrorAlreadySet();
  }
  return v;
}

// A number the call stores: NaN and the infinities are refused by name, as
// every later save of the canvas would fail on them.
double fin(const char* call, PyObject* o, const char* arg, double def = 0) {
  // The default goes through the same finite check as a given value, so whatever fin returns can
  // be stored without another test. Conversion errors from num come before the finite check.
  const double v = num(o, arg, def);
  need_finite(call, arg, v);
  return v;
}

// Returns an owned copy, so the text stays valid however long the Python string lives. An omitted
// argument gives def, while a passed empty string stays empty and does not bring the default back.
std::string txt(PyObject* o, const char* arg, const char* def = "") {
  if (!o) return def;
  return std::string(py::as_str(o, arg));
}

// An omitted flag is false, which matches the False defaults in the registered signatures.
bool flag(PyObject* o, const char* arg) { return o ? py::as_bool(o, arg) : false; }

// Turns a Python sequence into a vector of item references for nums, texts and point_pairs. Sets,
// dicts and generators are refused because they fail PySequence_Check, although Python could
// iterate over them.
std::vector<Ref> seq(PyObject* o, const char* arg) {
  std::string reason;
  // A str is itself a sequence and would otherwise be split into single characters, so "abc"
  // passed as a list of names is refused and does not become "a", "b", "c".
  if (PyUnicode_Check(o)) reason = "Can't extract `str` to `Vec`";
  else if (!PySequence_Check(o)) reason = "'" + py::type_name(o) + "' object cannot be converted to 'Sequence'";
  if (!reason.empty()) py::throw_arg_error(arg, reason);
  Ref fast = Ref::steal(PySequence_Fast(o, ""));
  if (!fast) throw py::ErrorAlreadySet();
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.get());
  std::vector<Ref> out;
  out.reserve(std::size_t(n));
  // All items are collected before the caller converts the first one. Converting can run a Python
  // __float__ that changes the original list, and the loops in the callers must not depend on that
  // list any more.
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(Ref::borrow(PySequence_Fast_GET_ITEM(fast.get(), i)));
  return out;
}

// Uses num and not fin, so NaN and the infinities pass through. Callers that store the numbers
// need their own check, as finite_points does for points.
std::vector<double> nums(PyObject* o, const char* arg) {
  std::vector<double> out;
  for (const Ref& r : seq(o, arg)) out.push_back(num(r.get(), arg));
  return out;
}

std::vector<std::string> texts(PyObject* o, const char* arg) {
  std::vector<std::string> out;
  for (const Ref& r : seq(o, arg)) out.emplace_back(py::as_str(r.get(), arg));
  return out;
}

// Items with fewer than two numbers are dropped; further numbers ignored.
Points point_pairs(PyObject* o, const char* arg) {
  Points out;
  for (const Ref& item : seq(o, arg)) {
    // The whole item is converted before its length is looked at. [1, 2, 9] gives the point (1, 2)
    // and [5] is dropped, but [1, 2, "a"] raises because of its third entry, and an item that is
    // not a sequence raises too.
    std::vector<double> v = nums(item.get(), arg);
    if (v.size() >= 2) out.push_back({v[0], v[1]});
  }
  return out;
}

// Points a call stores: each a finite point, else refused by its index.
Points finite_points(const char* call, PyObject* o, const char* arg) {
  // Conversion and the dropping of short items happen first, so an empty list, or one holding only
  // short items, yields an empty result and no error.
  Points out = point_pairs(o, arg);
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y))
      throw ValueError(std::string(call) + ": " + arg + "[" + std::to_string(i) + "] is (" + text::shortest(out[i].x) +
                       ", " + text::shortest(out[i].y) + "), not a finite point; give each point finite x and y");
  return out;
}

Ref index_result(std::uint64_t i) { return py::from_u64(i); }

// mut is for methods that change the canvas and shared for those that only read it. Most callers
// keep the result in a local b, so the borrow lasts until the method returns and covers argument
// conversion as well as the edit.
py::Borrow<CanvasRecord> mut(PyObject* self) { return borrow_canvas_mut(self, "self"); }
py::Borrow<CanvasRecord> shared(PyObject* self) { return borrow_canvas(self, "self"); }

// Declares call, spec and a in the enclosing scope and reads args, nargs and kw, so it fits once
// at the top of a METHOD body. N is the number of parameters and req how many of the leading ones
// must be given; an omitted optional one reads as null in a, which is what num, txt and flag test
// for.
#define ARGS(N, fname, req, ...)                   \
  [[maybe_unused]] const char* const call = fname; \
  KORV_PARAMS(spec, fname, req, N, __VA_ARGS__); \
  auto a = py::parse<N>(spec, args, nargs, kw)

// The parameter list follows CPython's fast call convention with keywords: an array of argument
// values, the count of positional ones, and the keyword names. The parameter names matter, because
// ARGS refers to them.
#define METHOD(fn) Ref fn(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw)

// ---------------------------------------------------------------- construction

Canvas make_canvas(PyObject* w, PyObject* h, PyObject* bg) {
  Canvas c;
  // An integer index conversion; its OverflowError passes unprefixed.
  auto size = [](PyObject* o, const char* arg) {
    // Takes ints and objects with __index__ but no floats, so a width of 800.0 is refused and not
    // silently truncated.
    Ref idx = Ref::steal(PyNumber_Index(o));
    if (!idx) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::ErrorAlreadySet();
      PyErr_Clear();
      py::throw_arg_error(arg, "'" + py::type_name(o) + "' object cannot be interpreted as an integer");
    }
    // Negative numbers and those of 2^64 or more already raise OverflowError here. The all-ones
    // result is also a possible real value, hence the extra PyErr_Occurred test on the next line.
    const unsigned long long v = PyLong_AsUnsignedLongLong(idx.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw py::ErrorAlreadySet();
    // Narrows the range to 32 bits before the cast, which would otherwise wrap: 4294967296 would
    // become 0. The largest size accepted is 4294967295, and 0 is accepted too.
    if (v > 0xFFFFFFFFull) throw py::overflow_error("out of range integral type conversion attempted");
    return std::uint32_t(v);
  };
  c.width = size(w, "width");
  c.height = size(h, "height");
  c.background = txt(bg, "bg", "#0a0a0f");
  return c;
}

// CPython calls this through the tp_new slot, and a C++ exception must not cross into it. So the
// function is noexcept and all the throwing work sits in the callable handed to named_door.
// Arguments arrive as a tuple and a dict here, which is why it uses parse_tuple and not ARGS.
PyObject* canvas_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::named_door("Canvas()", [&]() -> PyObject* {
    KORV_PARAMS(spec, "Canvas", 2, 3, "width", "height", "bg");
    auto a = py::parse_tuple<3>(spec, args, kwargs);
    // The requested type is passed on, because for a Python subclass tp_new receives the subclass
    // and the new object has to be of that type.
    return CanvasClass::alloc_into(type, CanvasRecord{make_canvas(a[0], a[1], a[2])});
  });
}

// Moves a finished Canvas into a new Python object. Every method or function that returns a new
// canvas ends here, apart from the constructor, which has to honour the requested type.
Ref wrap(Canvas&& c) { return CanvasClass::wrap(CanvasRecord{std::move(c)}); }

METHOD(canvas_fn) {
  (void)self;
  ARGS(3, "canvas", 2, "width", "height", "bg");
  return wrap(make_canvas(a[0], a[1], a[2]));
}

// ---------------------------------------------------------------- placement

METHOD(place) {
  ARGS(10, "place", 5, "chart", "x", "y", "w", "h", "rotation", "opacity", "clip", "group", "name");
  auto b = mut(self);
  auto ch = borrow_chart(a[0], "chart");
  // All arguments are converted before place_chart runs, so a bad one raises while the canvas is
  // still unchanged. Keep new conversions above the call that edits the canvas.
  const double x = fin(call, a[1], "x"), y = fin(call, a[2], "y"), w = fin(call, a[3], "w"), h = fin(call, a[4], "h");
  const double rot = fin(call, a[5], "rotation", 0), op = fin(call, a[6], "opacity", 1);
  const std::string clip = txt(a[7], "clip"), group = txt(a[8], "group"), name = txt(a[9], "name");
  return index_result(place_chart(b->c, ch->html, x, y, w, h, rot, op, clip, group, name));
}

METHOD(refill_m) {
  ARGS(2, "refill", 2, "name", "chart");
  auto b = mut(self);
  const std::string name = txt(a[0], "name");
  auto ch = borrow_chart(a[1], "chart");
  return py::from_bool(refill(b->c, name, ch->html));
}

METHOD(image) {
  ARGS(10, "image", 5, "src", "x", "y", "w", "h", "rotation", "opacity", "clip", "group", "name");
  auto b = mut(self);
  el::Image im;
  im.src = txt(a[0], "src");
  im.x = fin(call, a[1], "x"), im.y = fin(call, a[2], "y"), im.w = fin(call, a[3], "w"), im.h = fin(call, a[4], "h");
  im.rotation = fin(call, a[5], "rotation", 0), im.opacity = fin(call, a[6], "opacity", 1);
  im.clip = txt(a[7], "clip"), im.group = txt(a[8], "group"), im.name = txt(a[9], "name");
  // The source is replaced by the embedded form only after the other arguments have been
  // converted, so a bad number is reported before any work is done on the image.
  im.src = embed_image_source(im.src);
  // The name is copied first because im is moved in the same call. Passing im.name directly could
  // hand over a string whose contents have already been moved away.
  const std::string name = im.name;
  return index_result(add_element(b->c, std::move(im), name));
}

// ---------------------------------------------------------------- slots

METHOD(slot) {
  ARGS(5, "slot", 5, "name", "x", "y", "w", "h");
  auto b = mut(self);
  std::string name = txt(a[0], "name");
  Rect4 r{fin(call, a[1], "x"), fin(call, a[2], "y"), fin(call, a[3], "w"), fin(call, a[4], "h")};
  // A repeated name replaces the earlier rectangle. Only the slot table changes, so a chart that
  // fill has already placed stays where it is.
  b->c.slots.insert_or_assign(std::move(name), r);
  return py::none();
}

METHOD(slot_rect) {
  ARGS(1, "slot_rect", 1, "name");
  auto b = shared(self);
  auto it = b->c.slots.find(txt(a[0], "name"));
  // An unknown name gives None here, whereas fill raises KeyError for it. That lets a script test
  // for a slot without catching an exception.
  if (it == b->c.slots.end()) return py::none();
  const Rect4& r = it->second;
  return Ref::steal(Py_BuildValue("(dddd)", r.x, r.y, r.w, r.h));
}

METHOD(fill) {
  ARGS(7, "fill", 2, "slot_name", "chart", "rotation", "opacity", "clip", "group", "name");
  auto b = mut(self);
  const std::string slot_name = txt(a[0], "slot_name");
  auto ch = borrow_chart(a[1], "chart");
  const double rot = fin(call, a[2], "rotation", 0), op = fin(call, a[3], "opacity", 1);
  const std::string clip = txt(a[4], "clip"), group = txt(a[5], "group"), name = txt(a[6], "name");
  auto it = b->c.slots.find(slot_name);
  // The lookup comes after the argument conversions, so a wrong argument type is reported ahead of
  // a missing slot.
  if (it == b->c.slots.end()) throw py::key_error("no slot named '" + slot_name + "'");
  // The rectangle is copied out of the map, so the numbers passed on do not depend on the canvas
  // that place_chart is about to change.
  const Rect4 r = it->second;
  // A chart without a name of its own takes the slot's name: fill("main", chart) places it as
  // "main", while name="sales" places it as "sales". An explicitly empty name counts as none.
  return index_result(place_chart(b->c, ch->html, r.x, r.y, r.w, r.h, rot, op, clip, group, name.empty() ? slot_name : name));
}

METHOD(grid_m) {
  ARGS(8, "grid", 6, "x", "y", "w", "h", "rows", "cols", "gap_x", "gap_y");
  auto b = mut(self);
  // These go through num and not fin, so a NaN or an infinity is passed on to grid as it is.
  const double x = num(a[0], "x"), y = num(a[1], "y"), w = num(a[2], "w"), h = num(a[3], "h");
  const std::uint64_t rows = py::as_u64(a[4], "rows"), cols = py::as_u64(a[5], "cols");
  const double gx = num(a[6], "gap_x", 0), gy = num(a[7], "gap_y", 0);
  return py::list_of_str(grid(b->c, x, y, w, h, rows, cols, gx, gy));
}

// ---------------------------------------------------------------- derived

Ref derive(PyObject* self) {
  // The temporary borrow ends with this statement, once the copy is complete, so no borrow of self
  // is held while wrap creates the new Python object. The copy shares no later edits with the
  // original.
  Canvas copy = shared(self)->c;
  return wrap(std::move(copy));
}

Ref template_m(PyObject* self) {
  Canvas t = template_of(shared(self)->c);
  return wrap(std::move(t));
}

// ---------------------------------------------------------------- groups and edits

METHOD(link_m) {
  ARGS(2, "link", 2, "group_name", "member_names");
  auto b = mut(self);
  const std::string g = txt(a[0], "group_name");
  return py::from_u64(link(b->c, g, texts(a[1], "member_names")));
}

METHOD(group) {
  ARGS(2, "group", 2, "group_name", "members");
  auto b = mut(self);
  std::string g = txt(a[0], "group_name");
  // Replaces the whole member list of an existing group and does not merge into it. The names are
  // stored without checking that such elements exist. If texts raises, the group keeps its old
  // members, since the list is built before the map is touched.
  b->c.groups.insert_or_assign(std::move(g), texts(a[1], "members"));
  return py::none();
}

METHOD(move_group_m) {
  ARGS(3, "move_group", 3, "group_name", "dx", "dy");
  auto b = mut(self);
  const std::string g = txt(a[0], "group_name");
  const double dx = fin(call, a[1], "dx"), dy = fin(call, a[2], "dy");
  return py::from_u64(move_group(b->c, g, dx, dy));
}

METHOD(group_members) {
  ARGS(1, "group_members", 1, "group_name");
  auto b = shared(self);
  auto it = b->c.groups.find(txt(a[0], "group_name"));
  // An unknown group gives an empty list, so the result looks the same as for a group stored
  // without members.
  return py::list_of_str(it == b->c.groups.end() ? std::vector<std::string>{} : it->second);
}

METHOD(nudge) {
  ARGS(3, "nudge", 3, "name", "dx", "dy");
  auto b = mut(self);
  const std::string n = txt(a[0], "name");
  const double dx = fin(call, a[1], "dx"), dy = fin(call, a[2], "dy");
  // nudge and resize share apply_delta, whose last four arguments are the changes in x, y, width
  // and height. nudge("a", 5, -2) passes 5, -2, 0, 0, and resize("a", 5, -2) passes 0, 0, 5, -2.
  return py::from_bool(apply_delta(b->c, n, dx, dy, 0, 0));
}

METHOD(resize) {
  ARGS(3, "resize", 3, "name", "dw", "dh");
  auto b = mut(self);
  const std::string n = txt(a[0], "name");
  const double dw = fin(call, a[1], "dw"), dh = fin(call, a[2], "dh");
  return py::from_bool(apply_delta(b->c, n, 0, 0, dw, dh));
}

METHOD(apply_deltas) {
  ARGS(1, "apply_deltas_json", 1, "json_str");
  auto b = mut(self);
  const std::string text = txt(a[0], "json_str");
  // Only a JSON error is turned into a Python ValueError with the parser's text. Any other
  // exception leaves the method unchanged.
  try {
    return py::from_u64(apply_deltas_json(b->c, text));
  } catch (const json::Error& e) {
    throw py::value_error(e.text());
  }
}

METHOD(style) {
  ARGS(2, "style", 2, "name", "css");
  auto b = mut(self);
  std::string n = txt(a[0], "name"), css = txt(a[1], "css");
  // Appended, not keyed by name: two calls with the same name keep both rules in call order,
  // unlike slot and group, where the later call replaces the earlier one.
  b->c.custom_css.emplace_back(std::move(n), std::move(css));
  return py::none();
}

METHOD(script) {
  ARGS(1, "script", 1, "js");
  auto b = mut(self);
  b->c.custom_js.push_back(txt(a[0], "js"));
  return py::none();
}

METHOD(element_ref) {
  ARGS(1, "element_ref", 1, "name");
  auto b = shared(self);
  // named_element fills this in through the pointer, and it is read only when the lookup
  // succeeded. Returning None for a missing name keeps that case distinct from index 0.
  std::uint64_t index = 0;
  return named_element(b->c, txt(a[0], "name"), &index) ? py::from_u64(index) : py::none();
}

Ref to_json(PyObject* self) { return py::str(write_canvas_state(shared(self)->c)); }

METHOD(save) {
  ARGS(1, "save", 1, "path");
  auto b = shared(self);
  // Only a real str is accepted, so a pathlib.Path has to be converted by the caller. path_arg
  // applies the same rule to canvas_load.
  if (!PyUnicode_Check(a[0])) py::throw_arg_error("path", "'" + py::type_name(a[0]) + "' object cannot be converted to 'PyString'");
  // The path is copied into a C++ string so that the work given to unlocked_waiting touches no
  // Python object, only this copy and the borrowed canvas. The borrow b stays held until the write
  // is done.
  const std::string path(py::as_path(a[0], "path"));
  // A FIFO's reader may be a thread of this process.
  py::unlocked_waiting([&] { save_canvas_state(b->c, path); });
  return py::none();
}

METHOD(set_group) {
  ARGS(2, "set_group", 2, "chart_ref", "group");
  auto b = mut(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  std::string g = txt(a[1], "group");
  // chart_ref is resolved through chart_entry to a record whose element field is a position in
  // elements. The bounds test and the variant test guard that second step. If any of them fails,
  // nothing changes and the method still returns None. Only the chart's own group text is set; the
  // groups table that group and group_members use is not touched.
  if (PlacedChart* pc = chart_entry(b->c, r); pc && pc->element < b->c.elements.size())
    if (auto* ch = std::get_if<el::Chart>(&b->c.elements[std::size_t(pc->element)])) ch->group = std::move(g);
  return py::none();
}

// ---------------------------------------------------------------- pins

METHOD(pin) {
  ARGS(4, "pin", 4, "chart_ref", "name", "local_x", "local_y");
  auto b = mut(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  const std::string n = txt(a[1], "name");
  const double lx = fin(call, a[2], "local_x"), ly = fin(call, a[3], "local_y");
  set_pin(b->c, r, n, lx, ly);
  return py::none();
}

METHOD(pin_frac) {
  ARGS(4, "pin_frac", 4, "chart_ref", "name", "fx", "fy");
  auto b = mut(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  const std::string n = txt(a[1], "name");
  const double fx = fin(call, a[2], "fx"), fy = fin(call, a[3], "fy");
  // Scales fractions by the chart's native size: with a native width of 800, fx 0.25 becomes a
  // local x of 200. Nothing is clamped, so fx 1.5 gives 1200, beyond the chart's edge. An unknown
  // chart_ref sets no pin and raises no error.
  if (const PlacedChart* pc = chart_entry(b->c, r)) set_pin(b->c, r, n, fx * pc->native_w, fy * pc->native_h);
  return py::none();
}

METHOD(pin_xy) {
  ARGS(2, "pin_xy", 2, "chart_ref", "name");
  auto b = shared(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  // Pins are keyed by chart reference and name together, so two charts can each have a pin called
  // "peak". The stored pair is returned unaltered and is the same one annotate_at uses as its
  // anchor.
  auto it = b->c.pins.find(pin_key(r, txt(a[1], "name")));
  if (it == b->c.pins.end()) return py::none();
  return Ref::steal(Py_BuildValue("(dd)", it->second.x, it->second.y));
}

METHOD(attach_bar_m) {
  ARGS(7, "attach_bar", 4, "chart_ref", "values", "chart_w", "chart_h", "has_groups", "has_ylabel", "has_xlabel");
  auto b = mut(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  // The values may contain NaN or infinities, as nums does not refuse them, while chart_w and
  // chart_h must be finite.
  const std::vector<double> v = nums(a[1], "values");
  const double cw = fin(call, a[2], "chart_w"), ch = fin(call, a[3], "chart_h");
  const bool g = flag(a[4], "has_groups"), yl = flag(a[5], "has_ylabel"), xl = flag(a[6], "has_xlabel");
  attach_bar(b->c, r, v, cw, ch, g, yl, xl);
  return py::none();
}

METHOD(attach_scatter_m) {
  ARGS(7, "attach_scatter", 6, "chart_ref", "x_vals", "y_vals", "labels", "chart_w", "chart_h", "has_groups");
  auto b = mut(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  // The lengths of x_vals, y_vals and labels are not compared here; attach_scatter receives the
  // three lists as given.
  const std::vector<double> xs = nums(a[1], "x_vals"), ys = nums(a[2], "y_vals");
  const std::vector<std::string> labels = texts(a[3], "labels");
  const double cw = fin(call, a[4], "chart_w"), ch = fin(call, a[5], "chart_h");
  const bool g = flag(a[6], "has_groups");
  attach_scatter(b->c, r, xs, ys, labels, cw, ch, g);
  return py::none();
}

METHOD(connect) {
  ARGS(10, "connect", 4, "from_ref", "from_name", "to_ref", "to_name", "color", "width", "opacity", "bend", "layer",
       "name");
  auto b = mut(self);
  const std::uint64_t fr = py::as_u64(a[0], "from_ref");
  const std::string fn = txt(a[1], "from_name");
  const std::uint64_t tr = py::as_u64(a[2], "to_ref");
  const std::string tn = txt(a[3], "to_name"), color = txt(a[4], "color", "#ffffff");
  // The defaults differ from those of connector, which works on plain coordinates: opacity is 0.8
  // here against 1 there, and bend is 0 against 0.5. Changing one does not change the other.
  const double w = fin(call, a[5], "width", 1.5), op = fin(call, a[6], "opacity", 0.8), bend = fin(call, a[7], "bend", 0);
  const Layer l = layer_from_word(txt(a[8], "layer", "fg"));
  const std::string name = txt(a[9], "name");
  connect_pins(b->c, fr, fn, tr, tn, color, w, op, bend, l, name);
  return py::none();
}

METHOD(annotate_at) {
  ARGS(12, "annotate_at", 3, "chart_ref", "pin_name", "text", "offset_x", "offset_y", "color", "size", "line_dash",
       "line_width", "bg", "layer", "name");
  auto b = mut(self);
  const std::uint64_t r = py::as_u64(a[0], "chart_ref");
  const std::string pn = txt(a[1], "pin_name");
  el::Annotate e;
  e.text = txt(a[2], "text");
  const double ox = fin(call, a[3], "offset_x", 60), oy = fin(call, a[4], "offset_y", -30);
  e.color = txt(a[5], "color", "#ffffff");
  e.size = fin(call, a[6], "size", 12);
  e.line_dash = txt(a[7], "line_dash", "3,4");
  e.lw = fin(call, a[8], "line_width", 1);
  e.bg = txt(a[9], "bg");
  e.layer = layer_from_word(txt(a[10], "layer", "fg"));
  e.name = txt(a[11], "name");
  // The pin is looked up after every argument has been converted, so a bad argument raises even
  // when the pin does not exist. A missing pin adds no element, and None is returned in both
  // cases; a caller who needs to know can ask pin_xy first.
  auto it = b->c.pins.find(pin_key(r, pn));
  if (it == b->c.pins.end()) return py::none();
  // The anchor is the pin and the text sits at an offset from it. With the defaults of 60 and -30,
  // a pin at (100, 200) puts the text at (160, 170). The sum is fixed now, so setting the pin
  // again later does not alter this element's stored coordinates.
  e.ax = it->second.x, e.ay = it->second.y, e.tx = e.ax + ox, e.ty = e.ay + oy;
  const std::string name = e.name;
  add_element(b->c, std::move(e), name);
  return py::none();
}

// ---------------------------------------------------------------- drawing

METHOD(text) {
  ARGS(13, "text", 3, "content", "x", "y", "size", "color", "weight", "anchor", "rotation", "letter_spacing", "font",
       "opacity", "layer", "name");
  auto b = mut(self);
  el::Text e;
  e.content = txt(a[0], "content");
  // The comma operator evaluates from left to right, so of several bad arguments the first one in
  // written order is reported. The other drawing methods rely on the same order.
  e.x = fin(call, a[1], "x"), e.y = fin(call, a[2], "y"), e.size = fin(call, a[3], "size", 24);
  e.color = txt(a[4], "color", "#ffffff"), e.weight = txt(a[5], "weight", "normal");
  e.anchor = txt(a[6], "anchor", "start");
  e.rotation = fin(call, a[7], "rotation", 0), e.ls = fin(call, a[8], "letter_spacing", 0);
  e.font = txt(a[9], "font", "sans-serif"), e.opacity = fin(call, a[10], "opacity", 1);
  e.layer = layer_from_word(txt(a[11], "layer", "fg")), e.name = txt(a[12], "name");
  const std::string name = e.name;
  return index_result(add_element(b->c, std::move(e), name));
}


// Ends a drawing method: it needs an element called e and a borrow called b, and it returns from
// the method. The name is copied before e is moved, for the reason given in image. Since it
// declares name itself, a method that uses it cannot have a local of that name.
#define FINISH_ADD()                 \
  const std::string name = e.name; \
  return index_result(add_element(b->c, std::move(e), name))

METHOD(line) {
  ARGS(12, "line", 4, "x1", "y1", "x2", "y2", "color", "width", "dash", "opacity", "cap", "layer", "hover_group",
       "name");
  auto b = mut(self);
  el::Line e;
  e.x1 = fin(call, a[0], "x1"), e.y1 = fin(call, a[1], "y1"), e.x2 = fin(call, a[2], "x2"), e.y2 = fin(call, a[3], "y2");
  e.color = txt(a[4], "color", "#ffffff"), e.width = fin(call, a[5], "width", 1.5), e.dash = txt(a[6], "dash");
  e.opacity = fin(call, a[7], "opacity", 1), e.cap = txt(a[8], "cap", "round");
  // The Python argument is called hover_group but is stored in the element's group field, as in
  // circle.
  e.layer = layer_from_word(txt(a[9], "layer", "fg")), e.group = txt(a[10], "hover_group"), e.name = txt(a[11], "name");
  FINISH_ADD();
}

METHOD(curve) {
  ARGS(8, "curve", 1, "points", "color", "width", "opacity", "tension", "fill", "layer", "name");
  auto b = mut(self);
  el::Curve e;
  // Every stored point must be finite, but there is no minimum count here, so an empty list of
  // points still adds an element.
  e.pts = finite_points(call, a[0], "points");
  e.color = txt(a[1], "color", "#ffffff"), e.width = fin(call, a[2], "width", 1.5), e.opacity = fin(call, a[3], "opacity", 1);
  e.tension = fin(call, a[4], "tension", 1), e.fill = txt(a[5], "fill", "none");
  e.layer = layer_from_word(txt(a[6], "layer", "fg")), e.name = txt(a[7], "name");
  FINISH_ADD();
}

METHOD(connector) {
  ARGS(10, "connector", 4, "x1", "y1", "x2", "y2", "color", "width", "opacity", "bend", "layer", "name");
  auto b = mut(self);
  el::Connector e;
  e.x1 = fin(call, a[0], "x1"), e.y1 = fin(call, a[1], "y1"), e.x2 = fin(call, a[2], "x2"), e.y2 = fin(call, a[3], "y2");
  e.color = txt(a[4], "color", "#ffffff"), e.width = fin(call, a[5], "width", 1.5), e.opacity = fin(call, a[6], "opacity", 1);
  e.bend = fin(call, a[7], "bend", 0.5), e.layer = layer_from_word(txt(a[8], "layer", "fg")), e.name = txt(a[9], "name");
  FINISH_ADD();
}

METHOD(circle) {
  ARGS(10, "circle", 3, "cx", "cy", "r", "fill", "stroke", "stroke_width", "opacity", "layer", "hover_group", "name");
  auto b = mut(self);
  el::Circle e;
  e.cx = fin(call, a[0], "cx"), e.cy = fin(call, a[1], "cy"), e.r = fin(call, a[2], "r");
  e.fill = txt(a[3], "fill", "none"), e.stroke = txt(a[4], "stroke", "#ffffff"), e.sw = fin(call, a[5], "stroke_width", 1.5);
  e.opacity = fin(call, a[6], "opacity", 1), e.layer = layer_from_word(txt(a[7], "layer", "fg"));
  e.group = txt(a[8], "hover_group"), e.name = txt(a[9], "name");
  FINISH_ADD();
}

METHOD(ring) {
  ARGS(10, "ring", 4, "cx", "cy", "inner_r", "outer_r", "fill", "stroke", "stroke_width", "opacity", "layer", "name");
  auto b = mut(self);
  el::Ring e;
  e.cx = fin(call, a[0], "cx"), e.cy = fin(call, a[1], "cy"), e.r_inner = fin(call, a[2], "inner_r"), e.r_outer = fin(call, a[3], "outer_r");
  // ring and wedge default to a white fill with no stroke, whereas circle, rect, polygon and path
  // default to a white outline with no fill. The stroke width of 0 goes with the "none" stroke, so
  // a caller who sets a stroke colour must also give a width.
  e.fill = txt(a[4], "fill", "#ffffff"), e.stroke = txt(a[5], "stroke", "none"), e.sw = fin(call, a[6], "stroke_width", 0);
  e.opacity = fin(call, a[7], "opacity", 1), e.layer = layer_from_word(txt(a[8], "layer", "fg")), e.name = txt(a[9], "name");
  FINISH_ADD();
}

METHOD(arc) {
  ARGS(11, "arc", 5, "cx", "cy", "r", "start_deg", "end_deg", "color", "width", "opacity", "cap", "layer", "name");
  auto b = mut(self);
  el::Arc e;
  e.cx = fin(call, a[0], "cx"), e.cy = fin(call, a[1], "cy"), e.r = fin(call, a[2], "r");
  // Angles are stored as given, neither wrapped nor put in order here, so an arc from 350 to 370
  // keeps those two numbers.
  e.start_deg = fin(call, a[3], "start_deg"), e.end_deg = fin(call, a[4], "end_deg");
  e.color = txt(a[5], "color", "#ffffff"), e.width = fin(call, a[6], "width", 1.5), e.opacity = fin(call, a[7], "opacity", 1);
  e.cap = txt(a[8], "cap", "round"), e.layer = layer_from_word(txt(a[9], "layer", "fg")), e.name = txt(a[10], "name");
  FINISH_ADD();
}

METHOD(wedge) {
  ARGS(12, "wedge", 6, "cx", "cy", "r_inner", "r_outer", "start_deg", "end_deg", "fill", "stroke", "stroke_width",
       "opacity", "layer", "name");
  auto b = mut(self);
  el::Wedge e;
  e.cx = fin(call, a[0], "cx"), e.cy = fin(call, a[1], "cy"), e.r_inner = fin(call, a[2], "r_inner"), e.r_outer = fin(call, a[3], "r_outer");
  e.start_deg = fin(call, a[4], "start_deg"), e.end_deg = fin(call, a[5], "end_deg");
  e.fill = txt(a[6], "fill", "#ffffff"), e.stroke = txt(a[7], "stroke", "none"), e.sw = fin(call, a[8], "stroke_width", 0);
  e.opacity = fin(call, a[9], "opacity", 1), e.layer = layer_from_word(txt(a[10], "layer", "fg")), e.name = txt(a[11], "name");
  FINISH_ADD();
}

METHOD(ribbon) {
  ARGS(11, "ribbon", 7, "cx", "cy", "r", "a_start", "a_end", "b_start", "b_end", "fill", "opacity", "layer", "name");
  auto b = mut(self);
  el::Ribbon e;
  e.cx = fin(call, a[0], "cx"), e.cy = fin(call, a[1], "cy"), e.r = fin(call, a[2], "r");
  e.a_start = fin(call, a[3], "a_start"), e.a_end = fin(call, a[4], "a_end"), e.b_start = fin(call, a[5], "b_start");
  // An omitted opacity is 0.7 for a ribbon, not the 1 used by the other shapes.
  e.b_end = fin(call, a[6], "b_end"), e.fill = txt(a[7], "fill", "#ffffff"), e.opacity = fin(call, a[8], "opacity", 0.7);
  e.layer = layer_from_word(txt(a[9], "layer", "fg")), e.name = txt(a[10], "name");
  FINISH_ADD();
}

METHOD(polar) {
  ARGS(4, "polar", 4, "cx", "cy", "r", "deg");
  auto b = shared(self);
  // A pure calculation from the four numbers: the canvas is borrowed but its contents are not
  // read. Nothing is stored, so num is enough and a NaN comes back in the result instead of
  // raising.
  const double cx = num(a[0], "cx"), cy = num(a[1], "cy"), r = num(a[2], "r"), deg = num(a[3], "deg");
  const auto [x, y] = polar_point(cx, cy, r, deg);
  return Ref::steal(Py_BuildValue("(dd)", x, y));
}

METHOD(radial_gradient) {
  ARGS(6, "radial_gradient", 3, "id", "from_color", "to_color", "cx", "cy", "r");
  auto b = mut(self);
  el::RadialGradDef e;
  e.id = txt(a[0], "id"), e.from_color = txt(a[1], "from_color"), e.to_color = txt(a[2], "to_color");
  e.cx = fin(call, a[3], "cx", 0.5), e.cy = fin(call, a[4], "cy", 0.5), e.r = fin(call, a[5], "r", 0.5);
  // Gradient definitions have no name field set and are pushed directly, bypassing add_element,
  // and no index is returned. They still take a position in elements, so the positions of elements
  // added later count them.
  b->c.elements.push_back(std::move(e));
  return py::none();
}

METHOD(rect) {
  ARGS(12, "rect", 4, "x", "y", "w", "h", "fill", "stroke", "stroke_width", "rx", "opacity", "rotation", "layer",
       "name");
  auto b = mut(self);
  el::Rect e;
  e.x = fin(call, a[0], "x"), e.y = fin(call, a[1], "y"), e.w = fin(call, a[2], "w"), e.h = fin(call, a[3], "h");
  e.fill = txt(a[4], "fill", "none"), e.stroke = txt(a[5], "stroke", "#ffffff"), e.sw = fin(call, a[6], "stroke_width", 1.5);
  e.rx = fin(call, a[7], "rx", 0), e.opacity = fin(call, a[8], "opacity", 1), e.rotation = fin(call, a[9], "rotation", 0);
  e.layer = layer_from_word(txt(a[10], "layer", "fg")), e.name = txt(a[11], "name");
  FINISH_ADD();
}

METHOD(polygon) {
  ARGS(7, "polygon", 1, "points", "fill", "stroke", "stroke_width", "opacity", "layer", "name");
  auto b = mut(self);
  el::Polygon e;
  e.pts = finite_points(call, a[0], "points");
  e.fill = txt(a[1], "fill", "none"), e.stroke = txt(a[2], "stroke", "#ffffff"), e.sw = fin(call, a[3], "stroke_width", 1.5);
  e.opacity = fin(call, a[4], "opacity", 1), e.layer = layer_from_word(txt(a[5], "layer", "fg")), e.name = txt(a[6], "name");
  FINISH_ADD();
}

METHOD(voronoi_m) {
  ARGS(11, "voronoi", 5, "sites", "x", "y", "w", "h", "fills", "stroke", "stroke_width", "opacity", "layer",
       "name_prefix");
  auto b = mut(self);
  // Sites and box are passed on without a finite check; of the numbers, only the stroke width and
  // the opacity are checked in this method. Sites with fewer than two numbers are dropped, so
  // positions among the remaining sites can differ from those in the Python list.
  const Points sites = point_pairs(a[0], "sites");
  const double x = num(a[1], "x"), y = num(a[2], "y"), w = num(a[3], "w"), h = num(a[4], "h");
  // fills needs the has test because texts has no default: an omitted argument would reach seq as
  // a null pointer and be handed to PyUnicode_Check.
  const std::vector<std::string> fills = a.has(5) ? texts(a[5], "fills") : std::vector<std::string>{};
  const std::string stroke = txt(a[6], "stroke", "#0d1117");
  const double sw = fin(call, a[7], "stroke_width", 1), op = fin(call, a[8], "opacity", 1);
  const Layer l = layer_from_word(txt(a[9], "layer", "fg"));
  const std::string prefix = txt(a[10], "name_prefix", "cell");
  const std::vector<std::uint64_t> idx = voronoi(b->c, sites, x, y, w, h, fills, stroke, sw, op, l, prefix);
  Ref list = Ref::steal(PyList_New(Py_ssize_t(idx.size())));
  if (!list) throw py::ErrorAlreadySet();
  // PyList_SET_ITEM takes over the reference, hence release(); keeping ownership in the Ref as
  // well would drop it twice. If from_u64 throws midway, list frees the partly filled list, which
  // CPython allows to have empty places.
  for (std::size_t i = 0; i < idx.size(); ++i) PyList_SET_ITEM(list.get(), Py_ssize_t(i), py::from_u64(idx[i]).release());
  return list;
}

METHOD(path) {
  ARGS(7, "path", 1, "d", "fill", "stroke", "stroke_width", "opacity", "layer", "name");
  auto b = mut(self);
  el::RawPath e;
  // The path data is stored as text, so the finite check does not reach numbers written inside it.
  e.d = txt(a[0], "d");
  e.fill = txt(a[1], "fill", "none"), e.stroke = txt(a[2], "stroke", "#ffffff"), e.sw = fin(call, a[3], "stroke_width", 1.5);
  e.opacity = fin(call, a[4], "opacity", 1), e.layer = layer_from_word(txt(a[5], "layer", "fg")), e.name = txt(a[6], "name");
  FINISH_ADD();
}

METHOD(arrow) {
  ARGS(10, "arrow", 4, "x1", "y1", "x2", "y2", "color", "width", "head_size", "opacity", "layer", "name");
  auto b = mut(self);
  el::Arrow e;
  e.x1 = fin(call, a[0], "x1"), e.y1 = fin(call, a[1], "y1"), e.x2 = fin(call, a[2], "x2"), e.y2 = fin(call, a[3], "y2");
  e.color = txt(a[4], "color", "#ffffff"), e.width = fin(call, a[5], "width", 1.5), e.head_size = fin(call, a[6], "head_size", 4);
  e.opacity = fin(call, a[7], "opacity", 1), e.layer = layer_from_word(txt(a[8], "layer", "fg")), e.name = txt(a[9], "name");
  FINISH_ADD();
}

METHOD(annotate) {
  ARGS(12, "annotate", 5, "text", "ax", "ay", "tx", "ty", "color", "size", "line_dash", "line_width", "bg", "layer",
       "name");
  auto b = mut(self);
  el::Annotate e;
  e.text = txt(a[0], "text");
  e.ax = fin(call, a[1], "ax"), e.ay = fin(call, a[2], "ay"), e.tx = fin(call, a[3], "tx"), e.ty = fin(call, a[4], "ty");
  // The defaults are not those of annotate_at: text size 13 against 12, and no dash pattern
  // against "3,4".
  e.color = txt(a[5], "color", "#ffffff"), e.size = fin(call, a[6], "size", 13), e.line_dash = txt(a[7], "line_dash");
  e.lw = fin(call, a[8], "line_width", 1), e.bg = txt(a[9], "bg"), e.layer = layer_from_word(txt(a[10], "layer", "fg"));
  e.name = txt(a[11], "name");
  FINISH_ADD();
}

METHOD(gradient) {
  ARGS(7, "gradient", 3, "id", "from_color", "to_color", "x1", "y1", "x2", "y2");
  auto b = mut(self);
  el::GradDef e;
  e.id = txt(a[0], "id"), e.from_color = txt(a[1], "from_color"), e.to_color = txt(a[2], "to_color");
  // By default the gradient runs from (0, 0) to (1, 0), so it changes along x only.
  e.x1 = fin(call, a[3], "x1", 0), e.y1 = fin(call, a[4], "y1", 0), e.x2 = fin(call, a[5], "x2", 1), e.y2 = fin(call, a[6], "y2", 0);
  b->c.elements.push_back(std::move(e));
  return py::none();
}

Ref build(PyObject* self) {
  // The borrow lasts only while the page is generated and is gone before the chart object is
  // created.
  std::string page = build_canvas_page(shared(self)->c);
  // Has to come before the next line, which moves the text out of page and leaves nothing
  // meaningful to report on.
  plot::report_whole_page("Canvas.build", page);
  return new_chart_object(ChartRecord{std::move(page), {}});
}

Ref dev(PyObject* self) {
  // Follows the same steps as build with a different page generator, so a change to the reporting
  // or to the chart object belongs in both.
  std::string page = build_dev_page(shared(self)->c);
  plot::report_whole_page("Canvas.dev", page);
  return new_chart_object(ChartRecord{std::move(page), {}});
}

// ---------------------------------------------------------------- module functions

std::string path_arg(PyObject* o, const char* arg) {
  if (!PyUnicode_Check(o)) py::throw_arg_error(arg, "'" + py::type_name(o) + "' object cannot be converted to 'PyString'");
  return std::string(py::as_path(o, arg));
}

METHOD(canvas_load_fn) {
  (void)self;
  ARGS(1, "canvas_load", 1, "path");
  return wrap(canvas_load_path(path_arg(a[0], "path")));
}

METHOD(canvas_load_named_fn) {
  (void)self;
  ARGS(1, "canvas_load_named", 1, "name");
  if (!PyUnicode_Check(a[0])) py::throw_arg_error("name", "'" + py::type_name(a[0]) + "' object cannot be converted to 'PyString'");
  return wrap(canvas_load_named(py::as_str(a[0], "name")));
}

METHOD(canvas_save_named_fn) {
  (void)self;
  ARGS(2, "canvas_save_named", 2, "canvas", "name");
  // The canvas is an ordinary argument here and not self, so the borrow is made under the name
  // "canvas". It is a shared borrow, as saving only reads.
  auto b = borrow_canvas(a[0], "canvas");
  if (!PyUnicode_Check(a[1])) py::throw_arg_error("name", "'" + py::type_name(a[1]) + "' object cannot be converted to 'PyString'");
  return py::str(canvas_save_named(b->c, py::as_str(a[1], "name")));
}

Ref canvas_default_dir_fn(PyObject*) { return py::str(canvas_dir()); }

// Builds the signature text in the form CPython parses for __text_signature__: the name, the
// parameters, then a line with two dashes. The defaults in it are only shown to users. The ones
// that take effect are in the method bodies, so both must be edited together; annotate_at shows
// offset_y=... where the code uses -30.
#define SIG(name, params) name "($self" params ")\n--\n\n"
// Adjacent literals are joined, so the entry for place carries the name "Canvas.place()". The name
// and the function are template arguments, which gives each method its own C entry point.
#define M(name, params, fn) py::method(name, SIG(name, params), py::entry_as<"Canvas." name "()", fn>)
// For functions that take nothing but self, which is why derive, template_m, to_json, build and
// dev have a single parameter and do not use METHOD.
#define M0(name, fn) py::method_noargs(name, name "($self)\n--\n\n", py::entry_noargs_as<"Canvas." name "()", fn>)

// The table links Python names to C++ functions. The _m suffix mostly marks a wrapper that calls a
// free function of the plain name, such as grid_m calling grid; without it the wrapper would hide
// that function. template_m has it because template is a C++ keyword, and apply_deltas is
// published as apply_deltas_json.
constexpr py::Item kItems[] = {
    M("place", ", chart, x, y, w, h, rotation=0.0, opacity=1.0, clip=\"\", group=\"\", name=\"\"", place),
    M("slot", ", name, x, y, w, h", slot),
    M("slot_rect", ", name", slot_rect),
    M("fill", ", slot_name, chart, rotation=0.0, opacity=1.0, clip=\"\", group=\"\", name=\"\"", fill),
    M("grid", ", x, y, w, h, rows, cols, gap_x=0.0, gap_y=0.0", grid_m),
    M("refill", ", name, chart", refill_m),
    M0("derive", derive),
    M0("template", template_m),
    M("link", ", group_name, member_names", link_m),
    M("image", ", src, x, y, w, h, rotation=0.0, opacity=1.0, clip=\"\", group=\"\", name=\"\"", image),
    M("group", ", group_name, members", group),
    M("move_group", ", group_name, dx, dy", move_group_m),
    M("group_members", ", group_name", group_members),
    M("nudge", ", name, dx, dy", nudge),
    M("resize", ", name, dw, dh", resize),
    M("apply_deltas_json", ", json_str", apply_deltas),
    M("style", ", name, css", style),
    M("script", ", js", script),
    M("element_ref", ", name", element_ref),
    M0("to_json", to_json),
    M("save", ", path", save),
    M("set_group", ", chart_ref, group", set_group),
    M("pin", ", chart_ref, name, local_x, local_y", pin),
    M("pin_frac", ", chart_ref, name, fx, fy", pin_frac),
    M("pin_xy", ", chart_ref, name", pin_xy),
    M("attach_bar", ", chart_ref, values, chart_w, chart_h, has_groups=False, has_ylabel=False, has_xlabel=False",
      attach_bar_m),
    M("attach_scatter", ", chart_ref, x_vals, y_vals, labels, chart_w, chart_h, has_groups=False", attach_scatter_m),
    M("connect",
      ", from_ref, from_name, to_ref, to_name, color=\"#ffffff\", width=1.5, opacity=0.8, bend=0.0, layer=\"fg\", "
      "name=\"\"",
      connect),
    M("annotate_at",
      ", chart_ref, pin_name, text, offset_x=60.0, offset_y=..., color=\"#ffffff\", size=12.0, line_dash=\"3,4\", "
      "line_width=1.0, bg=\"\", layer=\"fg\", name=\"\"",
      annotate_at),
    M("text",
      ", content, x, y, size=24.0, color=\"#ffffff\", weight=\"normal\", anchor=\"start\", rotation=0.0, "
      "letter_spacing=0.0, font=\"sans-serif\", opacity=1.0, layer=\"fg\", name=\"\"",
      text),
    M("line",
      ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, dash=\"\", opacity=1.0, cap=\"round\", layer=\"fg\", "
      "hover_group=\"\", name=\"\"",
      line),
    M("curve",
      ", points, color=\"#ffffff\", width=1.5, opacity=1.0, tension=1.0, fill=\"none\", layer=\"fg\", name=\"\"",
      curve),
    M("connector",
      ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, opacity=1.0, bend=0.5, layer=\"fg\", name=\"\"", connector),
    M("circle",
      ", cx, cy, r, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\", "
      "hover_group=\"\", name=\"\"",
      circle),
    M("ring",
      ", cx, cy, inner_r, outer_r, fill=\"#ffffff\", stroke=\"none\", stroke_width=0.0, opacity=1.0, layer=\"fg\", "
      "name=\"\"",
      ring),
    M("arc",
      ", cx, cy, r, start_deg, end_deg, color=\"#ffffff\", width=1.5, opacity=1.0, cap=\"round\", layer=\"fg\", "
      "name=\"\"",
      arc),
    M("wedge",
      ", cx, cy, r_inner, r_outer, start_deg, end_deg, fill=\"#ffffff\", stroke=\"none\", stroke_width=0.0, "
      "opacity=1.0, layer=\"fg\", name=\"\"",
      wedge),
    M("ribbon",
      ", cx, cy, r, a_start, a_end, b_start, b_end, fill=\"#ffffff\", opacity=0.7, layer=\"fg\", name=\"\"", ribbon),
    M("polar", ", cx, cy, r, deg", polar),
    M("radial_gradient", ", id, from_color, to_color, cx=0.5, cy=0.5, r=0.5", radial_gradient),
    M("rect",
      ", x, y, w, h, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, rx=0.0, opacity=1.0, rotation=0.0, "
      "layer=\"fg\", name=\"\"",
      rect),
    M("polygon", ", points, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\", name=\"\"",
      polygon),
    M("voronoi",
      ", sites, x, y, w, h, fills=None, stroke=\"#0d1117\", stroke_width=1.0, opacity=1.0, layer=\"fg\", "
      "name_prefix=\"cell\"",
      voronoi_m),
    M("path", ", d, fill=\"none\", stroke=\"#ffffff\", stroke_width=1.5, opacity=1.0, layer=\"fg\", name=\"\"", path),
    M("arrow",
      ", x1, y1, x2, y2, color=\"#ffffff\", width=1.5, head_size=4.0, opacity=1.0, layer=\"fg\", name=\"\"", arrow),
    M("annotate",
      ", text, ax, ay, tx, ty, color=\"#ffffff\", size=13.0, line_dash=\"\", line_width=1.0, bg=\"\", layer=\"fg\", "
      "name=\"\"",
      annotate),
    M("gradient", ", id, from_color, to_color, x1=0.0, y1=0.0, x2=1.0, y2=0.0", gradient),
    M0("build", build),
    M0("dev", dev),
};
// Slots hold untyped pointers, hence the cast. Construction is complete after canvas_new, and this
// table adds no separate init step.
const PyType_Slot kSlots[] = {{Py_tp_new, reinterpret_cast<void*>(&canvas_new)}};
// The block refers to the two arrays by pointer and length. They have static storage, so they
// remain valid for as long as the block does.
const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
// Nothing refers to reg by name: its constructor does the registration while the program's static
// objects are initialised. It must stay below kBlock, because objects in one source file are
// initialised in the order they are written.
py::BlockRegistrar<CanvasRecord> reg(kBlock);

}  // namespace

// The span looks into a static array, so callers may keep it without copying.
std::span<const py::Item> current_canvas_items() noexcept { return kItems; }

// Module functions use the same entry wrapper as the methods, but their signature text has no
// $self. The background default shown here repeats the one in make_canvas and has to be kept equal
// to it.
KORV_MODULE_FUNCTION(1, py::fast_def("canvas", py::entry_as<"canvas()", canvas_fn>,
                                     "canvas(width, height, bg=\"#0a0a0f\")\n--\n\n"));
KORV_MODULE_FUNCTION(2, py::fast_def("canvas_load", py::entry_as<"canvas_load()", canvas_load_fn>,
                                     "canvas_load(path)\n--\n\n"));
KORV_MODULE_FUNCTION(4, py::fast_def("canvas_load_named", py::entry_as<"canvas_load_named()", canvas_load_named_fn>,
                                     "canvas_load_named(name)\n--\n\n"));
KORV_MODULE_FUNCTION(3, py::fast_def("canvas_save_named", py::entry_as<"canvas_save_named()", canvas_save_named_fn>,
                                     "canvas_save_named(canvas, name)\n--\n\n"));
// Takes no arguments, so it is registered through the no-argument forms, and canvas_default_dir_fn
// has only the single object parameter, which it ignores.
KORV_MODULE_FUNCTION(5, py::noargs_def("canvas_default_dir",
                                       py::entry_noargs_as<"canvas_default_dir()", canvas_default_dir_fn>,
                                       "canvas_default_dir()\n--\n\n"));

}  // namespace korv::canvas
