// The list of running servers, the interpreter's exit hook and the way server
// threads take and leave the interpreter lock.
#include "webapp/lifecycle.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/alloc/alloc.hpp"
#include "platform/python/py.hpp"

// The interpreter's own: notes a thread's state for PyGILState_Ensure, as
// its threads do when they start.
extern "C" PyAPI_FUNC(void) _PyThreadState_SetCurrent(PyThreadState* tstate);

namespace korv::webapp {

namespace {

// How long the exit hook waits for the servers to close and for handlers
// that are running to return.
constexpr auto kExitWait = std::chrono::seconds(10);

// The running servers are listed through links of their own, so that a
// server short of memory is listed all the same.
struct Registry {
  std::mutex mu;
  std::condition_variable cv;
  ServerRun* first = nullptr;
  int released = 0;  // callers of run_without_gil with the lock released
};

// Never destroyed: a thread still parked at process exit may hold a
// pointer. In room of its own, made with no memory asked.
Registry& registry() {
  alignas(Registry) static unsigned char room[sizeof(Registry)];
  static Registry* r = new (room) Registry;
  return *r;
}

std::atomic<bool> g_exiting{false};
std::uint64_t g_serial = 0;  // under the registry's lock
thread_local ServerRun* t_run = nullptr;
thread_local std::uint64_t t_serial = 0;

}  // namespace

// Only reached when a handler outlived the exit hook's wait and the
// interpreter is finalising: the thread stays out of it and ends with the
// process.
void park() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

// Runs with the interpreter lock on the main thread, before the interpreter
// finalises: stop every server and wait (lock released) until each has
// closed its sockets and left the interpreter's code paths of this module.
struct ExitHook {
  static PyObject* call(PyObject*, PyObject*) {
    Registry& r = registry();
    {
      std::lock_guard<std::mutex> lk(r.mu);
      g_exiting.store(true);
      for (ServerRun* run = r.first; run; run = run->next_) {
        run->stop_ = true;
        if (run->stopper_) run->stopper_();
      }
    }
    Py_BEGIN_ALLOW_THREADS;
    {
      std::unique_lock<std::mutex> lk(r.mu);
      r.cv.wait_for(lk, kExitWait, [&] { return !r.first && r.released == 0; });
    }
    Py_END_ALLOW_THREADS;
    Py_RETURN_NONE;
  }
};

bool& in_server_thread() {
  static thread_local bool flag = false;
  return flag;
}

bool interpreter_exiting() { return g_exiting.load(); }

void watch_interpreter_exit() {
  static bool done = false;
  if (done) return;
  static PyMethodDef def{"_korv_webapp_exit", ExitHook::call, METH_NOARGS, nullptr};
  py::Ref fn = py::Ref::steal(PyCFunction_New(&def, nullptr));
  py::Ref mod = py::Ref::steal(PyImport_ImportModule("atexit"));
  if (!fn || !mod) throw py::ErrorAlreadySet();
  py::Ref r = py::Ref::steal(PyObject_CallMethod(mod.get(), "register", "O", fn.get()));
  if (!r) throw py::ErrorAlreadySet();
  done = true;
}

namespace {

class InterpreterSeats final : public CallbackPool::Host {
 public:
  void* make() override {
    if (g_exiting.load() || _Py_IsFinalizing()) throw std::runtime_error("the interpreter is exiting");
    // Made without the lock, as the interpreter allows; unlike
    // PyThreadState_New, this answers nothing when memory is short.
    PyThreadState* ts = _PyThreadState_Prealloc(PyInterpreterState_Main());
    if (!ts) throw alloc::OutOfMemory();
    return ts;
  }
  void enter(void* made) noexcept override {
    auto* ts = static_cast<PyThreadState*>(made);
    ts->thread_id = PyThread_get_thread_ident();
    ts->native_thread_id = PyThread_get_thread_native_id();
    // The state PyGILState_Ensure finds for this thread, never deleted by
    // its Release.
    _PyThreadState_SetCurrent(ts);
    ts->gilstate_counter = 1;
  }
  void leave(void* made) noexcept override {
    // Once the interpreter exits it frees the states of its threads itself.
    if (g_exiting.load()) return;
    PyEval_RestoreThread(static_cast<PyThreadState*>(made));
    PyThreadState_Clear(static_cast<PyThreadState*>(made));
    PyThreadState_DeleteCurrent();
  }
  void discard(void* made) noexcept override {
    if (g_exiting.load()) return;
    PyThreadState_Delete(static_cast<PyThreadState*>(made));
  }
};

}  // namespace

CallbackPool::Host& interpreter_seats() {
  // Never destroyed: a thread left behind by a stop leaves its seat last.
  static InterpreterSeats* seats = new InterpreterSeats;
  return *seats;
}

std::optional<ServerGil> ServerGil::take() {
  if (g_exiting.load()) return std::nullopt;
  if (_Py_IsFinalizing()) park();
  ServerGil g(PyGILState_Ensure());
  // The hook may have begun while this thread waited for the lock.
  if (g_exiting.load()) return std::nullopt;
  return std::optional<ServerGil>(std::move(g));
}

PyThreadState* release_gil() {
  if (g_exiting.load()) return nullptr;
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lk(r.mu);
    ++r.released;
  }
  return PyEval_SaveThread();
}

void reacquire_gil(PyThreadState* saved) {
  if (!saved) return;
  if (_Py_IsFinalizing()) park();
  PyEval_RestoreThread(saved);
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lk(r.mu);
    --r.released;
  }
  r.cv.notify_all();
}

void restore_after_serve(PyThreadState* saved) {
  if (_Py_IsFinalizing()) park();
  PyEval_RestoreThread(saved);
}

ServerRun::ServerRun(const AppShared* app) : app_(app) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.mu);
  if (g_exiting.load()) throw py::runtime_error("the interpreter is exiting");
  serial_ = ++g_serial;
  next_ = r.first;
  if (next_) next_->prev_ = this;
  r.first = this;
}

ServerRun::~ServerRun() {
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lk(r.mu);
    (prev_ ? prev_->next_ : r.first) = next_;
    if (next_) next_->prev_ = prev_;
  }
  r.cv.notify_all();
  for (PyObject*& o : exc_) Py_CLEAR(o);
}

void ServerRun::set_stopper(std::function<void()> stop) {
  std::lock_guard<std::mutex> lk(registry().mu);
  stopper_ = std::move(stop);
  if (stop_ && stopper_) stopper_();
}

void ServerRun::clear_stopper() {
  std::lock_guard<std::mutex> lk(registry().mu);
  stopper_ = nullptr;
}

void ServerRun::request_stop() {
  std::lock_guard<std::mutex> lk(registry().mu);
  stop_ = true;
  if (stopper_) stopper_();
}

bool ServerRun::stop_requested() const {
  std::lock_guard<std::mutex> lk(registry().mu);
  return stop_;
}

void ServerRun::mark_closed() {
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lk(r.mu);
    closed_ = true;
  }
  r.cv.notify_all();
}

bool ServerRun::closed() const {
  std::lock_guard<std::mutex> lk(registry().mu);
  return closed_;
}

void ServerRun::keep_interrupt() {
  if (exc_[0]) {
    PyErr_Clear();
  } else {
    PyErr_Fetch(&exc_[0], &exc_[1], &exc_[2]);
  }
  request_stop();
}

bool ServerRun::restore_interrupt() {
  if (!exc_[0]) return false;
  PyErr_Restore(exc_[0], exc_[1], exc_[2]);
  exc_[0] = exc_[1] = exc_[2] = nullptr;
  return true;
}

// A run is destroyed with the interpreter lock held, which the caller holds:
// one still listed with the same serial is alive until the caller lets go.
ServerRun* current_run() {
  if (!t_run) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.mu);
  for (ServerRun* run = r.first; run; run = run->next_)
    if (run == t_run && run->serial() == t_serial) return run;
  return nullptr;
}
void set_current_run(ServerRun* run) {
  t_run = run;
  if (!run) return;
  std::lock_guard<std::mutex> lk(registry().mu);
  t_serial = run->serial();
}

void stop_servers(const AppShared* app) {
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lk(r.mu);
    for (ServerRun* run = r.first; run; run = run->next_)
      if (run->app_ == app) {
        run->stop_ = true;
        if (run->stopper_) run->stopper_();
      }
  }
  // A handler on a server thread cannot wait for its own loop; at exit the
  // hook does the waiting.
  if (in_server_thread() || g_exiting.load()) return;
  run_without_gil([&] {
    std::unique_lock<std::mutex> lk(r.mu);
    r.cv.wait(lk, [&] {
      for (const ServerRun* run = r.first; run; run = run->next_)
        if (run->app_ == app && !run->closed_) return false;
      return true;
    });
  });
}

}  // namespace korv::webapp
