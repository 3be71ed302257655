#pragma once
// The viewer state shared with the C interface: the current chart kind,
// behind its own lock (1 when the library is loaded).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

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

// The current chart kind as it passes between a caller and the window's own
// process, in memory the two share; each side counts its writes, so the
// other takes a change once.
struct KindLink {
  std::atomic<std::int32_t> from_caller{0};
  std::atomic<std::uint32_t> caller_writes{0};
  std::atomic<std::int32_t> from_window{0};
  std::atomic<std::uint32_t> window_writes{0};
};
// In the window's process: reading the kind takes the caller's last write
// first, and setting it writes it to the link too.
void link_chart_kind(KindLink* link);

// The other viewer UI values the C interface keeps for its callers, each
// behind its own mutex; a poisoned one gives its initial value and stores
// nothing, after the one warning shared with the chart kind.
std::uint8_t get_chart_orientation();           // initially 1
void set_chart_orientation(std::uint8_t v);
std::uint32_t get_chart_sort();                  // 0..2, initially 0
void set_chart_sort(std::int32_t mode);          // clamped to 0..2
bool is_variant_selector_enabled();              // initially false
void enable_variant_selector(bool on);
// Variant name by type key; false (silently) on a poisoned table.
bool add_chart_variant(std::uint8_t kind, std::string name);

}  // namespace korv::viewer
