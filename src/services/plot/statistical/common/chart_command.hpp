#pragma once
// What every chart command does around its own body: a failure becomes one
// diagnostic line (the call then returns what the body left in the output),
// and a finished page joins what the call already holds.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korv::plot {

// "korvanth: <subject> failed (<reason>)", without the parentheses when
// there is no reason: the one line a handler whose drawing failed writes.
// Called while a shortage of memory is handled under a call door, it writes
// nothing: the door raises the shortage (platform/alloc/shortage.hpp).
// The call door then adds nothing of its own, which would speak of a chart
// drawn from the payload.
void report_draw_failure(std::string_view subject, const char* reason) noexcept;
// report_draw_failure of "<what> chart".
void report_chart_failure(std::string_view what, const char* reason) noexcept;

template <class Body>
void run_chart_command(std::string_view what, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    report_chart_failure(what, e.what());
  } catch (...) {
    report_chart_failure(what, nullptr);
  }
}

// The first page moves in; a later one is appended.
inline void append_page(std::string& out, std::string&& page) {
  if (out.empty()) out = std::move(page);
  else out.append(page);
}

// An optional payload list moved out, empty when absent.
template <class T>
std::vector<T> take(std::optional<std::vector<T>>& v) {
  return v ? std::move(*v) : std::vector<T>{};
}

}  // namespace korv::plot
