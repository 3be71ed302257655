#pragma once
// The default bar renderer: one bar per category, vertical or horizontal,
// written straight into one reserved page buffer. Also the renderer of the
// bar family's basic and horizontal variants.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"

namespace korv::plot {

// The whole page, or an empty text (no chart id taken) when labels or values
// are empty. orientation 'h' draws horizontal bars. color 0 means none.
std::string render_default_bar(std::string_view title, std::span<const std::string> labels,
                               std::span<const double> values, std::int32_t width, std::int32_t height,
                               const std::vector<HoverSlot>& hover, char orientation,
                               std::span<const std::string> color_groups, bool show_text, std::string_view x_label,
                               std::string_view y_label, std::span<const std::uint32_t> palette, std::uint32_t color,
                               bool gridlines, std::string_view sort_order, std::string_view legend_position);

}  // namespace korv::plot
