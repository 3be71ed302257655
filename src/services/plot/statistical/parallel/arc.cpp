// Arc variant: each series a chain of level-ended curves stroked with a
// gradient of its colour, strongest mid-plot.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {

// Returns an empty string, before a chart id is taken, when there are fewer than two axes or no
// named series. Otherwise the axes go in first, then each series' arcs and dots, so that data lie
// over the axis lines.
std::string render_parallel_arc(const ParallelInput& in) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  const ParallelLayout& L = *layout;
  const std::size_t m = L.axis_count, n = L.series_count;
  PlotFrame f = begin_parallel_svg(in, m, n, 300);
  std::string& svg = f.out;
  // The stroke argument closes its own quote and adds a width, because the axis writer appends it
  // raw and then only closes the tag. The empty last argument leaves out the least and greatest
  // value of the axes.
  write_bare_parallel_axes(svg, in.axis_names, L, "#6b7280\" stroke-width=\"1\"", "#475569", "");
  static constexpr std::string_view kStops[] = {"0%", "0.2", "50%", "0.7", "100%", "0.2"};
  write_parallel_gradients(svg, in, L, "arcg", f.chart_id, kStops);
  // Every arc of a series carries its name: cut as every mark's title is.
  std::string name;
  // Grows once for each arc written, not once for each series, since the shortened name is
  // repeated on all of a series' arcs.
  std::size_t cut = 0;
  for (std::size_t s = 0; s < n; ++s) {
    const auto& r = in.series[s];
    const std::uint32_t c = parallel_colour(in, s);
    const auto si = static_cast<std::int64_t>(s);
    // The arcs of one series share their paint, written once on a group.
    svg.append("<g fill=\"none\" stroke=\"url(#");
    write_parallel_gradient_id(svg, "arcg", f.chart_id, s);
    svg.append(")\" stroke-width=\"2.5\" stroke-opacity=\"0.85\">");
    name.clear();
    std::size_t left_out = 0;
    push_tip_text(name, in.series_names[s], left_out);
    // A row shorter than the axis list ends its chain at its last value, and values past the last
    // axis are ignored.
    for (std::size_t k = 0; k + 1 < m && k + 1 < r.size(); ++k) {
      if (is_missing(r[k]) || is_missing(r[k + 1])) continue;  // the chain breaks at a gap
      const double x0 = parallel_axis_x(L, k), x1 = parallel_axis_x(L, k + 1);
      const double y0 = parallel_value_y(L, k, r[k]), y1 = parallel_value_y(L, k + 1, r[k + 1]);
      // A quarter of the distance between the axes: from x 100 to 300 it is 50, so the control
      // points stand at 150 and 250. Each shares the height of its own end, which makes the curve
      // leave and arrive level.
      const double pull = ((x0 + x1) * 0.5 - x0) * 0.5;
      text::put_i(svg, "<path data-series=\"", si);
      svg.append("\" data-lbl=\"");
      svg.append(name);
      cut += left_out;
      text::put_f2(svg, "\" d=\"M ", x0);
      text::put_f2(svg, " ", y0);
      text::put_f2(svg, " C ", x0 + pull);
      text::put_f2(svg, " ", y0);
      text::put_f2(svg, " ", x1 - pull);
      text::put_f2(svg, " ", y1);
      text::put_f2(svg, " ", x1);
      text::put_f2(svg, " ", y1);
      svg.append("\"/>");
    }
    svg.append("</g>");
    // Dots follow the group so that they cover the arc ends. They also show a value whose
    // neighbours are both missing, which no arc reaches.
    for (std::size_t k = 0; k < std::min(r.size(), m); ++k) {
      if (is_missing(r[k])) continue;
      text::put_f2(svg, "<circle cx=\"", parallel_axis_x(L, k));
      text::put_f2(svg, "\" cy=\"", parallel_value_y(L, k, r[k]));
      text::put_hex(svg, "\" r=\"4\" fill=\"", c);
      svg.append("\" fill-opacity=\"0.9\"/>");
    }
  }
  report_tip_cut("parallel chart's", cut);
  write_parallel_cards(svg, in, L, true);
  write_parallel_swatch_legend(svg, in, L, "width=\"12\" height=\"3\" rx=\"1\"", "", 9, "#475569");
  return close_parallel_page(std::move(f));
}

}  // namespace korv::plot
