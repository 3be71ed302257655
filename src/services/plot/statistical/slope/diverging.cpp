// Diverging slope: one horizontal bar per row from a dashed centre line,
// right for a rise and left for a fall, its length proportional to the
// change. Rows keep bands of at least 8 pixels; when they need more room than
// the plot has, the drawing grows taller so that no row runs off it.
#include <algorithm>
#include <cmath>

#include "platform/text/escape.hpp"
#include "services/plot/html/hover/css_value.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/slope/slope_marks.hpp"

namespace korv::plot {

using text::put_i;
using text::to_px;

void render_slope_diverging(std::string& out, const SlopeRenderSpec& spec) {
  auto l = layout_slope(spec.labels, spec.left_values, spec.right_values, spec.sort_mode, spec.width, spec.height);
  if (!l) return;
  const std::size_t n = l->count;
  std::vector<double> d(n);
  bool halves = false;
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = l->right_values[i] - l->left_values[i];
    halves = halves || (std::isinf(d[i]) && slope::row_complete(*l, i));
  }
  // A change past the largest double (a row from near -1e308 to near
  // +1e308): every bar is measured in half changes, which stay finite.
  std::vector<double> m(d);
  if (halves)
    for (std::size_t i = 0; i < n; ++i) m[i] = l->right_values[i] * 0.5 - l->left_values[i] * 0.5;
  double M = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    if (is_present(m[i]) && std::fabs(m[i]) > M) M = std::fabs(m[i]);
  const double D = M > 0.0 ? M : 1e-12;  // changes of any size are measured against the largest

  std::int32_t height = spec.height;
  double h = std::max(static_cast<double>(l->plot_height) / static_cast<double>(n), 8.0);
  if (h * static_cast<double>(n) > l->plot_height) {
    l->plot_height = to_px(h * static_cast<double>(n));
    height = sat_add32(sat_add32(l->top, l->plot_height), 30);
  }
  PlotFrame f = slope::open_slope_page(spec, *l, 460);
  std::string& svg = f.out;
  write_svg_open_titled(svg, spec.title, spec.width, height, 26);

  const std::int32_t C = spec.width / 2;
  const std::int32_t bottom = sat_add32(l->top, l->plot_height);
  put_i(svg, "<line x1=\"", C);
  put_i(svg, "\" y1=\"", l->top);
  put_i(svg, "\" x2=\"", C);
  put_i(svg, "\" y2=\"", bottom);
  svg.append("\" stroke=\"#94a3b8\" stroke-width=\"1.4\" stroke-dasharray=\"4,3\"/>");
  put_i(svg, "<text x=\"", C);
  put_i(svg, "\" y=\"", sat_add32(l->top, -10));
  svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"12\" font-weight=\"700\" "
             "fill=\"#374151\">&#916; (");
  text::push_xml_escaped(svg, spec.right_title);
  svg.append(" - ");
  text::push_xml_escaped(svg, spec.left_title);
  svg.append(")</text>");

  const std::int64_t half = (static_cast<std::int64_t>(l->x_right) - l->x_left) / 2 - 30;
  for (std::size_t i = 0; i < n; ++i) {
    const bool rise = d[i] >= 0.0;
    const std::string_view colour = rise ? slope::RISE : slope::FALL;
    const std::int32_t y0 = to_px(static_cast<double>(i) * h), y1 = to_px(static_cast<double>(i + 1) * h);
    const auto cy = static_cast<std::int32_t>((2 * static_cast<std::int64_t>(l->top) + y0 + y1) / 2);
    const std::int32_t w = to_px(std::fabs(m[i] / D) * static_cast<double>(half));
    // A row without both values keeps its band and label but draws no bar.
    const bool complete = slope::row_complete(*l, i);
    if (complete) {
      slope::open_row_mark(svg, "rect", i, l->labels[i]);
      put_i(svg, " x=\"", rise ? C : sat_add32(C, -static_cast<std::int64_t>(w)));
      put_i(svg, "\" y=\"", sat_add32(sat_add32(l->top, y0), 2));
      put_i(svg, "\" width=\"", std::max(w, 1));
      put_i(svg, "\" height=\"", std::max(sat_add32(sat_add32(y1, -static_cast<std::int64_t>(y0)), -4), 2));
      svg.append("\" rx=\"3\" fill=\"");
      svg.append(colour);
      svg.append("\" opacity=\"0.85\"/>");
    }
    const std::int32_t ny = sat_add32(cy, 4);
    put_i(svg, "<text x=\"", sat_add32(C, rise ? -8 : 8));
    put_i(svg, "\" y=\"", ny);
    svg.append(rise ? "\" text-anchor=\"end\"" : "\" text-anchor=\"start\"");
    svg.append(" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
    // Cut with an ellipsis where the page's edge comes first (the bar's card holds it whole).
    const double name_room = (rise ? static_cast<double>(C) - 8.0 : static_cast<double>(spec.width) - C - 8.0) - 2.0;
    append_fitted_name(svg, l->labels[i], 10.0, name_room, 14);
    svg.append("</text>");
    if (!spec.show_text || !complete) continue;
    const std::int32_t tx =
        rise ? sat_add32(sat_add32(C, w), 6) : sat_add32(sat_add32(C, -static_cast<std::int64_t>(w)), -6);
    // The change in its own form where that fits between the bar's end and
    // the page's edge; else the compact label, smaller if need be, or none.
    const double room = (rise ? static_cast<double>(spec.width) - tx : static_cast<double>(tx)) - 2.0;
    std::string change(d[i] > 0.0 ? "+" : "");
    // (a change past the largest double written from its half)
    if (std::isfinite(d[i])) text::append_label(change, d[i]);
    else append_scaled_number(change, m[i], 1);
    double px = 10.0;
    if (number_text_width(change, px, true) > room && std::isfinite(d[i])) {
      change.resize(d[i] > 0.0 ? 1 : 0);
      text::append_compact_label(change, d[i]);
    }
    if (number_text_width(change, px, true) > room) {
      const double wide = number_text_width(change, px, true);
      if (wide > room) px = std::floor(px * room / wide * 2.0) / 2.0;
      if (px < kValueSmallestPx) continue;
    }
    put_i(svg, "<text x=\"", tx);
    put_i(svg, "\" y=\"", ny);
    svg.append(rise ? "\" text-anchor=\"start\"" : "\" text-anchor=\"end\"");
    svg.append(" font-family=\"Arial,sans-serif\" font-size=\"");
    if (px == 10.0) svg.append("10");
    else text::append_fixed(svg, px, 1);
    // the direction's colour where it reads on the page, else that colour moved toward the ink rule's
    svg.append("\" font-weight=\"700\" fill=\"");
    const std::uint32_t own = *html::opaque_rgb(colour), ink = hued_ink_on_page(own);
    if (ink == own) svg.append(colour);
    else text::append_hex_rgb(svg, ink);
    svg.append("\">");
    svg.append(change);
    svg.append("</text>");
  }
  slope::close_slope(out, std::move(f));
}

}  // namespace korv::plot
