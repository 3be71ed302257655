#include "webapp/events.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cxxabi.h>

#include "platform/alloc/alloc.hpp"
#include "platform/diag.hpp"
#include "webapp/callback_pool.hpp"
#include "webapp/ws.hpp"

namespace korv::webapp {

using py::Ref;

namespace {

void line(std::string s) {
  s.push_back('\n');
  std::fwrite(s.data(), 1, s.size(), stderr);
}

// "Type: message" of a normalised exception; the type alone when its text
// cannot be had. Leaves no error set.
std::string exception_text(PyObject* type, PyObject* value) {
  std::string out = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "Error";
  if (value) {
    Ref s = Ref::steal(PyObject_Str(value));
    if (s) {
      Py_ssize_t n = 0;
      const char* c = PyUnicode_AsUTF8AndSize(s.get(), &n);
      if (c) out += ": " + std::string(c, std::size_t(n));
    }
  }
  PyErr_Clear();
  return out;
}

std::string error_text() {
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  std::string out = exception_text(t, v);
  Py_XDECREF(t);
  Py_XDECREF(v);
  Py_XDECREF(tb);
  PyErr_Clear();
  return out;
}

double number_value(std::string_view s) {
  std::string_view t = s;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return 0.0;
  double v = 0.0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    // from_chars reports out-of-range values as errors; a decimal reader gives inf or 0 there.
    if (r.ec == std::errc::result_out_of_range && r.ptr == t.data() + t.size()) return std::strtod(std::string(s).c_str(), nullptr);
    return 0.0;
  }
  return v;
}

Ref value_object(std::string_view text, std::optional<InputKind> kind) {
  if (!kind || *kind == InputKind::text) return py::str(text);
  if (*kind == InputKind::boolean) return py::from_bool(text == "true");
  return py::from_f64(number_value(text));
}

// The handler as its author would name it.
std::string handler_name(PyObject* h) {
  for (const char* attr : {"__qualname__", "__name__"}) {
    Ref n = Ref::steal(PyObject_GetAttrString(h, attr));
    if (n && PyUnicode_Check(n.get())) {
      Py_ssize_t len = 0;
      if (const char* c = PyUnicode_AsUTF8AndSize(n.get(), &len)) return "'" + std::string(c, std::size_t(len)) + "'";
    }
    PyErr_Clear();
  }
  return "of type '" + std::string(Py_TYPE(h)->tp_name) + "'";
}

// The error set now, as its traceback followed by `after`, in one write to
// sys.stderr, so that callbacks failing on several threads at once do not
// interleave their lines. Gives the error's "Type: message".
std::string write_traceback(const std::string& after) {
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  if (tb && v) PyException_SetTraceback(v, tb);
  Ref type = Ref::steal(t), value = Ref::steal(v), trace = Ref::steal(tb);
  std::string what = exception_text(type.get(), value.get());
  std::string text;
  Ref mod = Ref::steal(PyImport_ImportModule("traceback"));
  Ref lines = mod && value ? Ref::steal(PyObject_CallMethod(mod.get(), "format_exception", "O", value.get())) : Ref();
  Ref sep = Ref::steal(PyUnicode_FromString(""));
  Ref joined = lines && sep ? Ref::steal(PyUnicode_Join(sep.get(), lines.get())) : Ref();
  Py_ssize_t n = 0;
  const char* c = joined ? PyUnicode_AsUTF8AndSize(joined.get(), &n) : nullptr;
  if (c) text.assign(c, std::size_t(n));
  else text = (type ? std::string(reinterpret_cast<PyTypeObject*>(type.get())->tp_name) : "Error") + "\n";
  PyErr_Clear();
  text += after;
  PyObject* err = PySys_GetObject("stderr");  // borrowed
  if (err && err != Py_None) {
    Ref s = Ref::steal(PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(text.size()), "replace"));
    Ref w = s ? Ref::steal(PyObject_CallMethod(err, "write", "O", s.get())) : Ref();
    if (w) {
      Ref f = Ref::steal(PyObject_CallMethod(err, "flush", nullptr));
      PyErr_Clear();
      return what;
    }
    PyErr_Clear();
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  return what;
}

// "callback for output '<output>'", in fixed room.
std::array<char, 160> callback_subject(std::string_view output) {
  std::array<char, 160> subject;
  std::snprintf(subject.data(), subject.size(), "callback for output '%.*s'",
                int(std::min<std::size_t>(output.size(), 120)), output.data());
  return subject;
}

struct Job {
  std::string output;
  Ref handler;
  Ref args;
};

using Values = std::map<std::string, std::string, std::less<>>;

// A callback's arguments: this session's last value of each input, else its
// registered value, else the empty text.
Ref callback_args(const AppState& st, const CallbackEntry& cb, const Values* session) {
  Ref args = Ref::steal(PyTuple_New(Py_ssize_t(cb.inputs.size())));
  if (!args) {
    PyErr_Clear();
    throw alloc::OutOfMemory();
  }
  for (std::size_t i = 0; i < cb.inputs.size(); ++i) {
    const std::string& in = cb.inputs[i];
    std::string_view text;
    bool found = false;
    if (session) {
      auto it = session->find(in);
      if (it != session->end()) text = it->second, found = true;
    }
    if (!found) {
      auto it = st.input_values.find(in);
      if (it != st.input_values.end()) text = it->second;
    }
    auto k = st.input_kinds.find(in);
    std::optional<InputKind> kind;
    if (k != st.input_kinds.end()) kind = k->second;
    PyTuple_SET_ITEM(args.get(), Py_ssize_t(i), value_object(text, kind).release());
  }
  return args;
}

// Publishes under the state lock; memory running out fails this one
// publication (see whole_on_oom).
// A poisoned lock is warned of as `poisoned_as`, or passed over in silence.
void publish_whole(AppShared& app, const std::string& output, std::string html, const char* poisoned_as) {
  std::exception_ptr oom;
  {
    auto g = app.state.lock();
    if (!g) {
      if (poisoned_as) warn_poisoned_once(poisoned_as);
      return;
    }
    oom = whole_on_oom([&] { publish_output(**g, output, std::move(html)); });
  }
  if (oom) std::rethrow_exception(oom);
}

}  // namespace

void draw_initial(AppShared& app) {
  auto gil = ServerGil::take();
  if (!gil) return;
  std::vector<Job> jobs;
  std::exception_ptr oom;
  {
    auto g = app.state.lock();
    if (!g) return;
    const AppState& st = **g;
    oom = whole_on_oom([&] {
      for (const auto& cb : st.callbacks) {
        auto o = st.outputs.find(cb.output);
        if (o != st.outputs.end() && !o->second.empty()) continue;
        jobs.push_back(Job{cb.output, cb.handler, callback_args(st, cb, nullptr)});
      }
    });
  }
  if (oom) std::rethrow_exception(oom);
  for (auto& j : jobs)
    if (auto u = run_callback(j.output, j.handler.get(), j.args.get()))
      run_without_gil([&] { publish_whole(app, j.output, std::move(u->html), nullptr); });
}

std::optional<AppUpdateMessage> run_callback(const std::string& output, PyObject* handler, PyObject* args,
                                             std::string* raised, std::string* returned) {
  CallbackPool::name_running("callback " + handler_name(handler) + " for output '" + output + "'");
  PyObject* raw = nullptr;
  try {
    raw = PyObject_Call(handler, args, nullptr);
  } catch (abi::__forced_unwind&) {
    // A callback left behind by a stop, back while the interpreter
    // finalises: its thread is ended by force, and our frames above must not
    // run without the interpreter.
    park();
  }
  Ref r = Ref::steal(raw);
  if (!r) {
    // Ctrl+C met while a handler ran is the server's to raise, not the handler's fault.
    if (ServerRun* run = current_run(); run && PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
      run->keep_interrupt();
      return std::nullopt;
    }
    // An event's callback short of memory beside other callbacks is run
    // again alone, when it may have all there is.
    if (raised && PyErr_ExceptionMatches(PyExc_MemoryError) && CallbackPool::may_run_again_alone()) {
      PyErr_Clear();
      throw CallbackPool::RunAgainAlone{};
    }
    std::string what;
    std::string after = "korvanth webapp: callback for output '" + output + "' raised an exception";
    // A shortage that lasts fails every callback: its traceback is shown now
    // and then, with how many went unshown.
    unsigned long unsaid = 0;
    if (PyErr_ExceptionMatches(PyExc_MemoryError) && !diag::now_and_then(after + " (MemoryError)", unsaid)) {
      what = error_text();
    } else {
      after += " (see traceback above)";
      if (unsaid) {
        char count[64];
        std::snprintf(count, sizeof count, diag::kUnsaidSince, unsaid);
        after += count;
      }
      what = write_traceback(after + "\n");
    }
    // The interpreter's own MemoryError says nothing: the note names what failed.
    if (what == "MemoryError" || what == "MemoryError: ") what = named_memory_error(callback_subject(output).data());
    if (raised) *raised = std::move(what);
    return std::nullopt;
  }
  PyObject* text = nullptr;
  Ref attr;
  if (PyUnicode_Check(r.get())) {
    text = r.get();
  } else {
    attr = Ref::steal(PyObject_GetAttrString(r.get(), "html"));
    if (attr && !PyUnicode_Check(attr.get()))
      PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'PyString'", Py_TYPE(attr.get())->tp_name);
    if (!attr || !PyUnicode_Check(attr.get())) {
      line("korvanth webapp: callback for output '" + output + "' did not return renderable html/Chart: " +
           error_text());
      if (returned) {
        *returned = Py_TYPE(r.get())->tp_name;
        if (attr) *returned += std::string(", whose html is ") + Py_TYPE(attr.get())->tp_name + ", not text";
        else *returned += ", not text or a Chart";
      }
      return std::nullopt;
    }
    text = attr.get();
  }
  Py_ssize_t n = 0;
  const char* c = PyUnicode_AsUTF8AndSize(text, &n);
  if (!c) {
    line("korvanth webapp: callback for output '" + output + "' did not return renderable html/Chart: " +
         error_text());
    if (returned) *returned = "text that cannot be written as UTF-8";
    return std::nullopt;
  }
  return AppUpdateMessage{output + "-wrap", std::string(c, std::size_t(n))};
}

std::vector<AppUpdateMessage> on_event(AppShared& app, std::uint64_t session, const std::string& id,
                                       const std::string& value) {
  std::vector<AppUpdateMessage> out;
  {
    auto gil = ServerGil::take();
    if (!gil) return out;
    std::vector<Job> jobs;
    std::exception_ptr oom;
    {
      auto g = app.state.lock();
      if (!g) {
        warn_poisoned_once("on_event");
        return out;
      }
      AppState& st = **g;
      oom = whole_on_oom([&] {
        bool named = st.input_kinds.count(id) || st.input_values.count(id);
        for (const auto& cb : st.callbacks)
          if (std::find(cb.inputs.begin(), cb.inputs.end(), id) != cb.inputs.end()) named = true;
        // Only ids that some widget or callback names are kept, so a client
        // cannot grow the map with made-up ids.
        if (named) st.session_values[session][id] = value;
        const auto sv = st.session_values.find(session);
        for (const auto& cb : st.callbacks) {
          if (std::find(cb.inputs.begin(), cb.inputs.end(), id) == cb.inputs.end()) continue;
          Ref args = callback_args(st, cb, sv != st.session_values.end() ? &sv->second : nullptr);
          jobs.push_back(Job{cb.output, cb.handler, std::move(args)});
        }
      });
    }
    if (oom) std::rethrow_exception(oom);
    out.reserve(jobs.size());
    for (auto& j : jobs) {
      std::string raised, returned;
      try {
        if (auto u = run_callback(j.output, j.handler.get(), j.args.get(), &raised, &returned)) {
          out.push_back(std::move(*u));
        } else if (!raised.empty()) {
          // The session that asked learns of it; the output it shows no
          // longer matches its inputs.
          out.push_back(AppUpdateMessage{j.output + "-wrap", failure_note(raised)});
        } else if (!returned.empty()) {
          out.push_back(AppUpdateMessage{j.output + "-wrap", failure_note(returned, "returned")});
        }
      } catch (const std::bad_alloc&) {
        // Short of memory around the callback (its page's copy, its note):
        // run again alone where it may, else its output says what failed.
        PyErr_Clear();
        if (CallbackPool::may_run_again_alone()) throw CallbackPool::RunAgainAlone{};
        out.push_back(AppUpdateMessage{j.output + "-wrap", shortage_note(j.output)});
      }
    }
    // The handlers and their arguments go while the interpreter lock is
    // still held; it is not taken again for this event, since under a burst
    // of busy callbacks every taking of it is a wait.
  }
  return out;
}

std::string session_frame(AppUpdateMessage& u) {
  const std::string_view output = std::string_view(u.id).substr(0, u.id.size() - std::string_view("-wrap").size());
  try {
    // What an event computes is this session's alone: the shared outputs,
    // which a new page shows beside widgets at their registered values,
    // stay as they were drawn from those values (or pushed to every session).
    if (!is_whole_document(u.html)) return update_frame(u);
    std::string region = region_html(output, u.html);
    std::string().swap(u.html);
    return update_frame(u.id, region);
  } catch (const std::bad_alloc&) {
  }
  std::string().swap(u.html);  // its memory is the note's
  return update_frame(u.id, shortage_note(output));
}

void tick_once(AppShared& app, std::size_t position) {
  std::string output;
  std::optional<AppUpdateMessage> u;
  {
    auto gil = ServerGil::take();
    if (!gil) return;
    Job job;
    std::exception_ptr oom;
    {
      auto g = app.state.lock();
      if (!g) {
        warn_poisoned_once("tick_timer");
        return;
      }
      if (position >= (**g).timers.size()) return;
      const Timer& t = (**g).timers[position];
      oom = whole_on_oom([&] { job.output = t.output; });
      job.handler = t.handler;
    }
    if (oom) std::rethrow_exception(oom);
    job.args = Ref::steal(PyTuple_New(0));
    if (!job.args) {
      PyErr_Clear();
      throw alloc::OutOfMemory();
    }
    u = run_callback(job.output, job.handler.get(), job.args.get());
    output = std::move(job.output);
  }
  if (!u) return;
  // Published with the interpreter lock released: another thread's App.push
  // may hold the state lock while it waits for nothing else.
  publish_whole(app, output, std::move(u->html), "tick_timer");
}

}  // namespace korv::webapp
