// Residuals of a line or parabola fit around a dashed zero line.
#include <cmath>
#include <limits>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/scatter/common.hpp"
#include "services/plot/statistical/scatter/regression/fits.hpp"

namespace korv::plot {

void render_scatter_residual(std::string& out, const ScatterSpec& spec) {
  // Cleared up front so that each early return, for too few points or a fit that is not
  // determined, leaves an empty result.
  out.clear();
  const std::size_t n = point_count(spec);
  if (n < 2) return;
  const std::span<const double> xs(spec.x.data(), n), ys(spec.y.data(), n);
  // The fit and the residuals are over the drawn points only.
  std::vector<double> fx, fy;
  fx.reserve(n);
  fy.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (point_present(spec, i)) {
      fx.push_back(xs[i]);
      fy.push_back(ys[i]);
    }
  const std::string_view w = spec.regression_type;
  // Kept parallel to the input, with NaN where a point is not present, so r[i] belongs to
  // spec.x[i] although fx and fy are packed.
  std::vector<double> r(n, std::numeric_limits<double>::quiet_NaN());
  // These are the names kind_of in regression.cpp takes for a parabola, so the two lists must
  // change together. Any other type, logistic included, gets the line here.
  if (w == "poly2" || w == "quadratic" || w == "polynomial2") {
    const auto q = quadratic_fit(fx, fy);
    if (!q) return;
    for (std::size_t i = 0; i < n; ++i)
      if (point_present(spec, i)) r[i] = fit_residual(*q, xs[i], ys[i]);
  } else {
    const auto lf = linear_fit(fx, fy);
    if (!lf) return;
    for (std::size_t i = 0; i < n; ++i)
      if (point_present(spec, i)) r[i] = fit_residual(*lf, xs[i], ys[i]);
  }
  // The largest absolute residual sets both ends of the y axis.
  double m = 0;
  for (double v : r)
    if (is_present(v) && std::fabs(v) > m) m = std::fabs(v);
  // (tiny residuals keep their own scale; only a perfect fit takes the unit floor)
  const double ypad = axis_span(-m, m) * 0.09;
  ScatterFrameSpec fs;
  fs.plot_width = add32(spec.width, -76);
  fs.reserve = point_bytes(spec, n);
  fs.xr = padded(point_extremes(spec, n, true), 0.06);
  // Equal ends put zero at mid-height. With m = 10 the span is 20 and the pad 1.8, so the axis
  // runs from -11.8 to 11.8.
  fs.yr = {saturated_add(-m, -ypad), saturated_add(m, ypad)};
  fs.y_first = true;
  PlotFrame f = open_scatter_frame(spec, fs);
  // The maps need the opened frame's sizes; the plot height is not set in fs.
  const AxisMap xr = fs.xr.map(f.plot_width), yr = fs.yr.map(f.plot_height);
  std::string& o = f.out;
  const std::int32_t l = f.left, t = f.top, pw = f.plot_width;
  // Zero goes through the same map as the residuals, so the line and the marks share one scale.
  const std::int32_t z = scale_py(t, yr, 0.0);
  text::put_i(o, "<line x1=\"", l);
  text::put_i(o, "\" y1=\"", z);
  text::put_i(o, "\" x2=\"", add32(l, pw));
  text::put_i(o, "\" y2=\"", z);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1.6\" stroke-dasharray=\"6,4\"/>");
  const std::uint32_t c = point_colour(spec.color_hex);
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(r[i])) continue;
    // Two indices are in use: i reads the data, d is the point's place among the drawn items and
    // becomes data-idx. A point without a place gets no mark, yet it has already counted in the
    // fit and the y range.
    const std::size_t d = spec.drawn.place_of(i);
    if (d == DrawnItems::npos) continue;
    text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(d));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_lbl(o, "\" data-kv-Residual=\"", r[i]);
    put_point_name(o, spec, spec.labels, i);
    o.append("\">");
    write_scatter_marker(o, spec.symbol, scale_px(l, xr, spec.x[i]), scale_py(t, yr, r[i]), spec.point_size,
                         c, c, spec.stroke_width, 0.7);
    o.append("</g>");
  }
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
