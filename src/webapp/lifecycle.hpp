#pragma once
// How server threads meet the interpreter: the running servers are listed so
// App.stop, a signal and the interpreter's exit can end them, and a server
// thread never asks for the interpreter lock once the interpreter is going
// away (a thread that does is unwound by force through the runtime's frames,
// which ends the process).
#include <Python.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "webapp/callback_pool.hpp"

namespace korv::webapp {

struct AppShared;
struct ExitHook;
class ServerRun;
void stop_servers(const AppShared* app);

// Keeps the calling thread out of an interpreter that is finalising, until
// the process ends.
[[noreturn]] void park();

// Set on the server thread while a server runs there.
bool& in_server_thread();

// True from the moment the interpreter's exit hooks run.
bool interpreter_exiting();
// Registers the exit hook once; the caller holds the interpreter lock.
void watch_interpreter_exit();

// The interpreter's state of each thread of the server's pools, made before
// the thread starts and kept for its life (see CallbackPool::Host). A thread
// without one would have the interpreter make it as the thread first takes
// the interpreter lock, where memory that has run out ends the process; a
// thread the interpreter has no room for is not started. Outlives every
// thread that uses it.
CallbackPool::Host& interpreter_seats();

// The interpreter lock taken by a server thread, or nothing once the
// interpreter exits (the caller then skips its Python work).
class ServerGil {
 public:
  static std::optional<ServerGil> take();
  ServerGil(ServerGil&& o) noexcept : s_(o.s_), held_(std::exchange(o.held_, false)) {}
  ServerGil(const ServerGil&) = delete;
  ServerGil& operator=(const ServerGil&) = delete;
  ServerGil& operator=(ServerGil&&) = delete;
  ~ServerGil() {
    if (held_) PyGILState_Release(s_);
  }

 private:
  explicit ServerGil(PyGILState_STATE s) : s_(s), held_(true) {}
  PyGILState_STATE s_;
  bool held_;
};

// Runs f with the interpreter lock released; the caller holds it. Once the
// interpreter exits, f runs with the lock kept, since the lock could not be
// taken back safely.
PyThreadState* release_gil();
void reacquire_gil(PyThreadState* saved);
// Takes the lock back when serve's runtime is gone (serve released it with
// PyEval_SaveThread).
void restore_after_serve(PyThreadState* saved);
template <class F>
void run_without_gil(F&& f) {
  struct Back {
    PyThreadState* ts;
    ~Back() { reacquire_gil(ts); }
  } back{release_gil()};
  f();
}

// One running App.serve, listed from start to end (the constructor and the
// destructor run with the interpreter lock held).
class ServerRun {
 public:
  // Raises RuntimeError once the interpreter exits.
  explicit ServerRun(const AppShared* app);
  ~ServerRun();
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;

  // The runtime's stop, called at once when a stop was asked before; cleared
  // before the runtime goes.
  void set_stopper(std::function<void()> stop);
  void clear_stopper();
  void request_stop();
  bool stop_requested() const;
  // The runtime is gone and its sockets are closed.
  void mark_closed();

  // A KeyboardInterrupt met on the server thread (a signal, or raised inside
  // a handler): kept to be raised by serve. Caller holds the interpreter lock
  // with the error set.
  void keep_interrupt();
  // Restores the kept error; true when there was one. Interpreter lock held.
  bool restore_interrupt();

  const AppShared* app() const { return app_; }
  std::uint64_t serial() const { return serial_; }
  bool closed() const;

 private:
  friend struct ExitHook;
  friend void stop_servers(const AppShared* app);
  friend ServerRun* current_run();
  const AppShared* app_;
  std::uint64_t serial_;
  std::function<void()> stopper_;
  bool stop_ = false;
  bool closed_ = false;
  PyObject* exc_[3] = {nullptr, nullptr, nullptr};
  ServerRun* prev_ = nullptr;  // the list of running servers, under its lock
  ServerRun* next_ = nullptr;
};

// The run of the calling server thread, or none (also once that run has
// ended, for a callback left behind by its stop). Interpreter lock held.
ServerRun* current_run();
void set_current_run(ServerRun* run);

// Stops every server of app; waits until their sockets are closed unless
// called from a server thread. Interpreter lock held.
void stop_servers(const AppShared* app);

}  // namespace korv::webapp
