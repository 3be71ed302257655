// Python entries of the themes, the configuration and the global background.
#include <cmath>
#include <cstring>

#include "services/plot/settings/global_config.hpp"
#include "platform/python/module.hpp"

namespace {

using namespace korv;
using py::Ref;

// Runs a conversion without an argument name and names the argument on a
// TypeError only: overflow errors keep the conversion's own message.
template <class F>
auto named(const char* arg, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const py::Error& e) {
    // The type is compared by identity, so a subclass of TypeError is rethrown unchanged as well.
    // A message m raised for font becomes "argument 'font': m".
    if (e.type() == PyExc_TypeError) throw py::type_error(std::string("argument '") + arg + "': " + e.message());
    throw;
  }
}

// A null pointer (argument omitted) and an explicit None both give nullopt, so the update can't
// tell them apart. The text is copied into a std::string and no longer depends on the Python
// object. An empty str is a value, not an absence.
std::optional<std::string> opt_str(PyObject* o, const char* arg) {
  if (!o || py::is_none(o)) return std::nullopt;
  return named(arg, [&] { return std::string(py::as_str(o, nullptr)); });
}
std::optional<std::int32_t> opt_i32(PyObject* o, const char* arg) {
  if (!o || py::is_none(o)) return std::nullopt;
  return named(arg, [&] { return py::as_i32(o, nullptr); });
}
std::optional<bool> opt_bool(PyObject* o, const char* arg) {
  if (!o || py::is_none(o)) return std::nullopt;
  return named(arg, [&] { return py::as_bool(o, nullptr); });
}
std::optional<double> opt_f64(PyObject* o, const char* arg) {
  if (!o || py::is_none(o)) return std::nullopt;
  return named(arg, [&] { return py::as_f64(o, nullptr); });
}

// NumPy's boolean scalar is not a subclass of Python's bool, so PyBool_Check misses it. It is
// matched by type name, which needs no NumPy import or headers; two names are tested because NumPy
// releases differ in what they call the type.
bool is_bool_like(PyObject* o) {
  if (PyBool_Check(o)) return true;
  const char* tn = Py_TYPE(o)->tp_name;
  return std::strcmp(tn, "numpy.bool_") == 0 || std::strcmp(tn, "numpy.bool") == 0;
}

// True gives the empty text (on, default format), False turns it off, a str
// is kept; anything else is not a text_auto value at all.
std::optional<std::optional<std::string>> text_auto_value(PyObject* o) {
  // The two optionals answer different questions: the outer one says whether a setting was given,
  // the inner one whether the labels are on. An omitted argument leaves the outer one empty.
  if (!o || py::is_none(o)) return std::nullopt;
  if (is_bool_like(o)) {
    if (py::as_bool(o, "text_auto")) return std::optional<std::string>(std::string());
    // The inner type is spelled out so that the outer optional is engaged around an empty inner
    // one. A bare nullopt here would empty the outer one and turn text_auto=False into "not
    // given".
    return std::optional<std::string>(std::nullopt);
  }
  if (PyUnicode_Check(o)) return std::optional<std::string>(std::string(py::as_str(o, "text_auto")));
  // No error is raised here: text_auto=1 ends up the same as leaving the argument out.
  return std::nullopt;
}

// An integer that fits 32 bits, else a number, else a text; other objects are
// not a radius.
std::optional<std::string> radius_value(PyObject* o) {
  if (!o || py::is_none(o)) return std::nullopt;
  if (PyUnicode_Check(o)) return std::string(py::as_str(o, "bar_corner_radius"));
  // Floats, including subclasses such as numpy.float64, go straight to the number branch below,
  // since PyNumber_Index would refuse them. A bool is an int to Python, so True takes this branch
  // and becomes the integer 1.
  if (!PyFloat_Check(o)) {
    if (Ref idx = Ref::steal(PyNumber_Index(o))) {
      int overflow = 0;
      // A value beyond 64 bits raises nothing here: it sets overflow and returns -1. The flag must
      // therefore be tested first, or such a value would pass the range test as a radius of -1.
      long long v = PyLong_AsLongLongAndOverflow(idx.get(), &overflow);
      // 8 is written as an integer. 3000000000 fits long long but not 32 bits, so it falls through
      // and is written as the double 3000000000.0.
      if (!overflow && v >= INT32_MIN && v <= INT32_MAX) return settings::radius_text(std::int64_t(v));
    }
    // Drops the TypeError PyNumber_Index leaves for an object without __index__; a pending
    // exception would otherwise be mistaken for a failure of the float conversion below.
    PyErr_Clear();
  }
  if (Py_TYPE(o)->tp_as_number && (Py_TYPE(o)->tp_as_number->nb_float || Py_TYPE(o)->tp_as_number->nb_index)) {
    double v = PyFloat_AsDouble(o);
    // -1.0 is both a legal result and the error signal, so the pending exception decides. An int
    // too large for a double, such as 10**400, raises OverflowError here, which is cleared and
    // ends in nullopt.
    if (!(v == -1.0 && PyErr_Occurred())) return settings::radius_text(v);
    PyErr_Clear();
  }
  return std::nullopt;
}

Ref theme_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "theme", 1, 1, "name");
  auto a = py::parse<1>(spec, args, nargs, kw);
  settings::apply_theme(py::as_str(a[0], "name"));
  return py::none();
}

Ref config_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // The order of these names fixes the indices used below: font is a[0], shadow_color a[30]. A
  // name inserted in the middle shifts each later index, and the count given to parse and the
  // signature in kConfigDoc must change with it.
  KORV_PARAMS(spec, "config", 0, 0, "font", "font_size", "title_size", "border_radius", "opacity", "responsive",
              "animation", "animation_duration", "crosshair", "zoom", "tooltip", "locale", "thousands_sep", "margin",
              "export_button", "palette", "background", "gridlines", "text_auto", "text_position", "text_angle",
              "text_font_size", "text_font_color", "uniform_text_min_size", "uniform_text_mode", "bar_corner_radius",
              "despine", "watermark_text", "watermark_opacity", "shadow_blur", "shadow_color");
  auto a = py::parse<31>(spec, args, nargs, kw);
  // Everything is converted before anything is applied.
  settings::ConfigUpdate u;
  u.font = opt_str(a[0], "font");
  u.font_size = opt_i32(a[1], "font_size");
  u.title_size = opt_i32(a[2], "title_size");
  u.border_radius = opt_i32(a[3], "border_radius");
  u.opacity = opt_f64(a[4], "opacity");
  u.responsive = opt_bool(a[5], "responsive");
  u.animation = opt_bool(a[6], "animation");
  u.animation_duration = opt_i32(a[7], "animation_duration");
  u.crosshair = opt_bool(a[8], "crosshair");
  u.zoom = opt_bool(a[9], "zoom");
  u.tooltip = opt_str(a[10], "tooltip");
  u.locale = opt_str(a[11], "locale");
  u.thousands_sep = opt_str(a[12], "thousands_sep");
  u.margin = opt_i32(a[13], "margin");
  u.export_button = opt_bool(a[14], "export_button");
  // The one list among the options; has() guards the conversion here, as the null and None test
  // does inside the opt_ helpers.
  if (a.has(15)) u.palette = named("palette", [&] { return py::as_u32_list(a[15], nullptr); });
  u.background = opt_str(a[16], "background");
  u.gridlines = opt_bool(a[17], "gridlines");
  u.text_auto = text_auto_value(a[18]);
  u.text_position = opt_str(a[19], "text_position");
  u.text_angle = opt_i32(a[20], "text_angle");
  u.text_font_size = opt_i32(a[21], "text_font_size");
  u.text_font_color = opt_str(a[22], "text_font_color");
  u.uniform_text_min_size = opt_i32(a[23], "uniform_text_min_size");
  u.uniform_text_mode = opt_str(a[24], "uniform_text_mode");
  // Like text_auto, and unlike the opt_ conversions, an object of an unsuitable type is dropped as
  // if omitted instead of raising.
  u.bar_corner_radius = radius_value(a[25]);
  u.despine = opt_bool(a[26], "despine");
  u.watermark_text = opt_str(a[27], "watermark_text");
  u.watermark_opacity = opt_f64(a[28], "watermark_opacity");
  u.shadow_blur = opt_i32(a[29], "shadow_blur");
  u.shadow_color = opt_str(a[30], "shadow_color");
  settings::apply_config(std::move(u));
  return py::none();
}

Ref themes_py(PyObject*) {
  std::vector<std::string> names;
  // Names are listed in the order of the preset table, so reordering that table changes what
  // Python sees.
  for (const settings::ThemePreset& p : settings::THEME_PRESETS) names.emplace_back(p.name);
  return py::list_of_str(names);
}

Ref reset_theme_py(PyObject*) {
  settings::reset_theme();
  return py::none();
}

Ref set_global_background_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_set_global_background", 1, 1, "color");
  auto a = py::parse<1>(spec, args, nargs, kw);
  settings::set_global_background(std::string(py::as_str(a[0], "color")));
  return py::none();
}

Ref reset_global_background_py(PyObject*) {
  settings::reset_global_background();
  return py::none();
}

Ref set_auto_display_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  KORV_PARAMS(spec, "_set_auto_display", 1, 1, "enabled");
  auto a = py::parse<1>(spec, args, nargs, kw);
  // Relaxed order makes the flag itself atomic and nothing more: a thread that reads the new value
  // may not conclude that other settings written before it are visible too.
  settings::auto_display().store(py::as_bool(a[0], "enabled"), std::memory_order_relaxed);
  return py::none();
}

Ref reset_config_py(PyObject*) {
  settings::reset_config();
  return py::none();
}

// CPython takes the part up to the "--" line as the function's signature, provided it starts with
// the function's own name, and shows it through inspect.signature. The leading * marks the options
// as keyword-only, matching the zero positional parameters in config_py.
constexpr const char kConfigDoc[] =
    "config(*, font=None, font_size=None, title_size=None, border_radius=None, opacity=None, responsive=None, "
    "animation=None, animation_duration=None, crosshair=None, zoom=None, tooltip=None, locale=None, "
    "thousands_sep=None, margin=None, export_button=None, palette=None, background=None, gridlines=None, "
    "text_auto=None, text_position=None, text_angle=None, text_font_size=None, text_font_color=None, "
    "uniform_text_min_size=None, uniform_text_mode=None, bar_corner_radius=None, despine=None, "
    "watermark_text=None, watermark_opacity=None, shadow_blur=None, shadow_color=None)\n--\n\n";

}  // namespace

KORV_MODULE_FUNCTION(6, py::fast_def("theme", py::entry<theme_py>, "theme(name)\n--\n\n"));
KORV_MODULE_FUNCTION(7, py::fast_def("config", py::entry<config_py>, kConfigDoc));
KORV_MODULE_FUNCTION(11, py::noargs_def("_themes", py::entry_noargs<themes_py>, "_themes()\n--\n\n"));
KORV_MODULE_FUNCTION(12, py::noargs_def("_reset_theme", py::entry_noargs<reset_theme_py>, "_reset_theme()\n--\n\n"));
KORV_MODULE_FUNCTION(13, py::fast_def("_set_global_background", py::entry<set_global_background_py>,
                                      "_set_global_background(color)\n--\n\n"));
KORV_MODULE_FUNCTION(14, py::noargs_def("_reset_global_background", py::entry_noargs<reset_global_background_py>,
                                        "_reset_global_background()\n--\n\n"));
KORV_MODULE_FUNCTION(15, py::fast_def("_set_auto_display", py::entry<set_auto_display_py>,
                                      "_set_auto_display(enabled)\n--\n\n"));
KORV_MODULE_FUNCTION(16, py::noargs_def("_reset_config", py::entry_noargs<reset_config_py>, "_reset_config()\n--\n\n"));
