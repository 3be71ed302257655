/*
 * Holds the chart settings of the process and the operations that change several of them together:
 * themes, the global background, a partial update and a reset. Values live in two places: the
 * shared object from global_config, and per-thread defaults that take the palette, gridlines,
 * despine, watermark and shadow. A background set by a theme, an update or its own setter goes to
 * both. Each text slot locks by itself and the numbers are relaxed atomics, so a group of changes
 * is not one atomic step.
 */
#include "services/plot/settings/global_config.hpp"

#include <utility>

#include "platform/errors.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/thread_defaults.hpp"

namespace korv::settings {

template <class T>
void Slot<T>::poison_for_test() {
  try {
    auto g = m_.lock();
    throw 0;
  } catch (int) {
  }
}

// The body of poison_for_test is in this source file, so other sources can link it only for the
// types instantiated here. A Slot of a further type needs its own line.
template class Slot<std::string>;
template class Slot<double>;

GlobalChartConfig& global_config() {
  static GlobalChartConfig c;
  return c;
}

std::atomic<bool>& auto_display() {
  static std::atomic<bool> on{false};
  return on;
}

// An absent background is a value too: applying such a preset clears the current background
// instead of keeping it. The order of rows matters only to the lookup, which takes the first
// match.
const std::array<ThemePreset, 7> THEME_PRESETS = {{
    {"dark",
     {0x818cf8, 0xfb7185, 0x34d399, 0xfbbf24, 0xa78bfa, 0x22d3ee, 0xf472b6, 0xa3e635, 0xf87171, 0x2dd4bf},
     "#0f172a",
     true},
    {"light",
     {0x636efa, 0xef553b, 0x00cc96, 0xab63fa, 0xffa15a, 0x19d3f3, 0xff6692, 0xb6e880, 0xff97ff, 0xfecb52},
     std::nullopt,
     false},
    {"scientific",
     {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf},
     "#fafafa",
     true},
    {"apple",
     {0x0a84ff, 0x30d158, 0xff453a, 0xffd60a, 0xbf5af2, 0x64d2ff, 0xff9f0a, 0xff375f, 0xac8e68, 0x63e6e2},
     "#000000",
     false},
    {"notion",
     {0x529cca, 0xd08b65, 0x6c9b7d, 0xcb7c7a, 0x9a6dd7, 0x868686, 0xccaa55, 0x75b5aa, 0xd477a8, 0x507aa6},
     "#191919",
     false},
    {"minimal",
     {0x374151, 0x6b7280, 0x9ca3af, 0xd1d5db, 0x111827, 0x4b5563, 0x1f2937, 0xe5e7eb, 0x030712, 0x6b7280},
     std::nullopt,
     false},
    {"neon",
     {0x00ff87, 0xff006e, 0x00b4d8, 0xffbe0b, 0xe500a4, 0x8338ec, 0x3a86ff, 0xfb5607, 0xff006e, 0x06d6a0},
     "#0a0a0a",
     false},
}};

namespace {

// Presets hold views, while the settings own their strings, so an absent value stays absent and a
// present one is copied.
std::optional<std::string> to_owned(std::optional<std::string_view> v) {
  return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

}  // namespace

void apply_theme(std::string_view name) {
  for (const ThemePreset& p : THEME_PRESETS) {
    // The comparison is exact, so "Dark" matches nothing and ends in the error below.
    if (p.name != name) continue;
    // Everything is copied before anything is set: a theme that runs out of
    // memory leaves the settings as they were, not half of it applied.
    std::optional<std::string> background = to_owned(p.background), thread_background = background;
    std::vector<std::uint32_t> palette(p.palette.begin(), p.palette.end());
    global_config().background.set(std::move(background));
    plot::set_thread_background(std::move(thread_background));
    plot::set_thread_palette(std::move(palette));
    plot::thread_chart_defaults().gridlines = p.gridlines;
    return;
  }
  // The list of names is written by hand and has to follow THEME_PRESETS when a preset is added or
  // renamed.
  throw ValueError("Unknown theme '" + std::string(name) +
                   "'. Available: dark, light, scientific, apple, notion, minimal, neon");
}

// Clears the four settings that apply_theme writes, without checking that a theme was applied, so
// a background or palette set by other means goes as well.
void reset_theme() {
  global_config().background.set(std::nullopt);
  plot::set_thread_background(std::nullopt);
  plot::set_thread_palette({});
  plot::thread_chart_defaults().gridlines = false;
}

void set_global_background(std::string color) {
  // The slot gets a copy first because the next call moves the string away.
  global_config().background.set(color);
  plot::set_thread_background(std::move(color));
}

void reset_global_background() {
  global_config().background.set(std::nullopt);
  plot::set_thread_background(std::nullopt);
}

// Puts the shared settings back to the initial values in GlobalChartConfig. The lists and numbers
// here repeat that struct, so a new setting or a changed default has to be entered in both places.
void reset_config() {
  GlobalChartConfig& c = global_config();
  for (Slot<std::string>* s : {&c.background, &c.font, &c.tooltip, &c.locale, &c.thousands_sep, &c.text_auto,
                               &c.text_position, &c.text_font_color, &c.uniform_text_mode, &c.bar_corner_radius})
    s->set(std::nullopt);
  c.opacity.set(std::nullopt);
  for (std::atomic<std::int32_t>* w : {&c.font_size, &c.title_size, &c.border_radius, &c.margin, &c.text_font_size,
                                       &c.uniform_text_min_size})
    w->store(0, std::memory_order_relaxed);
  c.animation_duration.store(300, std::memory_order_relaxed);
  // Zero is a real angle, so "not set" needs a value of its own; the sizes above can use 0 for it.
  c.text_angle.store(TEXT_ANGLE_UNSET, std::memory_order_relaxed);
  for (std::atomic<bool>* f : {&c.responsive, &c.animation, &c.crosshair, &c.zoom, &c.export_button})
    f->store(false, std::memory_order_relaxed);
  plot::thread_chart_defaults().despine = false;
  plot::set_thread_watermark(std::nullopt);
  plot::set_thread_shadow(std::nullopt);
}

void apply_config(ConfigUpdate u) {
  GlobalChartConfig& c = global_config();
  // The one copy is made before anything is set: below, values only move,
  // so a configuration that runs out of memory changes nothing.
  std::optional<std::string> thread_background = u.background;
  auto word = [](std::atomic<std::int32_t>& w, const std::optional<std::int32_t>& v) {
    if (v) w.store(*v, std::memory_order_relaxed);
  };
  auto flag = [](std::atomic<bool>& f, const std::optional<bool>& v) {
    if (v) f.store(*v, std::memory_order_relaxed);
  };
  // Moves the string out of the update, so a field passed here must not be read again afterwards.
  auto text = [](Slot<std::string>& s, std::optional<std::string>& v) {
    if (v) s.set(std::move(*v));
  };
  text(c.font, u.font);
  word(c.font_size, u.font_size);
  word(c.title_size, u.title_size);
  word(c.border_radius, u.border_radius);
  // Only an opacity below 1 has an effect, so 0.5 is stored while 1.0 empties the slot and thereby
  // removes an earlier 0.5.
  if (u.opacity) c.opacity.set(*u.opacity < 1.0 ? u.opacity : std::nullopt);  // NaN fails the test too
  flag(c.responsive, u.responsive);
  flag(c.animation, u.animation);
  word(c.animation_duration, u.animation_duration);
  flag(c.crosshair, u.crosshair);
  flag(c.zoom, u.zoom);
  text(c.tooltip, u.tooltip);
  text(c.locale, u.locale);
  text(c.thousands_sep, u.thousands_sep);
  word(c.margin, u.margin);
  flag(c.export_button, u.export_button);
  if (u.palette) plot::set_thread_palette(std::move(*u.palette));
  if (u.background) {
    c.background.set(std::move(u.background));
    plot::set_thread_background(std::move(thread_background));
  }
  if (u.gridlines) plot::thread_chart_defaults().gridlines = *u.gridlines;
  // One dereference yields the inner optional, so a given but empty value clears the slot. The
  // text helper could not do that, as it skips whatever is empty.
  if (u.text_auto) c.text_auto.set(std::move(*u.text_auto));
  text(c.text_position, u.text_position);
  word(c.text_angle, u.text_angle);
  word(c.text_font_size, u.text_font_size);
  text(c.text_font_color, u.text_font_color);
  word(c.uniform_text_min_size, u.uniform_text_min_size);
  text(c.uniform_text_mode, u.uniform_text_mode);
  text(c.bar_corner_radius, u.bar_corner_radius);
  if (u.despine) plot::thread_chart_defaults().despine = *u.despine;
  // The text decides whether a watermark is set; an opacity given without it changes nothing.
  if (u.watermark_text)
    plot::set_thread_watermark(plot::ThreadWatermark{std::move(*u.watermark_text), u.watermark_opacity.value_or(0.08)});
  // Either half is enough, and the shadow is built from this call alone: a colour by itself comes
  // with blur 24, and a blur by itself has no colour, even if an earlier call gave one.
  if (u.shadow_blur || u.shadow_color)
    plot::set_thread_shadow(plot::ThreadShadow{u.shadow_blur.value_or(24), std::move(u.shadow_color)});
}

// Numbers become text because the slot also has to hold percentages; bar_radius_value turns them
// back into script numbers when a page is wrapped.
std::string radius_text(std::int64_t v) { return text::int_text(v); }
std::string radius_text(double v) { return text::shortest(v); }

}  // namespace korv::settings
