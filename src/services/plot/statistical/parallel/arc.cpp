// Arc variant: each series a chain of level-ended curves stroked with a
// gradient of its colour, strongest mid-plot.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {
namespace {

// Gradient ids carry the chart id so charts inlined into one document keep
// their own.
void grad_id(std::string& svg, std::uint64_t chart, std::size_t s) {
  svg.append("arcg");
  text::append_uint(svg, chart);
  svg.push_back('_');
  text::append_uint(svg, s);
}

}  // namespace

std::string render_parallel_arc(const ParallelInput& in) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  const ParallelLayout& L = *layout;
  const std::size_t m = L.axis_count, n = L.series_count;
  PlotFrame f = begin_parallel_svg(in, m, n, 300);
  std::string& svg = f.out;
  const std::int32_t bottom = add32(L.top, L.plot_height);
  for (std::size_t k = 0; k < m; ++k) {
    const std::int32_t x = parallel_axis_px(L, k);
    text::put_i(svg, "<line x1=\"", x);
    text::put_i(svg, "\" y1=\"", L.top);
    text::put_i(svg, "\" x2=\"", x);
    text::put_i(svg, "\" y2=\"", bottom);
    text::put_i(svg, "\" stroke=\"#6b7280\" stroke-width=\"1\"/><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(bottom, 18));
    svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
               "fill=\"#475569\">");
    html::push_xml_escaped(svg, in.axis_names[k]);
    svg.append("</text>");
  }
  svg.append("<defs>");
  for (std::size_t s = 0; s < n; ++s) {
    const std::uint32_t c = parallel_colour(in, s);
    svg.append("<linearGradient id=\"");
    grad_id(svg, f.chart_id, s);
    text::put_i(svg, "\" gradientUnits=\"userSpaceOnUse\" x1=\"", L.left);
    text::put_i(svg, "\" y1=\"0\" x2=\"", add32(L.left, L.plot_width));
    text::put_hex(svg, "\" y2=\"0\"><stop offset=\"0%\" stop-color=\"", c);
    text::put_hex(svg, "\" stop-opacity=\"0.2\"/><stop offset=\"50%\" stop-color=\"", c);
    text::put_hex(svg, "\" stop-opacity=\"0.7\"/><stop offset=\"100%\" stop-color=\"", c);
    svg.append("\" stop-opacity=\"0.2\"/></linearGradient>");
  }
  svg.append("</defs>");
  for (std::size_t s = 0; s < n; ++s) {
    const auto& r = in.series[s];
    const std::uint32_t c = parallel_colour(in, s);
    const auto si = static_cast<std::int64_t>(s);
    for (std::size_t k = 0; k + 1 < m && k + 1 < r.size(); ++k) {
      const double x0 = parallel_axis_x(L, k), x1 = parallel_axis_x(L, k + 1);
      const double y0 = parallel_value_y(L, k, r[k]), y1 = parallel_value_y(L, k + 1, r[k + 1]);
      const double pull = ((x0 + x1) * 0.5 - x0) * 0.5;
      text::put_i(svg, "<path data-idx=\"", si);
      text::put_i(svg, "\" data-series=\"", si);
      svg.append("\" data-lbl=\"");
      html::push_xml_escaped(svg, in.series_names[s]);
      svg.append("\" fill=\"none\" stroke=\"url(#");
      grad_id(svg, f.chart_id, s);
      text::put_f2(svg, ")\" stroke-width=\"2.5\" stroke-opacity=\"0.85\" d=\"M ", x0);
      text::put_f2(svg, " ", y0);
      text::put_f2(svg, " C ", x0 + pull);
      text::put_f2(svg, " ", y0);
      text::put_f2(svg, " ", x1 - pull);
      text::put_f2(svg, " ", y1);
      text::put_f2(svg, " ", x1);
      text::put_f2(svg, " ", y1);
      svg.append("\"/>");
    }
    for (std::size_t k = 0; k < std::min(r.size(), m); ++k) {
      text::put_f2(svg, "<circle cx=\"", parallel_axis_x(L, k));
      text::put_f2(svg, "\" cy=\"", parallel_value_y(L, k, r[k]));
      text::put_hex(svg, "\" r=\"4\" fill=\"", c);
      svg.append("\" fill-opacity=\"0.9\"/>");
    }
  }
  const std::int32_t lx = add32(add32(in.width, -L.right), 14);
  for (std::size_t j = 0; j < in.series_names.size(); ++j) {
    const std::int32_t ly = add32(add32(L.top, 4), static_cast<std::int32_t>(static_cast<std::uint32_t>(j) * 20u));
    text::put_i(svg, "<rect x=\"", lx);
    text::put_i(svg, "\" y=\"", ly);
    text::put_hex(svg, "\" width=\"12\" height=\"3\" rx=\"1\" fill=\"", parallel_colour(in, j));
    text::put_i(svg, "\"/><text x=\"", add32(lx, 16));
    text::put_i(svg, "\" y=\"", add32(ly, 9));
    svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    html::push_xml_escaped(svg, in.series_names[j]);
    svg.append("</text>");
  }
  return close_parallel_page(std::move(f), in);
}

}  // namespace korv::plot
