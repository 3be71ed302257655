#pragma once
// Everything a bar renderer may read, gathered once by the bar command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

struct BarRenderInput {
  std::string_view title;
  std::string x_label;
  std::string y_label;
  std::string sort_order = "none";
  std::string legend_position = "none";
  std::vector<HoverSlot> hover;
  std::vector<std::uint32_t> palette;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<std::string> color_groups;
  // The same list as `labels`: the category axis of the series variants.
  std::vector<std::string> category_labels;
  std::vector<BarSeries> series;
  std::vector<std::string> offset_groups;
  std::vector<double> widths;
  std::vector<std::string> super_categories;
  std::string unit_description;
  double units_per_icon = 1.0;
  double bar_gap = 0.2;
  double bargroup_gap = 0.1;
  std::int32_t width = 900;
  std::int32_t height = 480;
  std::uint32_t color_hex = 0;  // 0: no colour given
  std::int32_t icon_size = 24;
  std::int32_t max_icons_per_column = 10;
  std::int32_t corner_radius = 0;
  char orientation = 'v';  // 'h' or 'v'
  std::uint8_t variant = 0;
  std::uint8_t theme_effect = 0;
  bool gridlines = false;
  bool show_values = false;
};

}  // namespace korv::plot
