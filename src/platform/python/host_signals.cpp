// The Python host's turn for its signal handlers during a long wait of the
// engine's, installed when the library is loaded (a C caller through ctypes
// loads it without importing it).
#include <new>

#include "platform/python/py.hpp"
#include "platform/sync/host_signals.hpp"

namespace korv::py {
namespace {

struct Raised {
  PyObject* type;
  PyObject* value;
  PyObject* traceback;
};

// A foreign call returns no exception: the interpreter raises the handler's
// own as soon as it runs again on its main thread.
int raise_again(void* arg) {
  auto* r = static_cast<Raised*>(arg);
  PyErr_Restore(r->type, r->value, r->traceback);
  delete r;
  return -1;
}

bool run_signal_handlers() noexcept {
  if (!Py_IsInitialized() || _Py_IsFinalizing()) return false;
  const Relocked gil;
  // Handlers run on the main thread only; elsewhere this answers 0.
  if (PyErr_CheckSignals() == 0) return false;
  auto* r = new (std::nothrow) Raised{};
  if (r) PyErr_Fetch(&r->type, &r->value, &r->traceback);
  if (!r || Py_AddPendingCall(&raise_again, r) != 0) {
    if (r) PyErr_Restore(r->type, r->value, r->traceback);
    delete r;
    PyErr_Clear();
    PyErr_SetInterrupt();  // the pending calls are full: Ctrl+C at least goes on
  }
  return true;
}

[[maybe_unused]] const bool g_installed = (sync::set_host_signals(&run_signal_handlers), true);

}  // namespace

void raise_stopping_error() {
  // The handler's error waits among the interpreter's pending calls.
  if (Py_MakePendingCalls() < 0) throw ErrorAlreadySet();
  PyErr_SetNone(PyExc_KeyboardInterrupt);
  throw ErrorAlreadySet();
}

}  // namespace korv::py
