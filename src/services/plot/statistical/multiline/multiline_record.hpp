#pragma once
// The multi-line chart: several named series over one row of x labels. The
// builder and the line family's multi variant both fill this record.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

struct MultiLineSpec {
  std::string_view title;
  std::string_view x_label;
  std::string_view y_label;
  std::string_view sort_mode;
  std::span<const HoverSlot> hover;
  std::span<const std::string> labels;
  std::span<const NamedSeries> series;
  std::span<const std::uint32_t> palette;  // empty: DEFAULT_PALETTE
  std::int32_t width = 1100;
  std::int32_t height = 480;
  bool gridlines = false;
  bool show_points = true;
};

// The whole page, or an empty text (no chart id) with fewer than two labels
// or no series.
std::string render_multiline(const MultiLineSpec& spec);

void build_multiline_chart(std::string_view json, std::string& out);

}  // namespace korv::plot
