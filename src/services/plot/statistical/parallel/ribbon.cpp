// Ribbon variant: translucent bands of constant thickness around S-curves
// between neighbouring axes, a centre line and dots over them.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {
namespace {

void pair(std::string& svg, std::string_view lead, double x, double y) {
  text::put_f2(svg, lead, x);
  text::put_f2(svg, " ", y);
}

}  // namespace

std::string render_parallel_ribbon(const ParallelInput& in) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  ParallelLayout L = *layout;
  const std::size_t A = L.axis_count, n = L.series_count;
  PlotFrame f = begin_parallel_svg(in, A, n, 600);
  std::string& svg = f.out;
  const double h = std::min(12.0, std::max(2.0, double(L.plot_height) / (6.0 * double(n) + 2.0)));
  // A band reaches h past its centre line: the axes and values keep that far
  // inside the plot, and the axis texts outside it, clear of the bands.
  const auto reach = static_cast<std::int32_t>(std::ceil(h));
  if (L.plot_height > 2 * reach) {
    L.top = add32(L.top, reach);
    L.plot_height = sub32(L.plot_height, 2 * reach);
  }
  write_bare_parallel_axes(svg, in.axis_names, L, "#94a3b8\" stroke-width=\"2\"", "#475569", ink_on_page("#94a3b8"),
                           L.top == layout->top ? 0 : reach);
  static constexpr std::string_view kStops[] = {"0%", "0.18", "40%", "0.45", "60%", "0.45", "100%", "0.18"};
  write_parallel_gradients(svg, in, L, "rbng", f.chart_id, kStops);
  // Every band of a series carries its name: cut as every mark's title
  // is (its one line keeps it whole).
  std::string name;
  std::size_t cut = 0;
  for (std::size_t s = 0; s < n; ++s) {
    const auto& r = in.series[s];
    const std::uint32_t c = parallel_colour(in, s);
    const auto si = static_cast<std::int64_t>(s);
    name.clear();
    std::size_t left_out = 0;
    push_tip_text(name, in.series_names[s], left_out);
    auto head = [&](std::string& to, std::string_view tag, bool whole) {
      to.append(tag);
      text::put_i(to, " data-series=\"", si);
      to.append("\" data-lbl=\"");
      if (whole) {
        text::push_xml_escaped(to, in.series_names[s]);
      } else {
        to.append(name);
        cut += left_out;
      }
    };
    // The bands of one series share their paint, written once on a group.
    svg.append("<g fill=\"url(#");
    write_parallel_gradient_id(svg, "rbng", f.chart_id, s);
    text::put_hex(svg, ")\" stroke=\"", c);
    svg.append("\" stroke-width=\"0.5\" stroke-opacity=\"0.5\">");
    for (std::size_t k = 0; k + 1 < A && k + 1 < r.size(); ++k) {
      if (is_missing(r[k]) || is_missing(r[k + 1])) continue;  // the ribbon breaks at a gap
      const double x0 = parallel_axis_x(L, k), x1 = parallel_axis_x(L, k + 1);
      const double y0 = parallel_value_y(L, k, r[k]), y1 = parallel_value_y(L, k + 1, r[k + 1]);
      const double cp = ((x0 + x1) * 0.5 - x0) * 0.6;
      head(svg, "<path", false);
      svg.append("\" d=\"");
      pair(svg, "M ", x0, y0 - h);
      pair(svg, " C ", x0 + cp, y0 - h);
      pair(svg, " ", x1 - cp, y1 - h);
      pair(svg, " ", x1, y1 - h);
      pair(svg, " L ", x1, y1 + h);
      pair(svg, " C ", x1 - cp, y1 + h);
      pair(svg, " ", x0 + cp, y0 + h);
      pair(svg, " ", x0, y0 + h);
      svg.append(" Z\"/>");
    }
    svg.append("</g>");
    std::string line;
    head(line, "\"", true);
    text::put_hex(line, "\" fill=\"none\" stroke=\"", c);
    line.append("\" stroke-width=\"2\" stroke-opacity=\"0.9\" stroke-linejoin=\"round\" points=\"");
    write_card_series_runs(svg, L, r, s, line, "\"/>");
    for (std::size_t k = 0; k < std::min(r.size(), A); ++k) {
      if (is_missing(r[k])) continue;
      const double x = parallel_axis_x(L, k), y = parallel_value_y(L, k, r[k]);
      text::put_f2(svg, "<circle cx=\"", x);
      text::put_f2(svg, "\" cy=\"", y);
      text::put_hex(svg, "\" r=\"4.5\" fill=\"", c);
      text::put_f2(svg, "\" fill-opacity=\"0.95\"/><circle cx=\"", x);
      text::put_f2(svg, "\" cy=\"", y);
      svg.append("\" r=\"2\" fill=\"#fff\" fill-opacity=\"0.6\"/>");
    }
  }
  report_tip_cut("parallel chart's", cut);
  write_parallel_cards(svg, in, *layout, false);
  write_parallel_swatch_legend(svg, in, *layout, "width=\"12\" height=\"7\" rx=\"2\"", " fill-opacity=\"0.8\"", 7,
                               "#475569");
  return close_parallel_page(std::move(f));
}

}  // namespace korv::plot
