/*
 * Keeps one record of chart defaults for each thread, which the setters and getters all reach
 * through thread_chart_defaults. Setters move their argument into the record. Getters return by
 * value, so a later setting does not alter what a chart has already read.
 */
#include "services/plot/statistical/common/thread_defaults.hpp"

#include <utility>

namespace korv::plot {

ThreadChartDefaults& thread_chart_defaults() noexcept {
  // Built on a thread's first call and destroyed when that thread ends, so a reference to it must
  // not be kept beyond that.
  thread_local ThreadChartDefaults defaults;
  return defaults;
}

void set_thread_background(std::optional<std::string> background) {
  thread_chart_defaults().background = std::move(background);
}
void set_thread_palette(std::vector<std::uint32_t> palette) { thread_chart_defaults().palette = std::move(palette); }
void set_thread_shadow(std::optional<ThreadShadow> shadow) { thread_chart_defaults().shadow = std::move(shadow); }
void set_thread_watermark(std::optional<ThreadWatermark> watermark) {
  thread_chart_defaults().watermark = std::move(watermark);
}

std::optional<std::string> thread_background() { return thread_chart_defaults().background; }
std::vector<std::uint32_t> thread_palette() { return thread_chart_defaults().palette; }
std::optional<ThreadShadow> thread_shadow() { return thread_chart_defaults().shadow; }
std::optional<ThreadWatermark> thread_watermark() { return thread_chart_defaults().watermark; }
bool thread_despine() noexcept { return thread_chart_defaults().despine; }
bool thread_gridlines() noexcept { return thread_chart_defaults().gridlines; }

}  // namespace korv::plot
