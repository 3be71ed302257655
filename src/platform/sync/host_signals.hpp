#pragma once
// A call that waits long inside the engine (the viewer's window) gives its
// host's signal handlers their turn now and then: a Python host runs them
// only between bytecodes, so Ctrl+C would otherwise wait for the call. The
// binding layer installs the check when the library is loaded; with none,
// nothing asks a wait to end.
namespace korv::sync {

// Runs the host's pending signal handlers; true when one of them asks the
// wait to end (it raised: the host sees that once the call returns).
using HostSignals = bool (*)() noexcept;
void set_host_signals(HostSignals check) noexcept;
bool host_asks_to_stop() noexcept;

}  // namespace korv::sync
