#pragma once
// Markup pieces shared by the bar renderers: the page frame of the axis
// variants, attribute writers and the reservation rule.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/bar/bar_input.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/hover_room.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot::bar_markup {

using text::put_f2;
using text::put_hex;
using text::put_v;
using text::put_i;

// base + per * count bytes, saturating, capped so that a huge input only
// reserves a sane amount and lets the buffer grow from there.
inline std::size_t reserve_size(std::size_t base, std::size_t per, std::size_t count) {
  constexpr std::size_t kCap = std::size_t(256) << 20;
  if (count != 0 && per > (kCap - base) / count) return kCap;
  return base + per * count;
}

using ::korv::plot::text_bytes;

// Value c of a series; past a short series' end the value is missing: it
// draws no bar (n labels and n short series would otherwise draw n * n).
inline double value_at(const BarSeries& s, std::size_t c) {
  return c < s.values.size() ? s.values[c] : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace korv::plot::bar_markup

namespace korv::plot {

// A page buffer with the chart page head written and the planned background
// taken, with room for svg_bytes of SVG and the tail of hover_bytes of hover
// data, so that nothing moves the page while it is written.
std::string open_bar_page(std::string_view title, std::uint64_t chart_id, std::size_t svg_bytes,
                          std::size_t hover_bytes);

// Common frame of the relative, grouped_stacked and marimekko renderers: chart
// id, page head, plot rectangle 56/42/W-216/H-94, svg root and title.
PlotFrame open_bar_axis_frame(std::string&& out, const BarRenderInput& in, std::size_t reserve);
// Axis lines and both axis titles.
void write_bar_axis_titles(PlotFrame& f, const BarRenderInput& in);
// Legend of the series names, "</svg>" and the page tail.
std::string close_bar_axis_frame(PlotFrame&& f, const BarRenderInput& in, std::string_view hover_json);

}  // namespace korv::plot
