#include "services/plot/statistical/common/chart_command.hpp"

#include <cstring>

#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "services/registry/call_audit.hpp"

namespace korv::plot {
namespace {

// Appends s to buf[at, cap), as much as fits.
std::size_t put(char* buf, std::size_t at, std::size_t cap, std::string_view s) noexcept {
  const std::size_t n = std::min(s.size(), cap - at);
  std::memcpy(buf + at, s.data(), n);
  return at + n;
}

}  // namespace

void report_draw_failure(std::string_view subject, const char* reason) noexcept {
  audit::note_draw_failed();
  // Memory that ran out is the call's failure: its door raises it.
  if (alloc::handling_shortage() && alloc::note_shortage(subject)) return;
  // Built on the stack: this is often written because memory ran out.
  char line[512];
  constexpr std::size_t kRoom = sizeof line - 2;  // ")" and the line feed
  std::size_t at = put(line, 0, kRoom, "korvanth: ");
  at = put(line, at, kRoom, subject);
  at = put(line, at, kRoom, " failed");
  if (reason != nullptr) {
    at = put(line, at, kRoom, " (");
    at = put(line, at, kRoom, reason);
    line[at++] = ')';
  }
  line[at++] = '\n';
  diag::write_line(std::string_view(line, at));
}

void report_chart_failure(std::string_view what, const char* reason) noexcept {
  char subject[128];
  std::size_t at = put(subject, 0, sizeof subject, what);
  at = put(subject, at, sizeof subject, " chart");
  report_draw_failure(std::string_view(subject, at), reason);
}

}  // namespace korv::plot
