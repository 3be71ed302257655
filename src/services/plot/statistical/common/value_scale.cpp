#include "services/plot/statistical/common/value_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

namespace {
// lo + e (hi - lo), through halves where hi - lo passes the largest double;
// in units of 2^unit for an axis among the subnormal numbers.
double tick_at(double lo, double hi, double e, int unit) noexcept {
  if (unit != 0) return std::ldexp(lo, -unit) + e * (std::ldexp(hi, -unit) - std::ldexp(lo, -unit));
  return std::isfinite(hi - lo) ? lo + e * (hi - lo) : span_point(lo, hi, e);
}
}  // namespace

void write_x_value_ticks(PlotFrame& f, int n, double lo, double hi, bool grid) {
  const std::int32_t bottom = add32(f.top, f.plot_height);
  n = std::clamp(n, 1, 64);
  std::vector<double> values, xs;
  const int unit = axis_unit(lo, hi);
  for (int g = 0; g <= n; ++g) {
    values.push_back(tick_at(lo, hi, double(g) / n, unit));
    xs.push_back(add32(f.left, to_px(double(f.plot_width) * g / n)));
  }
  // the labels of one axis take one form
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::x_rule,
                            std::ldexp(saturated_span(lo, hi), -unit) / n, 9.0, unit);
  for (int g = 0; g <= n; ++g) {
    const std::int32_t x = add32(f.left, to_px(double(f.plot_width) * g / n));
    if (grid && g > 0) write_v_grid_line(f.out, x, f.top, bottom, true);
    write_x_tick_label(f.out, x, add32(bottom, 14), ticks, static_cast<std::size_t>(g));
  }
}

void write_y_value_ticks(PlotFrame& f, int n, double lo, double hi, bool grid) {
  const std::int32_t right = add32(f.left, f.plot_width);
  n = std::clamp(n, 1, 64);
  std::vector<double> values, xs;
  const int unit = axis_unit(lo, hi);
  for (int j = 0; j <= n; ++j) {
    values.push_back(tick_at(lo, hi, double(j) / n, unit));
    xs.push_back(add32(f.left, -4));
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::y_rule,
                            std::ldexp(saturated_span(lo, hi), -unit) / n, 9.0, unit);
  for (int j = 0; j <= n; ++j) {
    const double e = double(j) / n;
    const std::int32_t y = add32(f.top, to_px(f.plot_height * (1.0 - e)));
    if (grid && j > 0) write_h_grid_line(f.out, f.left, right, y, true);
    write_y_tick_label(f.out, add32(f.left, -4), add32(y, 4), ticks, static_cast<std::size_t>(j));
  }
}

namespace {

std::uint32_t channel(std::uint32_t low, std::uint32_t high, int shift, double t) noexcept {
  const double a = double((low >> shift) & 0xff), b = double((high >> shift) & 0xff);
  const double v = std::round(a + t * (b - a));
  return v > 0.0 ? static_cast<std::uint32_t>(v) : 0u;
}

}  // namespace

std::uint32_t ColourScale::at(double c) const noexcept {
  // (values past the largest double apart take their part through halves)
  double t = std::isfinite(range) ? (c - lo) / range : span_part(c, lo, hi);
  if (!(t > 0.0)) t = 0.0;  // NaN too
  if (t > 1.0) t = 1.0;
  return (channel(low, high, 16, t) << 16) | (channel(low, high, 8, t) << 8) | channel(low, high, 0, t);
}

ColourScale colour_scale_over(std::span<const double> values, std::uint32_t low, std::uint32_t high) noexcept {
  double mn = std::numeric_limits<double>::infinity(), mx = -mn;
  for (double v : values) {
    if (is_missing(v)) continue;
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
  ColourScale s;
  if (mn <= mx) {
    s.lo = mn;
    s.hi = mx;
  }
  s.range = std::max(s.hi - s.lo, 1e-9);
  s.low = low;
  s.high = high;
  return s;
}

void write_colour_bar(PlotFrame& f, const ColourScale& s, std::string_view id) {
  std::string& o = f.out;
  const std::int32_t h = std::max(sub32(f.plot_height, 12), 40);
  o.append("<defs><linearGradient id=\"").append(id).append("\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">");
  put_hex(o, "<stop offset=\"0\" stop-color=\"", s.low);
  put_hex(o, "\"/><stop offset=\"1\" stop-color=\"", s.high);
  o.append("\"/></linearGradient></defs>");
  put_i(o, "<rect x=\"", sub32(f.width, 64));
  put_i(o, "\" y=\"", add32(f.top, 6));
  put_i(o, "\" width=\"14\" height=\"", h);
  o.append("\" fill=\"url(#").append(id).append(")\" stroke=\"#475569\" stroke-width=\"0.5\"/>");
  const auto label = [&](std::int32_t y, double v) {
    put_i(o, "<text x=\"", sub32(f.width, 46));
    put_i(o, "\" y=\"", y);
    text::put_lbl(o, "\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#94a3b8\">", v);
    o.append("</text>");
  };
  label(add32(f.top, 14), s.hi);
  label(add32(add32(f.top, 6), h), s.lo);
}

}  // namespace korv::plot
