// Points coloured by a number on a two-colour scale, with a colour bar.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

void render_scatter_continuous_hue(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  auto [f, xr, yr] = open_point_frame(spec, n, -136);
  std::string& o = f.out;
  Extremes ve = extremes(spec.color_values, n);
  // No numeric colour value at all: a scale of [0, 1], every point low.
  if (!std::isfinite(ve.lo) && !std::isfinite(ve.hi) && !(ve.lo <= ve.hi)) ve = {0.0, 0.0};
  // (colour values however close keep their own spread)
  const double vrange = axis_span(ve.lo, ve.hi);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = i < spec.color_values.size() ? spec.color_values[i] : ve.lo;
    if (!point_present(spec, i) || is_missing(v)) continue;  // a missing colour value draws no point
    const double t = scale_position(v, ve, vrange);
    const std::uint32_t c = mix_colour(spec.color_low, spec.color_high, t);
    text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(i));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_v(o, "\" data-y=\"", spec.y[i]);
    text::put_v(o, "\" data-v=\"", v);
    put_point_name(o, spec, spec.labels, i);
    o.append("\">");
    write_scatter_marker(o, spec.symbol, scale_px(f.left, xr, spec.x[i]),
                         scale_py(f.top, yr, spec.y[i]), spec.point_size, c, c, spec.stroke_width,
                         0.82);
    o.append("</g>");
  }
  // The gradient id carries the chart id: several charts share one document
  // on composite pages.
  std::string gid = "zkschg";
  text::append_uint(gid, f.chart_id);
  const std::int32_t bx = add32(spec.width, -66), by = add32(f.top, 6);
  const std::int32_t bh = std::max(add32(f.plot_height, -12), 40);
  const std::int32_t lx = add32(spec.width, -48);
  o.append("<defs><linearGradient id=\"");
  o.append(gid);
  o.append("\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">");
  for (int k = 0; k < 8; ++k) {
    const double fk = k / 7.0;
    text::put_f2(o, "<stop offset=\"", fk);
    text::put_hex(o, "\" stop-color=\"", mix_colour(spec.color_low, spec.color_high, std::min(fk, 1.0)));
    o.append("\"/>");
  }
  o.append("</linearGradient></defs>");
  text::put_i(o, "<rect x=\"", bx);
  text::put_i(o, "\" y=\"", by);
  text::put_i(o, "\" width=\"14\" height=\"", bh);
  o.append("\" fill=\"url(#");
  o.append(gid);
  o.append(")\" stroke=\"#475569\" stroke-width=\"0.5\"/>");
  text::put_i(o, "<text x=\"", lx);
  text::put_i(o, "\" y=\"", add32(f.top, 14));
  text::put_lbl(o, "\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">", ve.hi);
  text::put_i(o, "</text><text x=\"", lx);
  text::put_i(o, "\" y=\"", add32(by, bh));
  text::put_lbl(o, "\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">", ve.lo);
  o.append("</text>");
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
