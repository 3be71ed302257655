// The Chart core: construction, text protocol, pickling, SVG cut, files and
// notebook display.
#include "bindings/chart_core_py.hpp"

#include <cstring>

#include "services/plot/pages/chart_pages.hpp"
#include "services/plot/pages/drawn_svg.hpp"
#include "platform/diag.hpp"
#include "services/plot/settings/global_config.hpp"
#include "services/plot/settings/page_wrap.hpp"
#include "lib/classes.hpp"
#include "platform/fs.hpp"
#include "services/plot/html/hover/transform.hpp"
#include "services/plot/statistical/common/page_budget.hpp"

namespace korv {

using py::Ref;

namespace {

Ref import(const char* name) {
  Ref m = Ref::steal(PyImport_ImportModule(name));
  if (!m) throw py::ErrorAlreadySet();
  return m;
}

Ref attr(const Ref& o, const char* name) {
  Ref a = Ref::steal(PyObject_GetAttrString(o.get(), name));
  if (!a) throw py::ErrorAlreadySet();
  return a;
}

void auto_display(std::string_view page) {
  try {
    if (ipython_shell_running()) display_page_in_ipython(page);
  } catch (...) {
    // Showing is a convenience; the chart exists either way.
  }
  PyErr_Clear();
}

}  // namespace

bool ipython_shell_running() {
  PyObject* ipy = PyDict_GetItemString(PyImport_GetModuleDict(), "IPython");  // borrowed
  if (!ipy || py::is_none(ipy)) return false;
  Ref get = Ref::steal(PyObject_GetAttrString(ipy, "get_ipython"));
  Ref shell = get ? Ref::steal(PyObject_CallNoArgs(get.get())) : Ref();
  const bool running = shell && !py::is_none(shell.get());
  PyErr_Clear();
  return running;
}

void display_page_in_ipython(std::string_view page) {
  Ref disp = import("IPython.display");
  Ref html_cls = attr(disp, "HTML");
  Ref display = attr(disp, "display");
  Ref text = py::str(pages::notebook_iframe(page));
  Ref obj = Ref::steal(PyObject_CallOneArg(html_cls.get(), text.get()));
  if (!obj) throw py::ErrorAlreadySet();
  Ref done = Ref::steal(PyObject_CallOneArg(display.get(), obj.get()));
  if (!done) throw py::ErrorAlreadySet();
}

ChartRecord new_chart_record(std::string page) {
  // Memory that runs out here fails the call: a page without the settings
  // asked would pass for the one asked.
  page = settings::apply_global_settings(std::move(page));
  if (settings::auto_display().load(std::memory_order_relaxed)) auto_display(page);
  return ChartRecord{std::move(page), std::string_view()};
}

namespace {

using ChartBorrow = py::Borrow<ChartRecord>;

ChartBorrow self_ref(PyObject* self) { return ChartBorrow::shared(self, nullptr); }

std::string path_arg(PyObject* o) { return std::string(py::as_path(o, "path")); }

PyObject* chart_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::guarded([&]() -> PyObject* {
    KORV_PARAMS(spec, "Chart", 0, 1, "html");
    auto a = py::parse_tuple<1>(spec, args, kwargs);
    std::string page = a[0] ? std::string(py::as_str(a[0], "html")) : std::string();
    plot::report_whole_page("Chart(html)", page);
    PyObject* o = ChartClass::alloc_into(type, new_chart_record(std::move(page)));
    if (!o) throw py::ErrorAlreadySet();
    return o;
  }, py::entry_id(&chart_new));
}

PyObject* chart_str(PyObject* self) noexcept {
  return py::guarded([&] { return py::str(self_ref(self)->html).release(); }, py::entry_id(&chart_str));
}

PyObject* chart_repr(PyObject* self) noexcept {
  return py::guarded([&] {
    return py::str("Chart(" + std::to_string(self_ref(self)->html.size()) + " bytes)").release();
  }, py::entry_id(&chart_repr));
}

Py_ssize_t chart_len(PyObject* self) noexcept {
  try {
    return Py_ssize_t(self_ref(self)->html.size());
  } catch (...) {
    py::set_error_from_current_exception(py::entry_id(&chart_len));
    return -1;
  }
}

int chart_bool(PyObject* self) noexcept {
  try {
    return self_ref(self)->html.empty() ? 0 : 1;
  } catch (...) {
    py::set_error_from_current_exception(py::entry_id(&chart_bool));
    return -1;
  }
}

PyObject* html_getter(PyObject* self, void*) noexcept {
  return py::guarded([&] { return py::str(self_ref(self)->html).release(); }, py::entry_id(&html_getter));
}

Ref getstate(PyObject* self) { return py::str(self_ref(self)->html); }

Ref setstate(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "__setstate__", 1, 1, "state");
  auto a = py::parse<1>(spec, args, nargs, kw);
  std::string state(py::as_str(a[0], "state"));
  ChartBorrow b = ChartBorrow::exclusive(self, nullptr);
  b->html = std::move(state);
  return py::none();
}

Ref repr_html(PyObject* self) { return py::str(pages::notebook_iframe(self_ref(self)->html)); }

Ref show(PyObject* self) {
  // Short of memory, for the notebook's frame or the display's own import,
  // it names itself as every method does.
  return py::naming_shortage("Chart.show()", [&] {
    ChartBorrow b = self_ref(self);
    display_page_in_ipython(b->html);
    return py::none();
  });
}

Ref ipython_display(PyObject* self, PyObject* const*, Py_ssize_t nargs, PyObject*) {
  if (nargs > 0)
    throw py::type_error("_ipython_display_() takes 0 positional arguments but " + std::to_string(nargs) +
                         (nargs == 1 ? " was" : " were") + " given");
  return show(self);
}

Ref doc(PyObject* self) { return py::str(self_ref(self)->doc); }

Ref to_svg(PyObject* self) {
  ChartBorrow b = self_ref(self);
  auto svg = pages::extract_svg(b->html);
  return svg ? py::str(*svg) : py::none();
}

// The empty text a call that drew nothing returns makes a Chart too; writing
// it would leave an empty file that looks like a saved chart.
void refuse_empty(std::string_view page) {
  if (page.empty()) throw py::value_error("the chart is empty");
}

template <const char* Name>
Ref save(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  std::string path = path_arg(a[0]);
  ChartBorrow b = self_ref(self);
  refuse_empty(b->html);
  // A FIFO's reader may be a thread of this process.
  py::unlocked_waiting([&] { fs::save_file(path, b->html); });
  return py::none();
}

// The picture the page shows once its scripts have run. The browser that
// draws it takes a while, so other Python threads run meanwhile; the shared
// borrow keeps the page in place. A canvas page the browser could not draw
// has none, and the error says why.
pages::Picture drawn(std::string_view page, std::string_view call) {
  pages::Picture pic;
  {
    py::Unlocked free;
    pic = pages::drawn_picture(page, call);
  }
  if (pic.stopped) py::raise_stopping_error();
  if (pic.svg.empty()) throw py::value_error(pic.failure.empty() ? std::string("No SVG in chart") : pic.failure);
  return pic;
}

template <const char* Name>
Ref save_svg(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, Name, 1, 1, "path");
  auto a = py::parse<1>(spec, args, nargs, kw);
  std::string path = path_arg(a[0]);
  ChartBorrow b = self_ref(self);
  refuse_empty(b->html);
  if (!pages::extract_svg(b->html) && !pages::drawn_on_canvas(b->html)) throw py::value_error("No SVG in chart");
  pages::Picture pic = drawn(b->html, Name);
  py::unlocked_waiting([&] { fs::save_file(path, pic.svg); });
  if (!pic.note.empty()) diag::write_line(pic.note);
  return py::none();
}

Ref export_png(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "export_png", 1, 2, "path", "scale");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::string_view path = py::as_path(a[0], "path");
  // cairosvg takes an empty write_to for "no file" and returns the bytes.
  if (path.empty()) throw py::value_error("export_png: the path is empty");
  double scale = a[1] ? py::as_f64(a[1], "scale") : 2.0;
  ChartBorrow b = self_ref(self);
  std::string_view page = b->html;
  refuse_empty(page);
  // A canvas page's picture is the canvas the browser drew.
  if (!pages::drawn_on_canvas(page)) {
    std::size_t open = plot::html::find_text(page, "<svg");
    if (open == std::string_view::npos) throw py::value_error("No SVG in chart");
    std::size_t close = page.rfind("</svg>");
    if (close == std::string_view::npos || close < open) throw py::value_error("Malformed SVG");
  }
  Ref cairo = Ref::steal(PyImport_ImportModule("cairosvg"));
  if (!cairo) {
    PyErr_Clear();
    throw py::import_error("PNG export requires cairosvg: pip install cairosvg");
  }
  pages::Picture pic = drawn(page, "export_png");
  Ref kwargs = Ref::steal(PyDict_New());
  if (!kwargs) throw py::ErrorAlreadySet();
  Ref s = py::from_f64(scale);
  if (PyDict_SetItemString(kwargs.get(), "scale", s.get()) < 0) throw py::ErrorAlreadySet();
  // The PNG comes back as bytes and is saved as the other pictures are:
  // written whole or not at all, and a failure names the path and its
  // cause, where cairo answers every one with "error while writing to
  // output stream".
  Ref png = py::call_py_method_str(cairo.get(), "svg2png", pic.svg, kwargs.get());
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  if (!PyBytes_Check(png.get()) || PyBytes_AsStringAndSize(png.get(), &bytes, &size) < 0)
    throw py::type_error("export_png: cairosvg.svg2png returned " + py::type_name(png.get()) + ", not bytes");
  const std::string file(path);
  py::unlocked_waiting([&] { fs::save_file(file, std::string_view(bytes, std::size_t(size))); });
  if (!pic.note.empty()) diag::write_line(pic.note);
  return py::none();
}

#define KORV_NAME(id, text) constexpr char id[] = text
KORV_NAME(kSave, "save");
KORV_NAME(kSaveHtml, "save_html");
KORV_NAME(kWrite, "write");
KORV_NAME(kExportHtml, "export_html");
KORV_NAME(kExportSvg, "export_svg");
KORV_NAME(kSaveSvg, "save_svg");
KORV_NAME(kSvgExport, "svg_export");
KORV_NAME(kWriteSvg, "write_svg");
#undef KORV_NAME

constexpr py::Item kItems[] = {
    py::getter_item("html", nullptr, html_getter),
    py::method_noargs("__getstate__", "__getstate__($self)\n--\n\n", py::entry_noargs<getstate>),
    py::method("__setstate__", "__setstate__($self, state)\n--\n\n", py::entry<setstate>),
    py::method_noargs("_repr_html_", "_repr_html_($self)\n--\n\n", py::entry_noargs<repr_html>),
    py::method("_ipython_display_", "_ipython_display_($self, **kwargs)\n--\n\n", py::entry<ipython_display>),
    py::method_noargs("show", "show($self)\n--\n\n", py::entry_noargs<show>),
    py::method_noargs("doc", "doc($self)\n--\n\n", py::entry_noargs<doc>),
    py::method("export_png", "export_png($self, path, scale=2.0)\n--\n\n", py::entry<export_png>),
    py::method("save", "save($self, path)\n--\n\n", py::entry<save<kSave>>),
    py::method("save_html", "save_html($self, path)\n--\n\n", py::entry<save<kSaveHtml>>),
    py::method("write", "write($self, path)\n--\n\n", py::entry<save<kWrite>>),
    py::method("export_html", "export_html($self, path)\n--\n\n", py::entry<save<kExportHtml>>),
    py::method("export_svg", "export_svg($self, path)\n--\n\n", py::entry<save_svg<kExportSvg>>),
    py::method("save_svg", "save_svg($self, path)\n--\n\n", py::entry<save_svg<kSaveSvg>>),
    py::method("svg_export", "svg_export($self, path)\n--\n\n", py::entry<save_svg<kSvgExport>>),
    py::method("write_svg", "write_svg($self, path)\n--\n\n", py::entry<save_svg<kWriteSvg>>),
    py::method_noargs("to_svg", "to_svg($self)\n--\n\n", py::entry_noargs<to_svg>),
    py::method_noargs("svg", "svg($self)\n--\n\n", py::entry_noargs<to_svg>),
    py::method_noargs("as_svg", "as_svg($self)\n--\n\n", py::entry_noargs<to_svg>),
    py::method_noargs("get_svg", "get_svg($self)\n--\n\n", py::entry_noargs<to_svg>),
};

const PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&chart_new)},
    {Py_tp_str, reinterpret_cast<void*>(&chart_str)},
    {Py_tp_repr, reinterpret_cast<void*>(&chart_repr)},
    {Py_mp_length, reinterpret_cast<void*>(&chart_len)},
    {Py_nb_bool, reinterpret_cast<void*>(&chart_bool)},
};

const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
py::BlockRegistrar<ChartRecord> reg(kBlock);

}  // namespace
}  // namespace korv
