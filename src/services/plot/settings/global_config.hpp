#pragma once
// Process-wide chart settings of theme(), config() and the global background
// functions, read when Python wraps a rendered page as Chart(html). The
// texts and the opacity sit each behind its own lock; the numbers and flags
// are plain words (every caller holds the interpreter lock).
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/sync.hpp"

namespace korv::settings {

inline constexpr std::int32_t TEXT_ANGLE_UNSET = std::numeric_limits<std::int32_t>::min();

// One guarded optional value. A poisoned slot ignores writes and reads unset.
template <class T>
class Slot {
 public:
  void set(std::optional<T> v) {
    if (auto g = m_.lock()) **g = std::move(v);
  }
  std::optional<T> get() {
    if (auto g = m_.lock()) return **g;
    return std::nullopt;
  }
  // For tests of the broken-lock path.
  void poison_for_test();

 private:
  sync::PoisonMutex<std::optional<T>> m_;
};

struct GlobalChartConfig {
  Slot<std::string> background;
  Slot<std::string> font;
  std::atomic<std::int32_t> font_size{0};
  std::atomic<std::int32_t> title_size{0};
  std::atomic<std::int32_t> border_radius{0};
  Slot<double> opacity;
  std::atomic<bool> responsive{false};
  std::atomic<bool> animation{false};
  std::atomic<std::int32_t> animation_duration{300};
  std::atomic<bool> crosshair{false};
  std::atomic<bool> zoom{false};
  Slot<std::string> tooltip;
  Slot<std::string> locale;
  Slot<std::string> thousands_sep;
  std::atomic<std::int32_t> margin{0};
  std::atomic<bool> export_button{false};
  Slot<std::string> text_auto;
  Slot<std::string> text_position;
  std::atomic<std::int32_t> text_angle{TEXT_ANGLE_UNSET};
  std::atomic<std::int32_t> text_font_size{0};
  Slot<std::string> text_font_color;
  std::atomic<std::int32_t> uniform_text_min_size{0};
  Slot<std::string> uniform_text_mode;
  Slot<std::string> bar_corner_radius;
};

GlobalChartConfig& global_config();
std::atomic<bool>& auto_display();

struct ThemePreset {
  std::string_view name;
  std::array<std::uint32_t, 10> palette;
  std::optional<std::string_view> background;
  bool gridlines;
};

extern const std::array<ThemePreset, 7> THEME_PRESETS;

// Applies a preset by its exact name; throws korv::ValueError when unknown.
void apply_theme(std::string_view name);
void reset_theme();
void set_global_background(std::string color);
void reset_global_background();
void reset_config();

struct Shadow {
  std::int32_t blur;
  std::optional<std::string> color;
};

// The converted keywords of config(); absent means "leave as it is".
struct ConfigUpdate {
  std::optional<std::string> font;
  std::optional<std::int32_t> font_size, title_size, border_radius;
  std::optional<double> opacity;
  std::optional<bool> responsive, animation;
  std::optional<std::int32_t> animation_duration;
  std::optional<bool> crosshair, zoom;
  std::optional<std::string> tooltip, locale, thousands_sep;
  std::optional<std::int32_t> margin;
  std::optional<bool> export_button;
  std::optional<std::vector<std::uint32_t>> palette;
  std::optional<std::string> background;
  std::optional<bool> gridlines;
  // text_auto: the outer optional is "given", the inner one is the value
  // (nullopt = turn off).
  std::optional<std::optional<std::string>> text_auto;
  std::optional<std::string> text_position;
  std::optional<std::int32_t> text_angle, text_font_size;
  std::optional<std::string> text_font_color;
  std::optional<std::int32_t> uniform_text_min_size;
  std::optional<std::string> uniform_text_mode;
  std::optional<std::string> bar_corner_radius;
  std::optional<bool> despine;
  std::optional<std::string> watermark_text;
  std::optional<double> watermark_opacity;
  std::optional<std::int32_t> shadow_blur;
  std::optional<std::string> shadow_color;
};

void apply_config(ConfigUpdate u);

// bar_corner_radius from an integer / a float.
std::string radius_text(std::int64_t v);
std::string radius_text(double v);

}  // namespace korv::settings
