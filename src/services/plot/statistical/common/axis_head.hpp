#pragma once
// The fields the distribution charts (histogram, eventplot, ridgeline,
// violin) read from a payload alike, and their one reader.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

struct All;

// Borrows the title from the parsed input.
struct AxisChartHead {
  std::string_view title;
  std::string x_label;
  std::string y_label;
  std::vector<HoverSlot> hover;
  std::vector<std::uint32_t> palette;  // empty: the default palette
  bool gridlines = false;
};

// Title, tooltips, palette, axis titles and grid lines (the thread's default
// when the payload says nothing).
void read_axis_head(AxisChartHead& head, const All& all);

}  // namespace korv::plot
