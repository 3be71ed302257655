#include "viewer/chart/ui_state.hpp"

#include <atomic>
#include <cstdio>

namespace korv::viewer {
namespace {
std::atomic<bool> g_warned{false};
void warn() {
  if (g_warned.exchange(true)) return;
  std::fputs(
      "korvanth viewer: a UI-state mutex is poisoned -- some chart toggles will silently stop updating/return "
      "defaults from here on; this warning prints once\n",
      stderr);
}
}  // namespace

sync::PoisonMutex<ViewerUiState>& viewer_ui_state() {
  static sync::PoisonMutex<ViewerUiState> s;
  return s;
}

std::optional<std::uint8_t> read_current_chart_kind() {
  auto g = viewer_ui_state().lock();
  if (!g) return std::nullopt;
  return (*g)->current_chart_kind;
}

void set_current_chart_kind(std::int32_t kind) {
  auto g = viewer_ui_state().lock();
  if (!g) return warn();
  (*g)->current_chart_kind = static_cast<std::uint8_t>(kind & 0xff);
}

std::int32_t get_current_chart_kind() {
  auto g = viewer_ui_state().lock();
  if (!g) {
    warn();
    return 1;
  }
  return (*g)->current_chart_kind;
}

}  // namespace korv::viewer
