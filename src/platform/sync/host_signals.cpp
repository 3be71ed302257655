/*
 * Keeps one process-wide check in an atomic pointer; storing another replaces it.
 */
#include "platform/sync/host_signals.hpp"

#include <atomic>

namespace korv::sync {
namespace {
constinit std::atomic<HostSignals> g_check{nullptr};
}  // namespace

void set_host_signals(HostSignals check) noexcept { g_check.store(check); }

bool host_asks_to_stop() noexcept {
  // Loaded once, so the pointer tested is the one called.
  const HostSignals check = g_check.load();
  return check && check();
}

}  // namespace korv::sync
