// LiveStream: a bounded buffer of (x, y) samples whose line or scatter chart
// is redrawn in place in a notebook through IPython display ids.
#include <atomic>
#include <cmath>

#include "bindings/chart_core_py.hpp"
#include "lib/classes.hpp"
#include "platform/alloc/alloc.hpp"
#include "platform/alloc/shortage.hpp"
#include "platform/json/json.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/default/line_chart.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/registry/call_registry.hpp"

namespace korv {

using py::Ref;

namespace {

using LiveClass = py::PyClass<LiveStreamRecord>;
using LiveBorrow = py::Borrow<LiveStreamRecord>;

std::atomic<std::uint64_t> LIVE_STREAM_COUNTER{0};

PyObject* made_live_stream(PyTypeObject* type, PyObject* args, PyObject* kwargs);

PyObject* live_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::guarded([&]() -> PyObject* {
    return py::naming_shortage("LiveStream()", [&] { return made_live_stream(type, args, kwargs); });
  });
}

PyObject* made_live_stream(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  {
    KORV_PARAMS(spec, "LiveStream", 0, 6, "kind", "title", "max_points", "color_hex", "width", "height");
    auto a = py::parse_tuple<6>(spec, args, kwargs);
    LiveStreamRecord r;
    r.kind = a[0] ? std::string(py::as_str(a[0], "kind")) : std::string("line");
    r.title = a[1] ? std::string(py::as_str(a[1], "title")) : std::string();
    std::uint64_t mp = a[2] ? py::as_u64(a[2], "max_points") : 500;
    r.max_points = mp < 3 ? 2 : mp;
    r.color_hex = a[3] ? py::as_u32(a[3], "color_hex") : 6516474u;
    r.width = a[4] ? py::as_i32(a[4], "width") : 900;
    r.height = a[5] ? py::as_i32(a[5], "height") : 420;
    r.display_id = "zk-live-" + std::to_string(LIVE_STREAM_COUNTER.fetch_add(1));
    PyObject* o = LiveClass::alloc_into(type, std::move(r));
    if (!o) throw py::ErrorAlreadySet();
    return o;
  }
}

void number(std::string& out, double v) { json::write_f64(out, v, json::FloatForm::Short); }

// The payload keys stand in byte order. A non-finite sample stays in the
// buffer but is left out here: the chart reader refuses null and would
// otherwise draw its empty default instead of the stream.
std::string draw_live_stream(const LiveStreamRecord& s) {
  std::string p;
  p.reserve(128 + s.xs.size() * 24);
  const bool scatter = s.kind == "scatter";
  const std::size_t n = std::min(s.xs.size(), s.ys.size());
  // Both charts place x by its number, so a sample needs both finite.
  auto keep = [&](std::size_t i) { return std::isfinite(s.ys[i]) && std::isfinite(s.xs[i]); };
  p += "{\"color_hex\":";
  text::append_uint(p, s.color_hex);
  p += ",\"height\":";
  text::append_int(p, s.height);
  if (!scatter) {
    p += ",\"labels\":[";
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (!keep(i)) continue;
      if (!first) p += ',';
      first = false;
      json::write_string(p, text::shortest(s.xs[i]));
    }
    p += ']';
  }
  p += ",\"show_points\":true,\"title\":";
  json::write_string(p, s.title);
  auto series = [&](const char* key, const std::vector<double>& v) {
    p += ",\"";
    p += key;
    p += "\":[";
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (!keep(i)) continue;
      if (!first) p += ',';
      first = false;
      number(p, v[i]);
    }
    p += ']';
  };
  if (!scatter) series("values", s.ys);
  p += ",\"width\":";
  text::append_int(p, s.width);
  if (scatter) {
    series("x", s.xs);
    series("y", s.ys);
  }
  p += '}';
  std::string page;
  if (!scatter) {
    // The x samples are numbers: each point stands at its x on a linear
    // axis, where label texts would space 0, 1, 2, 100, 1000 evenly.
    std::vector<double> at;
    at.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      if (keep(i)) at.push_back(s.xs[i]);
    // A page past its budget is drawn from the newest samples of its
    // lists: their positions are as many trailing ones.
    auto draw = [&](std::string_view text, std::string& out) {
      const std::size_t k = text.data() == p.data() ? at.size() : plot::items_in_request(text, at.size());
      plot::build_line_chart_at(text, std::span<const double>(at).last(k), out);
      if (alloc::shortage_noted()) throw alloc::OutOfMemory();
    };
    plot::draw_page_held("live_stream_chart", p, page, draw, plot::Kept::trailing);
    return page;
  }
  // The builder is reached through its call row, as `_korv_call` reaches it.
  const CallEntry* e = find_call("build_scatter_chart");
  if (!e) throw py::Fault("chart builder not registered");
  auto draw = [e](std::string_view text, std::string& out) {
    e->handler(text, out);
    if (alloc::shortage_noted()) throw alloc::OutOfMemory();
  };
  plot::draw_page_held("live_stream_chart", p, page, draw, plot::Kept::trailing);
  return page;
}

// The stream's page; memory that runs out while it is drawn raises
// MemoryError, as a chart call's does, never an empty frame.
std::string redraw_live_stream(const LiveStreamRecord& s) {
  return py::naming_shortage("live stream chart", [&] {
    std::string page = draw_live_stream(s);
    if (alloc::shortage_noted()) throw alloc::OutOfMemory();
    return page;
  });
}

std::string live_frame(const LiveStreamRecord& s, std::string_view page) {
  std::string esc;
  esc.reserve(page.size() + page.size() / 8);
  for (char c : page) {
    if (c == '&') esc += "&amp;";
    else if (c == '"') esc += "&quot;";
    else esc.push_back(c);
  }
  std::string w = std::to_string(s.width), h = std::to_string(s.height);
  return "<iframe id=\"" + s.display_id + "\" srcdoc=\"" + esc + "\" style=\"width:100%;max-width:" + w +
         "px;aspect-ratio:" + w + "/" + h +
         ";border:none;display:block;border-radius:8px;overflow:hidden\" frameborder=\"0\"></iframe>";
}

// Shown only in a running IPython shell: a plain script, where display
// would print the HTML object's text and a warning per redraw, gets no
// output, and one without IPython no error.
void show_live_stream(LiveStreamRecord& s) {
  if (!ipython_shell_running()) return;
  std::string frame = live_frame(s, redraw_live_stream(s));
  Ref mod = Ref::steal(PyImport_ImportModule("IPython.display"));
  if (!mod) throw py::ErrorAlreadySet();
  Ref html_cls = Ref::steal(PyObject_GetAttrString(mod.get(), "HTML"));
  if (!html_cls) throw py::ErrorAlreadySet();
  Ref text = py::str(frame);
  Ref obj = Ref::steal(PyObject_CallOneArg(html_cls.get(), text.get()));
  if (!obj) throw py::ErrorAlreadySet();
  Ref kw = Ref::steal(PyDict_New());
  if (!kw) throw py::ErrorAlreadySet();
  Ref id = py::str(s.display_id);
  if (PyDict_SetItemString(kw.get(), "display_id", id.get()) < 0) throw py::ErrorAlreadySet();
  Ref fn = Ref::steal(PyObject_GetAttrString(mod.get(), s.shown ? "update_display" : "display"));
  if (!fn) throw py::ErrorAlreadySet();
  Ref pos = Ref::steal(PyTuple_Pack(1, obj.get()));
  if (!pos) throw py::ErrorAlreadySet();
  Ref r = Ref::steal(PyObject_Call(fn.get(), pos.get(), kw.get()));
  if (!r) throw py::ErrorAlreadySet();
  s.shown = true;
}

// Appends the samples (xs[i], ys[i]), keeping the newest max_points of the
// buffer. Only what is kept is copied in, and room for both lists is had
// before either changes: a shortage leaves the buffer as it was, its pairs
// intact.
void add_samples(LiveStreamRecord& s, const double* xs, const double* ys, std::size_t n) {
  const std::size_t keep_new = std::min<std::size_t>(n, s.max_points);
  const std::size_t keep_old = std::min<std::size_t>(s.xs.size(), s.max_points - keep_new);
  const std::size_t size = keep_old + keep_new;
  if (s.xs.capacity() < size || s.ys.capacity() < size) {
    // Grown by half again at least (up to max_points), as a vector grows.
    const std::size_t room = std::max<std::size_t>(size, std::min<std::size_t>(s.xs.capacity() * 3 / 2 + 16, s.max_points));
    std::vector<double> nx, ny;
    nx.reserve(room);
    ny.reserve(room);
    nx.assign(s.xs.end() - std::ptrdiff_t(keep_old), s.xs.end());
    ny.assign(s.ys.end() - std::ptrdiff_t(keep_old), s.ys.end());
    s.xs.swap(nx);
    s.ys.swap(ny);
  } else {
    s.xs.erase(s.xs.begin(), s.xs.end() - std::ptrdiff_t(keep_old));
    s.ys.erase(s.ys.begin(), s.ys.end() - std::ptrdiff_t(keep_old));
  }
  s.xs.insert(s.xs.end(), xs + (n - keep_new), xs + n);
  s.ys.insert(s.ys.end(), ys + (n - keep_new), ys + n);
}

Ref push(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  LiveBorrow b = LiveBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "push", 2, 2, "x", "y");
  auto a = py::parse<2>(spec, args, nargs, kw);
  double x = py::as_f64(a[0], "x");
  double y = py::as_f64(a[1], "y");
  add_samples(*b, &x, &y, 1);
  show_live_stream(*b);
  return py::none();
}

Ref extend(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  LiveBorrow b = LiveBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "extend", 2, 2, "xs", "ys");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::vector<double> xs = py::as_f64_list(a[0], "xs");
  std::vector<double> ys = py::as_f64_list(a[1], "ys");
  // Samples are pairs: lists of unequal length would shift every later pair.
  if (xs.size() != ys.size())
    throw py::value_error("xs and ys must have the same length (got " + std::to_string(xs.size()) + " and " +
                          std::to_string(ys.size()) + ")");
  add_samples(*b, xs.data(), ys.data(), xs.size());
  show_live_stream(*b);
  return py::none();
}

Ref clear(PyObject* self) {
  LiveBorrow b = LiveBorrow::exclusive(self, nullptr);
  b->xs.clear();
  b->ys.clear();
  show_live_stream(*b);
  return py::none();
}

Ref render(PyObject* self) {
  LiveBorrow b = LiveBorrow::shared(self, nullptr);
  return new_chart_object(ChartRecord{redraw_live_stream(*b), std::string_view()});
}

PyObject* n_getter(PyObject* self, void*) noexcept {
  return py::guarded([&] {
    return py::naming_shortage("LiveStream.n", [&] { return py::from_u64(LiveBorrow::shared(self, nullptr)->xs.size()); })
        .release();
  });
}

PyObject* html_getter(PyObject* self, void*) noexcept {
  return py::guarded([&] {
    return py::naming_shortage("LiveStream.html",
                               [&] { return py::str(redraw_live_stream(*LiveBorrow::shared(self, nullptr))); })
        .release();
  });
}

// What each method names when memory runs out in it.
constexpr char kPush[] = "LiveStream.push()", kAppend[] = "LiveStream.append()",
               kAddPoint[] = "LiveStream.add_point()", kExtend[] = "LiveStream.extend()",
               kAddPoints[] = "LiveStream.add_points()", kAppendMany[] = "LiveStream.append_many()",
               kClear[] = "LiveStream.clear()", kReset[] = "LiveStream.reset()", kRender[] = "LiveStream.render()",
               kSnapshot[] = "LiveStream.snapshot()", kToChart[] = "LiveStream.to_chart()";

constexpr py::Item kItems[] = {
    py::method("push", "push($self, x, y)\n--\n\n", py::named_entry<push, kPush>),
    py::method("append", "append($self, x, y)\n--\n\n", py::named_entry<push, kAppend>),
    py::method("add_point", "add_point($self, x, y)\n--\n\n", py::named_entry<push, kAddPoint>),
    py::method("extend", "extend($self, xs, ys)\n--\n\n", py::named_entry<extend, kExtend>),
    py::method("add_points", "add_points($self, xs, ys)\n--\n\n", py::named_entry<extend, kAddPoints>),
    py::method("append_many", "append_many($self, xs, ys)\n--\n\n", py::named_entry<extend, kAppendMany>),
    py::method_noargs("clear", "clear($self)\n--\n\n", py::named_entry_noargs<clear, kClear>),
    py::method_noargs("reset", "reset($self)\n--\n\n", py::named_entry_noargs<clear, kReset>),
    py::method_noargs("render", "render($self)\n--\n\n", py::named_entry_noargs<render, kRender>),
    py::method_noargs("snapshot", "snapshot($self)\n--\n\n", py::named_entry_noargs<render, kSnapshot>),
    py::method_noargs("to_chart", "to_chart($self)\n--\n\n", py::named_entry_noargs<render, kToChart>),
    py::getter_item("n", nullptr, n_getter),
    py::getter_item("html", nullptr, html_getter),
};

const PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&live_new)},
};

const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
py::BlockRegistrar<LiveStreamRecord> reg(kBlock);

}  // namespace
}  // namespace korv
