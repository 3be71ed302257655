#include "services/plot/statistical/bar/bar_frame.hpp"

#include <algorithm>
#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/hover_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

std::string open_bar_page(std::string_view title, std::uint64_t chart_id, std::size_t svg_bytes,
                          std::size_t hover_bytes) {
  std::string out = html::chart_page_buffer(title, chart_id, html::page_frame_size(title) + svg_bytes + html::page_tail_size(hover_bytes));
  return out;
}

PlotFrame open_bar_axis_frame(std::string&& out, const BarRenderInput& in, std::size_t reserve) {
  PlotFrame f;
  // The callers' reserve is for the SVG; a bar with its hover attributes and
  // label texts takes up to about 300 bytes, which the reserve may fall short of.
  const std::size_t bars = sat_mul(in.labels.size(), std::max<std::size_t>(in.series.size(), 1));
  const std::size_t label_bytes = bar_markup::text_bytes(in.labels, in.labels.size());
  const std::size_t svg = std::max(reserve, bar_markup::reserve_size(18096 + 4 * label_bytes, 400, bars));
  // The caller's buffer is let go for a page buffer, whose room is mapped
  // already or lent.
  out = std::string();
  f.chart_id = next_chart_id();
  f.out = open_bar_page(in.title, f.chart_id, svg, hover_upper_bytes(in.hover));
  f.width = in.width;
  f.height = in.height;
  f.left = 56;
  f.top = 42;
  f.plot_width = add32(in.width, -216);
  f.plot_height = add32(in.height, -94);
  write_svg_open_plot_area(f.out, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  write_svg_title(f.out, in.title, add32(f.left, f.plot_width / 2), 26);
  return f;
}

void write_bar_axis_titles(PlotFrame& f, const BarRenderInput& in) {
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, in.x_label, add32(f.left, f.plot_width / 2), add32(f.height, -4));
  write_y_axis_label(f.out, in.y_label, 14, f.top, f.plot_height);
}

std::string close_bar_axis_frame(PlotFrame&& f, const BarRenderInput& in, std::string_view hover_json) {
  std::vector<std::string_view> names;
  names.reserve(in.series.size());
  for (const BarSeries& s : in.series) names.push_back(s.name);
  write_legend_at(f, std::span<const std::string_view>(names), in.palette, in.legend_position);
  return close_svg_with_tail(std::move(f), hover_json);
}

}  // namespace korv::plot
