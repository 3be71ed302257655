#pragma once
// The calling thread's chart defaults, set by theme(), config() and the
// background functions and read while that thread builds a chart. Each thread
// has its own copy: no lock, and one thread's settings never reach another's
// charts. Readers take copies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korv::plot {

struct ThreadShadow {
  std::int32_t blur = 24;            // px
  std::optional<std::string> color;  // absent: "rgba(0,0,0,.35)" at the reader
};

struct ThreadWatermark {
  std::string text;
  double opacity = 0.08;
};

struct ThreadChartDefaults {
  std::optional<std::string> background;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB; empty: the renderers' default palette
  std::optional<ThreadShadow> shadow;
  std::optional<ThreadWatermark> watermark;
  bool despine = false;
  bool gridlines = false;
};

// The calling thread's record, created with the initial values on first use.
// config() and _reset_config() store despine and gridlines through it.
ThreadChartDefaults& thread_chart_defaults() noexcept;

// Writers: each replaces the whole value on the calling thread.
void set_thread_background(std::optional<std::string> background);
void set_thread_palette(std::vector<std::uint32_t> palette);
void set_thread_shadow(std::optional<ThreadShadow> shadow);
void set_thread_watermark(std::optional<ThreadWatermark> watermark);

// Readers: copies of the calling thread's values.
std::optional<std::string> thread_background();
std::vector<std::uint32_t> thread_palette();
std::optional<ThreadShadow> thread_shadow();
std::optional<ThreadWatermark> thread_watermark();
bool thread_despine() noexcept;
bool thread_gridlines() noexcept;

// Grid lines show when the chart asks for them or the thread does: an
// explicit false cannot switch off a thread default of true.
inline bool resolve_gridlines(const std::optional<bool>& option) noexcept {
  return option.value_or(false) || thread_gridlines();
}
// Despine: the chart's own flag when given (false included), else the thread's.
inline bool resolve_despine(const std::optional<bool>& option) noexcept {
  return option ? *option : thread_despine();
}

}  // namespace korv::plot
