// Circular lollipop: spokes from an inner circle, dotted value rings.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/lollipop/lollipop.hpp"
#include "services/plot/statistical/common/missing.hpp"

namespace korv::plot {

namespace {

// Whether the segment from (ax, ay) to (bx, by), widened by `half` on each
// side, meets the box x0..x1, y0..y1 (the box grown by `half`, clipped).
bool segment_meets_box(double ax, double ay, double bx, double by, double half, double x0, double y0, double x1,
                       double y1) noexcept {
  x0 -= half, y0 -= half, x1 += half, y1 += half;
  double lo = 0.0, hi = 1.0;
  const double d[2] = {bx - ax, by - ay};
  const double from[2] = {ax, ay}, min[2] = {x0, y0}, max[2] = {x1, y1};
  for (int j = 0; j < 2; ++j) {
    if (d[j] == 0.0) {
      if (from[j] < min[j] || from[j] > max[j]) return false;
      continue;
    }
    double t0 = (min[j] - from[j]) / d[j], t1 = (max[j] - from[j]) / d[j];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  return true;
}

// Whether a disc of radius r about (x, y) meets the box x0..x1, y0..y1.
bool disc_meets_box(double x, double y, double r, double x0, double y0, double x1, double y1) noexcept {
  const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
  return dx * dx + dy * dy < r * r;
}

}  // namespace

void render_lollipop_circular(std::string& out, const LollipopChart& chart) {
  using text::put_f2;
using text::put_v;
  auto rows = prepare_lollipop_rows(chart);
  if (!rows) return out.clear();
  PlotFrame f =
      open_svg_in_page(chart.title, 4096 + 1024 * rows->count, html::hover_data_json(chart.hover_slots));
  std::string& o = f.out;
  write_svg_open_plot_area(o, chart.width, chart.height, 0, 0, chart.width, chart.height);
  write_svg_title(o, chart.title, chart.width / 2, 26);
  const build::LollipopForms& look = lollipop_look();
  const double cx = chart.width * 0.5;
  const double cy = chart.height * 0.5 + 10.0;
  // The top row name (10 px, its baseline 3 px below the rim's reach) ends
  // below the title's line at 34, or the page's top edge.
  const double top = chart.title.empty() ? 0.0 : 34.0;
  const double R = std::min(double(std::min(chart.width, chart.height)) * 0.42,
                            std::max(cy - top - look.rim_label_reach - 5.0, 0.0));
  const double r0 = 0.32 * R;
  const double band = R - r0;
  // The zero scale of the other lollipops; rows that reach 1 in size keep
  // their rings up to 1 at least, as their pages always had.
  LollipopScale sc = zero_scale(*rows);
  if (sc.hi < 1.0 && -sc.lo >= 1.0) sc = {sc.lo, 1.0 - sc.lo, 1.0};
  const double rim = R + look.rim_label_reach;
  const std::string_view ring_ink = ink_on_page("#94a3b8");
  const std::string_view name_ink = ink_on_page("#475569");
  const std::size_t n = rows->count;
  const auto spoke_end = [&](std::size_t i) {
    const double a = (double(i) * 6.283185307179586) / double(n) + (-1.5707963267948966);
    const double t = std::clamp(sc.part(rows->values[i]), 0.0, 1.0);
    return std::array<double, 3>{std::cos(a), std::sin(a), t * band + r0};
  };
  // A ring value stands by the top spoke; where a spoke or its head reaches
  // into it (by more than the pixel a glyph's bearing leaves clear), it is
  // written after the spokes, haloed in the page's colour.
  std::array<std::string, 4> ring_value;
  std::array<bool, 4> crossed{};
  if (look.ring_values)
    for (int k = 1; k <= 4; ++k) {
      const double rk = band * k * 0.25 + r0;
      text::append_label(ring_value[k - 1], sc.at(k * 0.25));
      const double x0 = cx + 5.0, x1 = x0 + number_text_width(ring_value[k - 1], 8.0) - 2.0;
      const double y1 = cy - rk - 3.0, y0 = y1 - 6.0;
      for (std::size_t i = 0; i < n && !crossed[k - 1]; ++i) {
        if (!is_present(rows->values[i])) continue;
        const auto [c, s, r] = spoke_end(i);
        crossed[k - 1] = segment_meets_box(r0 * c + cx, r0 * s + cy, c * r + cx, r * s + cy, 1.2, x0, y0, x1, y1) ||
                         disc_meets_box(c * r + cx, r * s + cy, 5.0, x0, y0, x1, y1);
      }
    }
  const auto write_ring_value = [&](int k, bool haloed) {
    const double rk = band * k * 0.25 + r0;
    put_f2(o, "<text x=\"", chart.width * 0.5 + 4.0);
    put_f2(o, "\" y=\"", cy - rk - 2.0);
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"").append(ring_ink);
    o.push_back('"');
    if (haloed) append_page_halo(o);
    o.push_back('>');
    o.append(ring_value[k - 1]).append("</text>");
  };
  for (int k = 1; k <= 4; ++k) {
    const double rk = band * k * 0.25 + r0;
    put_f2(o, "<circle cx=\"", cx);
    put_f2(o, "\" cy=\"", cy);
    put_f2(o, "\" r=\"", rk);
    o.append("\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"0.6\" stroke-dasharray=\"2,3\"/>");
    if (look.ring_values && !crossed[k - 1]) write_ring_value(k, false);
  }
  const auto colours = lollipop_row_colors(chart, rows->groups, n);
  // Names on the rim written level: one needs its widest shown form (cut to
  // 12 bytes) and a gap along the rim.
  double widest = 0.0;
  std::string shown;
  for (std::size_t i = 0; i < n; ++i) {
    shown.clear();
    push_marked_name(shown, rows->labels[i], 12);
    widest = std::max(widest, name_text_width(shown, 10.0));
  }
  const std::size_t every = label_step(6.283185307179586 * rim / double(n), widest + 2.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = rows->values[i];
    const std::string& label = rows->labels[i];
    const double a = (double(i) * 6.283185307179586) / double(n) + (-1.5707963267948966);
    const double c = std::cos(a), s = std::sin(a);
    double t = sc.part(v);
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    const double r = t * band + r0;
    if (is_present(v)) {  // a missing value has no spoke; its label stays
      text::put_i(o, "<line data-idx=\"", static_cast<std::int64_t>(rows->order[i]));
      put_v(o, "\" data-y=\"", v);
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, label);
      put_f2(o, "\" x1=\"", r0 * c + cx);
      put_f2(o, "\" y1=\"", r0 * s + cy);
      put_f2(o, "\" x2=\"", c * r + cx);
      put_f2(o, "\" y2=\"", r * s + cy);
      text::put_hex(o, "\" stroke=\"", colours[i]);
      o.append("\" stroke-width=\"2.4\" stroke-linecap=\"round\"/>");
      put_f2(o, "<circle cx=\"", c * r + cx);
      put_f2(o, "\" cy=\"", r * s + cy);
      text::put_hex(o, "\" r=\"5\" fill=\"", colours[i]);
      o.append("\"/>");
    }
    // A name on the rim may cross the head of a spoke that reaches it: the
    // name is wider than the dot, so it reads on the page, with a halo over
    // the dot.
    // (the last kept name keeps a whole step before the first, round the rim)
    if (i % every != 0 || (every > 1 && i != 0 && i + every > n)) continue;
    const bool on_head = is_present(v) && std::abs(rim - r) < 5.0;
    put_f2(o, "<text x=\"", c * rim + cx);
    put_f2(o, "\" y=\"", s * rim + cy + 3.0);
    o.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
             "fill=\"");
    o.append(name_ink).push_back('"');
    if (on_head) append_page_halo(o);
    o.push_back('>');
    push_marked_name(o, label, 12);
    o.append("</text>");
  }
  for (int k = 1; k <= 4; ++k)
    if (look.ring_values && crossed[k - 1]) write_ring_value(k, true);
  out = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
