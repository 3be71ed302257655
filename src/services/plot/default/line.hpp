#pragma once
// The default line renderer: one series against its category labels as a
// whole page. Also the renderer of the line family's basic variant, and the
// mark writer of the built-in line chart types.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/plot/html/hover/hover_slot.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"

namespace korv::plot {

// The whole page, or an empty text (no chart id taken) when fewer than two
// (label, value) pairs exist. colour 0 means 0x636efa. With `positions`
// (finite, one per point, unsorted points only) each point stands at its
// number on a linear x axis instead of in the next of evenly spaced slots.
std::string render_default_line(std::string_view title, std::span<const std::string> labels,
                                std::span<const double> values, std::int32_t width, std::int32_t height,
                                const std::vector<HoverSlot>& hover, std::uint32_t colour, std::string_view x_label,
                                std::string_view y_label, bool gridlines, bool show_points,
                                std::string_view sort_mode, std::span<const double> positions = {});

// Marks only (a dot per point, a segment between neighbours) inside a plot
// area the caller frames. Colours are used in turn; with none, nothing is
// written.
void line_type_svg(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                   std::int32_t margin, std::int32_t plot_width, std::int32_t plot_height,
                   const SignedScale& scale, bool vertical);

}  // namespace korv::plot
