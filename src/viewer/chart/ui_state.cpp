/*
 * Keeps the viewer's settings for the whole process, each in a static built on first use and
 * guarded by its own mutex. Getters fall back to the initial value when their mutex is poisoned,
 * and setters then store nothing. The chart kind can also cross to another process through a
 * KindLink, whose write counters tell a new value from one already taken.
 */
#include "viewer/chart/ui_state.hpp"

#include <atomic>
#include <cstdio>
#include <unordered_map>

#include "services/registry/build_facts.hpp"

namespace korv::viewer {
namespace {
std::atomic<bool> g_warned{false};
// exchange returns the old flag, so when several threads fail together only the first one prints.
void warn() {
  // The earlier build gives the same defaults without a word.
  if (!build::prints_lock_warnings() || g_warned.exchange(true)) return;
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

namespace {
KindLink* g_link = nullptr;
std::uint32_t g_caller_writes_seen = 0;
}  // namespace

// Writes made before linking count as seen and are not taken: linked at count 3, the next read
// acts only once the count differs from 3. No lock is taken here, so call it before other threads
// use the kind.
void link_chart_kind(KindLink* link) {
  g_link = link;
  g_caller_writes_seen = link ? link->caller_writes.load() : 0;
}

std::optional<std::uint8_t> read_current_chart_kind() {
  auto g = viewer_ui_state().lock();
  if (!g) return std::nullopt;
  if (g_link) {
    // Tests for a difference, not for a larger count, so wrapping is harmless. Several writes
    // between two reads yield just the last value, and a kind set later by the window is not
    // overwritten by an old one.
    if (const std::uint32_t n = g_link->caller_writes.load(); n != g_caller_writes_seen) {
      g_caller_writes_seen = n;
      (*g)->current_chart_kind = static_cast<std::uint8_t>(g_link->from_caller.load() & 0xff);
    }
  }
  return (*g)->current_chart_kind;
}

// Only the low byte is kept: 259 becomes 3 and -1 becomes 255.
void set_current_chart_kind(std::int32_t kind) {
  auto g = viewer_ui_state().lock();
  if (!g) return warn();
  (*g)->current_chart_kind = static_cast<std::uint8_t>(kind & 0xff);
  if (g_link) {
    // The value goes out before the count, so a reader that sees the new count finds this value or
    // a later one.
    g_link->from_window.store(kind & 0xff);
    g_link->window_writes.fetch_add(1);
  }
}

std::int32_t get_current_chart_kind() {
  auto g = viewer_ui_state().lock();
  if (!g) {
    warn();
    return 1;
  }
  return (*g)->current_chart_kind;
}

namespace {

template <class T>
struct UiValue {
  sync::PoisonMutex<T> m;
  explicit UiValue(T v) : m(v) {}
  // initial has to equal the value the static was built with, or a poisoned mutex would report a
  // different default.
  T get(T initial) {
    auto g = m.lock();
    if (!g) {
      warn();
      return initial;
    }
    return **g;
  }
  void set(T v) {
    auto g = m.lock();
    if (!g) return warn();
    **g = v;
  }
};

UiValue<std::uint8_t>& orientation() {
  static UiValue<std::uint8_t> v(1);
  return v;
}
UiValue<std::uint32_t>& sort_mode() {
  static UiValue<std::uint32_t> v(0);
  return v;
}
UiValue<bool>& variant_selector() {
  static UiValue<bool> v(false);
  return v;
}
sync::PoisonMutex<std::unordered_map<std::uint8_t, std::string>>& variant_names() {
  static sync::PoisonMutex<std::unordered_map<std::uint8_t, std::string>> m;
  return m;
}

}  // namespace

std::uint8_t get_chart_orientation() { return orientation().get(1); }
void set_chart_orientation(std::uint8_t v) { orientation().set(v); }
std::uint32_t get_chart_sort() { return sort_mode().get(0); }
// The sign is tested before the cast, as -1 cast first would become a huge number and end up as 2
// instead of 0.
void set_chart_sort(std::int32_t mode) { sort_mode().set(mode < 0 ? 0u : mode > 2 ? 2u : static_cast<std::uint32_t>(mode)); }
bool is_variant_selector_enabled() { return variant_selector().get(false); }
void enable_variant_selector(bool on) { variant_selector().set(on); }

// A second name for the same key replaces the first.
bool add_chart_variant(std::uint8_t kind, std::string name) {
  // One whole insert: a shortage leaves the names as they were, and usable.
  return variant_names().apply([&](auto& names) { names[kind] = std::move(name); }).has_value();
}

}  // namespace korv::viewer
