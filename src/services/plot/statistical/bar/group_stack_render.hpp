#pragma once
// Grouped and stacked bar charts: the render record and its two renderers.
// Orientation 'h' draws the bars horizontally; every other byte vertically.
#include <cstdint>
#include <string>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

struct GroupedBarSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::string sort_word;               // category order word
  std::vector<HoverSlot> hover_slots;  // slot k for data-idx k (sorted order, series fastest)
  std::string legend_position;         // legend entries unless empty or "none"
  std::vector<std::string> labels;
  std::vector<BarSeries> series;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB; empty means the default palette
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::int32_t value_label_min = 16;  // shortest bar, in whole pixels, that gets a value label
  char orientation = 'v';
  bool gridlines = false;
  bool stacked = false;
  bool show_values = false;
};

// The whole page, or an empty text (no chart id taken) without labels or series.
std::string render_grouped_bar(const GroupedBarSpec& spec);
std::string render_grouped_bar_horizontal(const GroupedBarSpec& spec);

}  // namespace korv::plot
