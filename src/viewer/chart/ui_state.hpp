#pragma once
// The viewer state shared with the C interface: the current chart kind,
// behind its own lock (1 when the library is loaded).
#include <cstdint>
#include <optional>

#include "platform/sync/sync.hpp"

namespace korv::viewer {

struct ViewerUiState {
  std::uint8_t current_chart_kind = 1;
};

sync::PoisonMutex<ViewerUiState>& viewer_ui_state();

// Absent when the lock is poisoned (silently).
std::optional<std::uint8_t> read_current_chart_kind();
// Poisoned lock: the one shared warning, nothing stored / kind 1.
void set_current_chart_kind(std::int32_t kind);
std::int32_t get_current_chart_kind();

}  // namespace korv::viewer
