// The Python class App: construction and the configuring methods.
#include "webapp/app_py.hpp"

#include <algorithm>
#include <cstdio>

#include "lib/classes.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "webapp/lifecycle.hpp"

namespace korv::webapp {

using py::Ref;

// The borrow is a temporary that ends with this statement. The caller keeps only the handle, so it
// can work on the state without keeping the Python object borrowed.
AppHandle app_handle(PyObject* self) { return py::Borrow<AppRecord>::shared(self, nullptr)->app; }

namespace {

using AppBorrow = py::Borrow<AppRecord>;
using AppClass = py::PyClass<AppRecord>;

// Copies the text, so what goes into the state doesn't depend on how long the Python argument
// lives.
std::string str_arg(PyObject* o, const char* name) { return std::string(py::as_str(o, name)); }

// Python calls this through a C slot and it is noexcept, so all the work runs inside guarded: an
// exception that got past it would end the process.
PyObject* app_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return py::guarded([&]() -> PyObject* {
    return py::naming_shortage("App()", [&] {
      KORV_PARAMS(spec, "App", 0, 1, "title");
      auto a = py::parse_tuple<1>(spec, args, kwargs);
      // a[0] is null when the title is left out.
      std::string title = a[0] ? str_arg(a[0], "title") : std::string("Korvanth App");
      PyObject* o = AppClass::alloc_into(type, AppRecord{std::make_shared<AppShared>(std::move(title))});
      // A null object means Python's error is already set; the throw only carries it out.
      if (!o) throw py::ErrorAlreadySet();
      return o;
    });
  });
}

// A new reference to the same object, which lets configuring calls be chained, as in
// app.page("/a").slider("n", 0, 10).
Ref self_ref(const AppBorrow& b) { return Ref::borrow(b.object()); }

// Shows the pattern the configuring methods share: borrow the object exclusively, convert all the
// arguments, change the state in one with_state call, return the object itself. Converting first
// means that a bad argument throws with the state still unchanged.
Ref page(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "page", 1, 2, "path", "title");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::string path = str_arg(a[0], "path");
  std::optional<std::string> title;
  // has() is used for the parameters whose signature gives None as the default; the other optional
  // ones are tested for null.
  if (a.has(1)) title = str_arg(a[1], "title");
  with_state(b->app->state, "page", [&](AppState& st) {
    // Naming a page again keeps its items and changes its title only if one is given. In an app
    // titled "Sales", page("/a") is titled "Sales", page("/a", "North") renames it, and a further
    // page("/a") leaves "North".
    auto p = st.pages.find(path);
    if (p != st.pages.end()) {
      if (title) p->second.title = *title;
    } else {
      st.pages.emplace(path, Page{title ? *title : st.title, {}});
    }
    // Set for new and known pages alike. chart() places its output on this page, so the order of
    // the calls decides where things appear.
    st.current_page = path;
  });
  return self_ref(b);
}

Ref dropdown(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "dropdown", 2, 3, "id", "options", "value");
  auto a = py::parse<3>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  std::vector<std::string> options = py::as_str_list(a[1], "options");
  // Without a value the first option is chosen. The test for an empty list is needed because
  // front() on one is undefined.
  std::string value = a.has(2) ? str_arg(a[2], "value") : options.empty() ? std::string() : options.front();
  // Built while value is still whole; the lambda below moves both strings away, so it is fit to
  // run only once.
  std::string markup = dropdown_markup(id, options, value);
  with_state(b->app->state, "dropdown",
             [&](AppState& st) { register_input(st, id, std::move(markup), std::move(value), InputKind::text); });
  return self_ref(b);
}

Ref slider(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "slider", 3, 5, "id", "min", "max", "step", "value");
  auto a = py::parse<5>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  double mn = py::as_f64(a[1], "min");
  double mx = py::as_f64(a[2], "max");
  double step = a[3] ? py::as_f64(a[3], "step") : 1.0;
  // Starts at the minimum when no value is given: slider("n", 0, 10) has step 1 and value 0.
  double value = a.has(4) ? py::as_f64(a[4], "value") : mn;
  std::string markup = slider_markup(id, mn, mx, step, value);
  // Starting values are registered as text, and the InputKind beside them tells a number or
  // boolean from plain text.
  std::string text = decimal_text(value);
  with_state(b->app->state, "slider",
             [&](AppState& st) { register_input(st, id, std::move(markup), std::move(text), InputKind::number); });
  return self_ref(b);
}

Ref button(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "button", 2, 2, "id", "label");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  std::string label = str_arg(a[1], "label");
  std::string markup = button_markup(id, label);
  with_state(b->app->state, "button",
             [&](AppState& st) { register_input(st, id, std::move(markup), std::string(), InputKind::text); });
  return self_ref(b);
}

Ref text_input(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "text_input", 1, 3, "id", "value", "placeholder");
  auto a = py::parse<3>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  std::string value = a[1] ? str_arg(a[1], "value") : std::string();
  std::string placeholder = a[2] ? str_arg(a[2], "placeholder") : std::string();
  std::string markup = text_input_markup(id, value, placeholder);
  with_state(b->app->state, "text_input",
             [&](AppState& st) { register_input(st, id, std::move(markup), std::move(value), InputKind::text); });
  return self_ref(b);
}

Ref checkbox(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "checkbox", 2, 3, "id", "label", "checked");
  auto a = py::parse<3>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  std::string label = str_arg(a[1], "label");
  bool checked = a[2] ? py::as_bool(a[2], "checked") : false;
  std::string markup = checkbox_markup(id, label, checked);
  with_state(b->app->state, "checkbox", [&](AppState& st) {
    // The starting state is spelled as the text "true" or "false", to go with InputKind::boolean.
    register_input(st, id, std::move(markup), checked ? "true" : "false", InputKind::boolean);
  });
  return self_ref(b);
}

Ref chart(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "chart", 1, 2, "id", "html");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  std::string html = a[1] ? str_arg(a[1], "html") : std::string();
  // Needs html before it is moved into the state, and runs outside with_state.
  plot::report_whole_page("App.chart", html);
  with_state(b->app->state, "chart", [&](AppState& st) {
    // If the current page has no entry, the html is still stored under its id, but is placed on no
    // page.
    auto p = st.pages.find(st.current_page);
    if (p != st.pages.end()) {
      auto& items = p->second.items;
      // An id is listed once for each page. Calling chart() again with the same id keeps its place
      // and replaces only its html.
      if (std::find(items.begin(), items.end(), id) == items.end()) items.push_back(id);
    }
    st.outputs[id] = std::move(html);
  });
  return self_ref(b);
}

Ref add_callback(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "add_callback", 3, 3, "inputs", "output", "handler");
  auto a = py::parse<3>(spec, args, nargs, kw);
  std::vector<std::string> inputs = py::as_str_list(a[0], "inputs");
  std::string output = str_arg(a[1], "output");
  // The arguments are only lent for the length of the call, so the state needs a reference of its
  // own to keep the handler alive.
  Ref handler = Ref::borrow(a[2]);
  with_state(b->app->state, "add_callback", [&](AppState& st) {
    // Entries are appended, so several callbacks may write to one output. The ids aren't looked up
    // here and may be registered later.
    st.callbacks.push_back(CallbackEntry{std::move(inputs), std::move(output), std::move(handler)});
  });
  return self_ref(b);
}

Ref interval(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "interval", 3, 3, "seconds", "output", "handler");
  auto a = py::parse<3>(spec, args, nargs, kw);
  double seconds = py::as_f64(a[0], "seconds");
  std::string output = str_arg(a[1], "output");
  Ref handler = Ref::borrow(a[2]);
  with_state(b->app->state, "interval", [&](AppState& st) {
    // Each call adds another timer, even for an output that already has one.
    st.timers.push_back(Timer{std::move(output), std::move(handler), seconds});
  });
  return self_ref(b);
}

Ref auth(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  AppBorrow b = AppBorrow::exclusive(self, nullptr);
  KORV_PARAMS(spec, "auth", 2, 2, "username", "password");
  auto a = py::parse<2>(spec, args, nargs, kw);
  // Both texts are converted before the state is touched, so a wrong password argument leaves no
  // half entry behind.
  std::string user = str_arg(a[0], "username");
  std::string pass = str_arg(a[1], "password");
  with_state(b->app->state, "auth", [&](AppState& st) { st.credentials.emplace(std::move(user), std::move(pass)); });
  return self_ref(b);
}

Ref push(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // Shared, unlike the configuring methods: the interpreter lock is released further down, and
  // another thread may enter push on the same object meanwhile. An exclusive borrow would make the
  // two clash.
  AppBorrow b = AppBorrow::shared(self, nullptr);
  KORV_PARAMS(spec, "push", 2, 2, "id", "html");
  auto a = py::parse<2>(spec, args, nargs, kw);
  std::string id = str_arg(a[0], "id");
  std::string html;
  // Takes either a str or an object whose html attribute is a str, such as a chart object. A
  // missing attribute leaves Python's own error set, and one of another type raises a TypeError
  // naming that type.
  if (PyUnicode_Check(a[1])) {
    html = py::as_str(a[1], "html");
  } else {
    Ref attr = Ref::steal(PyObject_GetAttrString(a[1], "html"));
    if (!attr) throw py::ErrorAlreadySet();
    if (!PyUnicode_Check(attr.get()))
      throw py::type_error("'" + py::type_name(attr.get()) + "' object cannot be converted to 'PyString'");
    html = py::as_str(attr.get(), "html");
  }
  plot::report_whole_page("App.push", html);
  // A handle of its own keeps the state alive and spares the code below from going through the
  // Python object while the interpreter lock is released.
  AppHandle app = b->app;
  // The state lock may be held by a server task waiting for the interpreter
  // lock: wait for it with the interpreter lock released.
  // A shortage fails this push alone: it is raised once the lock is let go,
  // which a throw through it would poison for every later call.
  bool poisoned = false;
  std::exception_ptr oom;
  // Nothing in here may touch Python objects, so id and html were made plain strings beforehand.
  // The outcome is carried out in poisoned and oom.
  run_without_gil([&] {
    auto g = app->state.lock();
    if (!g) poisoned = true;
    else oom = whole_on_oom([&] { publish_output(**g, id, std::move(html)); });
  });
  // By now the state lock is let go and the interpreter lock is held again, which raising a Python
  // error requires.
  if (oom) std::rethrow_exception(oom);
  if (poisoned) method_skipped("push");
  return py::none();
}

// What each method names when memory runs out in it.
constexpr char kPage[] = "App.page()", kDropdown[] = "App.dropdown()", kSlider[] = "App.slider()",
               kButton[] = "App.button()", kTextInput[] = "App.text_input()", kCheckbox[] = "App.checkbox()",
               kChart[] = "App.chart()", kAddCallback[] = "App.add_callback()", kInterval[] = "App.interval()",
               kAuth[] = "App.auth()", kPush[] = "App.push()";

// The text up to the "--" line follows CPython's convention for a signature that help() and
// inspect can read. It isn't derived from KORV_PARAMS, so a changed parameter has to be changed in
// both places.
constexpr py::Item kItems[] = {
    py::method("page", "page($self, path, title=None)\n--\n\n", py::named_entry<page, kPage>),
    py::method("dropdown", "dropdown($self, id, options, value=None)\n--\n\n", py::named_entry<dropdown, kDropdown>),
    py::method("slider", "slider($self, id, min, max, step=1.0, value=None)\n--\n\n",
               py::named_entry<slider, kSlider>),
    py::method("button", "button($self, id, label)\n--\n\n", py::named_entry<button, kButton>),
    py::method("text_input", "text_input($self, id, value=..., placeholder=...)\n--\n\n",
               py::named_entry<text_input, kTextInput>),
    py::method("checkbox", "checkbox($self, id, label, checked=False)\n--\n\n", py::named_entry<checkbox, kCheckbox>),
    py::method("chart", "chart($self, id, html=...)\n--\n\n", py::named_entry<chart, kChart>),
    py::method("add_callback", "add_callback($self, inputs, output, handler)\n--\n\n",
               py::named_entry<add_callback, kAddCallback>),
    py::method("interval", "interval($self, seconds, output, handler)\n--\n\n", py::named_entry<interval, kInterval>),
    py::method("auth", "auth($self, username, password)\n--\n\n", py::named_entry<auth, kAuth>),
    py::method("push", "push($self, id, html)\n--\n\n", py::named_entry<push, kPush>),
};

// Has no closing zero entry; its length is passed on in kBlock instead.
const PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&app_new)},
};

const py::ClassMethodBlock kBlock{kItems, std::size(kItems), kSlots, std::size(kSlots)};
// Registers the methods while the module's static objects are being built. Objects in one source
// file are built in the order they are written, so this must stay below kBlock and the tables it
// points to.
py::BlockRegistrar<AppRecord> reg(kBlock);

}  // namespace
}  // namespace korv::webapp
