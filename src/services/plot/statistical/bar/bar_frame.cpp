#include "services/plot/statistical/bar/bar_frame.hpp"

#include <vector>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

PlotFrame open_bar_axis_frame(std::string&& out, const BarRenderInput& in, std::size_t reserve) {
  PlotFrame f;
  f.out = std::move(out);
  f.out.clear();
  f.out.reserve(reserve);
  f.chart_id = next_chart_id();
  html::write_chart_page_head(f.out, in.title, f.chart_id);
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
