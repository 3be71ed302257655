#pragma once
// What every holder of an App's state lock does when a fault poisoned it:
// App methods print their line on every call and change nothing; the server's
// holders share one warning for the process.
#include <string_view>

#include "platform/sync/sync.hpp"

namespace korv::webapp {

void method_skipped(std::string_view method);
void warn_poisoned_once(std::string_view operation);

template <class T, class F>
void with_state(sync::PoisonMutex<T>& state, std::string_view method, F&& change) {
  auto g = state.lock();
  if (!g) {
    method_skipped(method);
    return;
  }
  change(**g);
}

}  // namespace korv::webapp
