/*
 * Writes the stderr lines for a poisoned state lock, one kind on each call and the other once per
 * process. Each line is built whole and written with one fwrite.
 */
#include "webapp/state_gate.hpp"

#include <atomic>
#include <cstdio>
#include <string>

namespace korv::webapp {

void method_skipped(std::string_view method) {
  std::string line = "korvanth webapp: App.";
  line += method;
  line += " skipped, state lock poisoned\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void warn_poisoned_once(std::string_view operation) {
  static std::atomic<bool> warned{false};
  // Of several threads arriving together, exchange gives false to just one.
  if (warned.exchange(true)) return;
  std::string line = "korvanth: webapp AppState mutex poisoned in ";
  line += operation;
  line += " -- page renders and event callbacks will silently stop updating from here on; this warning prints once\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace korv::webapp
