// Ribbon variant: translucent bands of constant thickness around S-curves
// between neighbouring axes, a centre line and dots over them.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/escape.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {
namespace {

void grad_id(std::string& svg, std::uint64_t chart, std::size_t s) {
  svg.append("rbng");
  text::append_uint(svg, chart);
  svg.push_back('_');
  text::append_uint(svg, s);
}

void pair(std::string& svg, std::string_view lead, double x, double y) {
  text::put_f2(svg, lead, x);
  text::put_f2(svg, " ", y);
}

}  // namespace

std::string render_parallel_ribbon(const ParallelInput& in) {
  const auto layout = compute_parallel_layout(in);
  if (!layout) return {};
  const ParallelLayout& L = *layout;
  const std::size_t A = L.axis_count, n = L.series_count;
  PlotFrame f = begin_parallel_svg(in, A, n, 600);
  std::string& svg = f.out;
  const std::int32_t B = add32(L.top, L.plot_height);
  for (std::size_t k = 0; k < A; ++k) {
    const std::int32_t x = parallel_axis_px(L, k);
    text::put_i(svg, "<line x1=\"", x);
    text::put_i(svg, "\" y1=\"", L.top);
    text::put_i(svg, "\" x2=\"", x);
    text::put_i(svg, "\" y2=\"", B);
    text::put_i(svg, "\" stroke=\"#94a3b8\" stroke-width=\"2\"/><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(B, 18));
    svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
               "fill=\"#475569\">");
    html::push_xml_escaped(svg, in.axis_names[k]);
    text::put_i(svg, "</text><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(B, 32));
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#94a3b8\">");
    write_range_label(svg, L.mins[k]);
    text::put_i(svg, "</text><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(L.top, -6));
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#94a3b8\">");
    write_range_label(svg, L.maxs[k]);
    svg.append("</text>");
  }
  const double h = std::min(12.0, std::max(2.0, double(L.plot_height) / (6.0 * double(n) + 2.0)));
  svg.append("<defs>");
  for (std::size_t s = 0; s < n; ++s) {
    const std::uint32_t c = parallel_colour(in, s);
    svg.append("<linearGradient id=\"");
    grad_id(svg, f.chart_id, s);
    text::put_i(svg, "\" gradientUnits=\"userSpaceOnUse\" x1=\"", L.left);
    text::put_i(svg, "\" y1=\"0\" x2=\"", add32(L.left, L.plot_width));
    text::put_hex(svg, "\" y2=\"0\"><stop offset=\"0%\" stop-color=\"", c);
    text::put_hex(svg, "\" stop-opacity=\"0.18\"/><stop offset=\"40%\" stop-color=\"", c);
    text::put_hex(svg, "\" stop-opacity=\"0.45\"/><stop offset=\"60%\" stop-color=\"", c);
    text::put_hex(svg, "\" stop-opacity=\"0.45\"/><stop offset=\"100%\" stop-color=\"", c);
    svg.append("\" stop-opacity=\"0.18\"/></linearGradient>");
  }
  svg.append("</defs>");
  for (std::size_t s = 0; s < n; ++s) {
    const auto& r = in.series[s];
    const std::uint32_t c = parallel_colour(in, s);
    const auto si = static_cast<std::int64_t>(s);
    auto head = [&](std::string_view tag) {
      svg.append(tag);
      text::put_i(svg, " data-idx=\"", si);
      text::put_i(svg, "\" data-series=\"", si);
      svg.append("\" data-lbl=\"");
      html::push_xml_escaped(svg, in.series_names[s]);
    };
    for (std::size_t k = 0; k + 1 < A && k + 1 < r.size(); ++k) {
      const double x0 = parallel_axis_x(L, k), x1 = parallel_axis_x(L, k + 1);
      const double y0 = parallel_value_y(L, k, r[k]), y1 = parallel_value_y(L, k + 1, r[k + 1]);
      const double cp = ((x0 + x1) * 0.5 - x0) * 0.6;
      head("<path");
      svg.append("\" fill=\"url(#");
      grad_id(svg, f.chart_id, s);
      text::put_hex(svg, ")\" stroke=\"", c);
      svg.append("\" stroke-width=\"0.5\" stroke-opacity=\"0.5\" d=\"");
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
    head("<polyline");
    text::put_hex(svg, "\" fill=\"none\" stroke=\"", c);
    svg.append("\" stroke-width=\"2\" stroke-opacity=\"0.9\" stroke-linejoin=\"round\" points=\"");
    write_series_points(svg, L, r);
    svg.append("\"/>");
    for (std::size_t k = 0; k < std::min(r.size(), A); ++k) {
      const double x = parallel_axis_x(L, k), y = parallel_value_y(L, k, r[k]);
      text::put_f2(svg, "<circle cx=\"", x);
      text::put_f2(svg, "\" cy=\"", y);
      text::put_hex(svg, "\" r=\"4.5\" fill=\"", c);
      text::put_f2(svg, "\" fill-opacity=\"0.95\"/><circle cx=\"", x);
      text::put_f2(svg, "\" cy=\"", y);
      svg.append("\" r=\"2\" fill=\"#fff\" fill-opacity=\"0.6\"/>");
    }
  }
  const std::int32_t lx = add32(add32(in.width, -L.right), 14);
  for (std::size_t j = 0; j < in.series_names.size(); ++j) {
    const std::int32_t ly = add32(add32(L.top, 4), static_cast<std::int32_t>(static_cast<std::uint32_t>(j) * 20u));
    text::put_i(svg, "<rect x=\"", lx);
    text::put_i(svg, "\" y=\"", ly);
    text::put_hex(svg, "\" width=\"12\" height=\"7\" rx=\"2\" fill=\"", parallel_colour(in, j));
    text::put_i(svg, "\" fill-opacity=\"0.8\"/><text x=\"", add32(lx, 16));
    text::put_i(svg, "\" y=\"", add32(ly, 7));
    svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    html::push_xml_escaped(svg, in.series_names[j]);
    svg.append("</text>");
  }
  return close_parallel_page(std::move(f), in);
}

}  // namespace korv::plot
