// Circular lollipop: spokes from an inner circle, dotted value rings.
#include <algorithm>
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
  for (int k = 1; k <= 4; ++k) {
    const double rk = band * k * 0.25 + r0;
    put_f2(o, "<circle cx=\"", cx);
    put_f2(o, "\" cy=\"", cy);
    put_f2(o, "\" r=\"", rk);
    o.append("\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"0.6\" stroke-dasharray=\"2,3\"/>");
    if (!look.ring_values) continue;
    put_f2(o, "<text x=\"", chart.width * 0.5 + 4.0);
    put_f2(o, "\" y=\"", cy - rk - 2.0);
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"").append(ring_ink);
    text::put_lbl(o, "\">", sc.at(k * 0.25));
    o.append("</text>");
  }
  const std::size_t n = rows->count;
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
  out = close_svg_in_page(std::move(f));
}

}  // namespace korv::plot
