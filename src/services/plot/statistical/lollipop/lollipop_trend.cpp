// Trend lollipop: colour-mapped stems, a moving-average line and an arrow
// at the row of largest magnitude.
#include <algorithm>
#include <cmath>
#include <span>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {
namespace {

using text::put_hex;
using text::put_i;
using text::to_px;

// Cuts the fraction off rather than rounding. Both ends are clamped first because casting a double
// that a 32-bit unsigned cannot hold is undefined in C++.
std::uint32_t channel(double v) noexcept {
  if (!(v >= 0.0)) return 0;  // NaN and negatives
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(v);
}

// Blends from a grey at zero to orange for positive values and blue for negative ones, by the
// share of peak that v reaches. At v = 0 the channels are 203, 213, 225; at v = peak they are 224,
// 90, 32; at v = -peak 33, 150, 243. The peak must be above zero, which the renderer ensures with
// its floor of 1e-9.
std::uint32_t trend_colour(double v, double peak) noexcept {
  double t = std::fabs(v) / peak;
  if (t > 1.0) t = 1.0;
  std::uint32_t r, g, b;
  if (v >= 0.0) {
    r = channel(203 + 21 * t), g = channel(213 - 123 * t), b = channel(225 - 193 * t);
  } else {
    r = channel(203 - 170 * t), g = channel(213 - 63 * t), b = channel(225 + 18 * t);
  }
  // Packed as 0xRRGGBB: 224, 90, 32 gives 0xE05A20. No channel passes 243 while t is within 0 to
  // 1, so none carries into its neighbour.
  return r * 65536u + g * 256u + b;
}

}  // namespace

// Centred moving mean, one entry per value, or empty below three values. The thinning step calls
// it on all rows before any are dropped; the renderer calls it only when the chart brings no mean
// of matching length.
std::vector<double> lollipop_moving_mean(std::span<const double> values) {
  const std::size_t n = values.size();
  if (n < 3) return {};
  // w is the half width, so a full window spans 2w + 1 rows: 3 rows below n = 48, 5 from 48 and 7
  // from 72 on. With n = 60, n / 12 is 5 and w is 2.
  const std::size_t w = std::min<std::size_t>(7, std::max<std::size_t>(3, n / 12)) / 2;
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The window is cut at both ends instead of shifted, so with w = 1 row 0 averages rows 0 and 1
    // only. The test comes before the subtraction because i - w would wrap around in unsigned
    // arithmetic.
    const std::size_t a = i >= w ? i - w : 0;
    const std::size_t b = std::min(n, i + w + 1);
    // (summed in units of a power of two where the sum passes the largest
    // double)
    out[i] = present_mean(values.subspan(a, b - a));
  }
  return out;
}

void render_lollipop_trend(std::string& out, const LollipopChart& chart) {
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  const std::size_t n = rows->count;
  PlotFrame f = open_lollipop_frame(chart, 56, 42, 24, lollipop_bottom_margin(n));
  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height, B = add32(T, PH);
  const LollipopScale sc = zero_scale(*rows);
  const RealSlots slots(L, PW, n);
  const auto xpos = [&](std::size_t i) { return slots.centre(i); };
  // SVG's y grows downwards, so heights are taken off the bottom edge B. Stems start at y0, the
  // height of zero, and so run down for negative values.
  const auto ypos = [&](double v) { return sub32(B, to_px(sc.part(v) * PH)); };
  const std::int32_t y0 = sub32(B, to_px(sc.part(0.0) * PH));
  double peak = 0.0;
  for (double v : rows->values)
    if (is_present(v) && std::fabs(v) > peak) peak = std::fabs(v);
  // A chart of zeros would otherwise divide 0 by 0 in trend_colour, and the NaN would turn its
  // channels to 0, which is black instead of grey.
  if (peak < 1e-9) peak = 1e-9;
  std::size_t h = 0;
  // Starting below zero lets a present 0 win over no value. The strict comparison keeps the first
  // of equal magnitudes: for -5, 5 the callout goes to row 0.
  double best = -1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = std::fabs(rows->values[i]);
    if (is_present(a) && a > best) best = a, h = i;
  }

  for (int k = 0; k <= 5; ++k) write_h_grid_line(f.out, L, add32(L, PW), sub32(B, to_px(double(k) * PH / 5)), chart.gridlines);
  write_y_axis_label(f.out, chart.y_label, 12, T, PH);
  write_lollipop_y_ticks(f, sc);
  write_axis_lines(f.out, L, T, PW, PH);
  std::string& o = f.out;
  // (a thinned page's line is the whole rows' moving mean at the rows drawn)
  std::vector<double> own;
  // (of the rows drawn: values past the labels are no rows)
  if (chart.moving_mean.size() != n) own = lollipop_moving_mean(std::span<const double>(rows->values).first(n));
  const std::span<const double> moving = chart.moving_mean.size() == n ? chart.moving_mean : own;
  // A mean handed over by thinning is drawn even when fewer than three rows are left, since it was
  // computed from the whole series.
  if (moving.size() == n && (n >= 3 || !chart.moving_mean.empty())) {
    o.append("<path fill=\"none\" stroke=\"#94a3b8\" stroke-width=\"1.6\" stroke-dasharray=\"5,3\" opacity=\"0.7\" d=\"");
    // pen says whether the last row had a mean, so a gap makes the next point start a new subpath;
    // any only governs the separating space. Means 1, NaN, 2, 3 come out as M, M, L.
    bool pen = false, any = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double mean = moving[i];
      if (std::isnan(mean)) {
        pen = false;
        continue;
      }
      if (any) o.push_back(' ');
      slots.put(o, pen ? "L" : "M", xpos(i));
      put_i(o, ",", ypos(mean));
      pen = any = true;
    }
    o.append("\"/>");
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (is_missing(rows->values[i])) {  // no stem or head; the category keeps its slot
      write_lollipop_category(f, *rows, i, to_px(xpos(i)), add32(B, 14));
      continue;
    }
    const std::uint32_t c = trend_colour(rows->values[i], peak);
    const double at = xpos(i);
    const std::int32_t y = ypos(rows->values[i]);
    // The stem's tag is left inside an open attribute value: the next append begins with its
    // closing quote, so nothing may be written between the two.
    open_lollipop_stem(f, *rows, i, slots, at, y0, at, y);
    put_hex(o, "\" stroke=\"", c);
    o.append("\" stroke-width=\"2\"/>");
    write_lollipop_head(f, *rows, i, slots, at, y, i == h ? 6 : 4, c);
    write_lollipop_category(f, *rows, i, to_px(at), add32(B, 14));
  }
  // The peak's callout, when any value is present.
  if (is_missing(rows->values[h])) {
    out = close_svg_in_page(std::move(f));
    return;
  }
  const std::int32_t x = to_px(xpos(h)), yh = ypos(rows->values[h]);
  // The callout goes above the head only if the head is more than 30 px below the plot's top. With
  // T = 42, a head at 100 gets an arrow from 76 to 92 and text at 66; one at 60 gets an arrow from
  // 84 up to 68 and text at 104.
  const bool above = yh > add32(T, 30);
  const std::int32_t ys = add32(yh, above ? -24 : 24), ye = add32(yh, above ? -8 : 8), yl = add32(yh, above ? -34 : 44);
  put_i(o, "<path fill=\"none\" stroke=\"#1e293b\" stroke-width=\"1.3\" marker-end=\"url(#zk-lollipop-arrowhead)\" d=\"M", x);
  put_i(o, ",", ys);
  put_i(o, " L", x);
  put_i(o, ",", ye);
  o.append("\"/><defs><marker id=\"zk-lollipop-arrowhead\" markerWidth=\"7\" markerHeight=\"7\" refX=\"5\" refY=\"3\" "
           "orient=\"auto\"><path d=\"M0,0 L6,3 L0,6 Z\" fill=\"#1e293b\"/></marker></defs>");
  put_i(o, "<text x=\"", x);
  put_i(o, "\" y=\"", yl);
  o.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
           "font-weight=\"700\" fill=\"#1e293b\">");
  // the name is cut so that the callout with its value stays on the page
  std::string value;
  text::put_lbl(value, " (", rows->values[h]);
  value.push_back(')');
  append_name_on_page(o, rows->labels[h], 10.0, x, TickAnchor::middle, f.width, true, value);
  o.append("</text>");
  out = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
