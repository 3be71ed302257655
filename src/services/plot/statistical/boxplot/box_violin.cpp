// The violin body: a mirrored Gaussian density outline with a narrow box.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/boxplot/box_bodies.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

namespace {
// Grid point k of 64 from lo over span, through halves where the span
// passes the largest double.
double violin_grid_point(double lo, double span, double hi, int k) noexcept {
  return std::isfinite(span) ? static_cast<double>(k) * (span / 63.0) + lo : span_point(lo, hi, k / 63.0);
}
}  // namespace

ViolinDensity violin_density(std::span<const double> values, double lo, double span, double hi) {
  ViolinDensity r;
  std::vector<double> x;
  x.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) x.push_back(v);
  if (x.empty()) return r;
  const double m = static_cast<double>(x.size());
  // (the shared deviation holds values near +-1e308 and spreads far below 1)
  const double sd = deviation(x, 0);
  const double hmin = 0.01 * saturated_span(0.0, span);
  double h = std::pow(m, -0.2) * (sd * 1.06);
  if (std::isnan(h) || h < hmin) h = hmin;
  const double norm = m * h * 2.5066282746310002;
  r.d.resize(64);
  for (int k = 0; k < 64; ++k) {
    const double t = violin_grid_point(lo, span, hi, k);
    double acc = 0.0;
    for (double v : x) {
      const double z = (t - v) / h;
      acc += std::exp(z * -0.5 * z);
    }
    r.d[k] = acc / norm;
    if (r.d[k] > r.dmax) r.dmax = r.d[k];  // NaN never wins
  }
  return r;
}

void write_violin_body(PlotFrame& f, const BoxCategory& c, const SkeletonGeometry& g, const BoxPlotSpec& spec) {
  const std::int32_t w = text::to_px(0.18 * g.slot);
  const std::int32_t half = text::to_px(0.42 * g.slot);
  const ViolinDensity dens = violin_density(c.values, g.axis.lo, g.axis.span, g.axis.hi);
  std::string& o = f.out;
  // A category without a finite value has no outline: "d" must start with a move.
  if (!dens.d.empty()) {
    o.append("<path d=\"");
    for (int k = 0; k < 64; ++k) {
      o.append(k == 0 ? "M " : " L ");
      text::append_int(o, sub32(c.cx, text::to_px(dens.d[k] / dens.dmax * half)));
      o.push_back(' ');
      text::append_int(o, g.axis.y(violin_grid_point(g.axis.lo, g.axis.span, g.axis.hi, k)));
    }
    for (int k = 63; k >= 0; --k) {
      o.append(" L ");
      text::append_int(o, add32(c.cx, text::to_px(dens.d[k] / dens.dmax * half)));
      o.push_back(' ');
      text::append_int(o, g.axis.y(violin_grid_point(g.axis.lo, g.axis.span, g.axis.hi, k)));
    }
    text::put_hex(o, " Z\" fill=\"", c.colour);
    text::put_hex(o, "\" fill-opacity=\"0.22\" stroke=\"", c.colour);
    o.append("\" stroke-width=\"1.4\" stroke-opacity=\"0.85\"/>");
  }
  write_box_glyph(f, c.cx, w, c.stats, c.colour, spec.fill_opacity + 0.18, spec.stroke_width, spec.notch, c.name,
                  c.index, g.axis);
  write_outlier_points(f, c.cx, c.outliers, c.colour, 3.0, g.axis);
}

}  // namespace korv::plot
