// Two series back to back: the first grows left and the second right from a
// central label column, on one shared scale.
#include <algorithm>
#include <cmath>

#include "platform/json/json.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

using namespace bar_markup;

void render_population_pyramid(std::string& out, const BarRenderInput& in) {
  const std::size_t n = in.category_labels.size();
  if (n == 0 || in.series.size() < 2) {
    out.clear();
    return;
  }
  const BarSeries& ls = in.series[0];
  const BarSeries& rs = in.series[1];
  // Only two sides: the series past them are said, not dropped unseen.
  report_leading_drawn("bar population_pyramid", "draws", 2, in.series.size(), "series",
                       "a pyramid has two sides");

  double A = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (double v : {value_at(ls, i), value_at(rs, i)})
      if (is_present(v)) A = std::max(A, std::fabs(v));
  const double M = A > 0.0 ? A : 1e-9;  // floored only where every value is 0
  // Each side grows away from the centre by magnitude: a negative value is
  // drawn as its magnitude, so say which ones were.
  for (const BarSeries* side : {&ls, &rs})
    name_negatives("bar population_pyramid", "the side " + json::quoted_excerpt(cut_name(side->name, 40), '\'') + " draws each value's magnitude",
                   std::span<const std::string>(in.category_labels),
                   std::span<const double>(side->values).first(std::min(n, side->values.size())));
  const std::int32_t W = in.width, H = in.height;
  const std::int32_t cx = W / 2;
  const std::int32_t S = add32(std::max(W / 2, 138), -118);
  const std::int32_t inner_l = add32(cx, -48), inner_r = add32(cx, 48);
  const double B = add32(H, -86) / static_cast<double>(n);
  const double T = std::max((1.0 - in.bar_gap) * B, 2.0);
  auto length = [&](double v) {
    const double l = std::fabs(v) / M * S;
    return l > 0 ? l : 0.0;
  };
  const std::uint32_t lc = series_colour(in.palette, 0);
  const std::uint32_t rc = in.palette.size() >= 2 ? in.palette[1] : (in.palette.empty() ? series_colour(in.palette, 1) : in.palette[0]);

  // (a row's name is written once and again on its two bars' cards)
  PlotFrame page = open_svg_in_page(in.title, reserve_size(4096 + 3 * text_bytes(in.category_labels, n), 420 + 2 * (ls.name.size() + rs.name.size()), n),
                                    in.hover.empty() ? std::string("[]") : html::hover_data_json(in.hover));
  std::string& svg = page.out;
  write_svg_open_plot_area(svg, W, H, 70, 42, add32(W, -140), add32(H, -86));
  write_svg_title(svg, in.title, cx, 26);
  put_i(svg, "<line x1=\"", cx);
  put_i(svg, "\" y1=\"42\" x2=\"", cx);
  put_i(svg, "\" y2=\"", add32(H, -44));
  svg.append("\" stroke=\"#94a3b8\" stroke-width=\"1\" class=\"zk-ax-y\"/>");

  const std::int32_t tick_y = add32(H, -28);
  // (all zero: the floor M is no step worth reading, the usual form stays)
  const double tick_step = A > 0.0 ? M * 0.25 : 0.0;
  // Both halves are one axis: their ticks take one form, each half's k-th
  // tick at 2k and 2k + 1.
  double tick_values[10], tick_xs[10];
  for (int k = 0; k <= 4; ++k) {
    const std::int32_t o = text::to_px(k * 0.25 * S);
    tick_values[2 * k] = tick_values[2 * k + 1] = M * (k * 0.25);
    tick_xs[2 * k] = sub32(inner_l, o);
    tick_xs[2 * k + 1] = add32(inner_r, o);
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::middle, TickForm::two_decimals, tick_step);
  for (std::size_t k = 0; k < 10; ++k) {
    write_tick_text(svg, static_cast<std::int32_t>(tick_xs[k]), tick_y, ticks, k, kXTickPaint);
  }

  // rows too close to read are named every k-th (each bar's card keeps its own)
  const std::size_t name_every = across_name_step(B, 10.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double lv = value_at(ls, i), rv = value_at(rs, i);
    const double y = i * B + 42 + (B - T) * 0.5;
    const double ll = length(lv), lr = length(rv);
    // each bar's card names its side and its row
    const std::string_view row = in.category_labels[i];
    // A missing side draws no bar; the row and its label stay.
    if (is_present(lv)) {
      put_i(svg, "<rect data-idx=\"", static_cast<std::int64_t>(2 * i));
      svg.append("\" data-lbl=\"");
      append_card_name(svg, ls.name, row);
      put_v(svg, "\" data-v=\"", std::fabs(lv));
      put_f2(svg, "\" x=\"", inner_l - ll);
      put_f2(svg, "\" y=\"", y);
      put_f2(svg, "\" width=\"", ll);
      put_f2(svg, "\" height=\"", T);
      put_hex(svg, "\" fill=\"", lc);
      svg.append("\"/>");
    }
    if (is_present(rv)) {
      put_i(svg, "<rect data-idx=\"", static_cast<std::int64_t>(2 * i + 1));
      svg.append("\" data-lbl=\"");
      append_card_name(svg, rs.name, row);
      put_v(svg, "\" data-v=\"", std::fabs(rv));
      put_f2(svg, "\" x=\"", static_cast<double>(inner_r));
      put_f2(svg, "\" y=\"", y);
      put_f2(svg, "\" width=\"", lr);
      put_f2(svg, "\" height=\"", T);
      put_hex(svg, "\" fill=\"", rc);
      svg.append("\"/>");
    }
    if (i % name_every != 0) continue;
    put_i(svg, "<text x=\"", cx);
    put_f2(svg, "\" y=\"", (y + T * 0.5) + 3.5);
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
    // A cut name keeps whole in its title: the bars' cards name the sides.
    push_titled_name(svg, in.category_labels[i], 12);
    svg.append("</text>");
  }

  if (!in.legend_position.empty() && in.legend_position != "none") {
    put_i(svg, "<circle cx=\"", add32(cx, -60));
    put_hex(svg, "\" cy=\"24\" r=\"5\" fill=\"", lc);
    put_i(svg, "\"/><text x=\"", add32(cx, -50));
    svg.append("\" y=\"28\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
    text::push_xml_escaped(svg, ls.name);
    put_i(svg, "</text><circle cx=\"", add32(cx, 10));
    put_hex(svg, "\" cy=\"24\" r=\"5\" fill=\"", rc);
    put_i(svg, "\"/><text x=\"", add32(cx, 20));
    svg.append("\" y=\"28\" font-family=\"Arial,sans-serif\" font-size=\"11\" fill=\"#374151\">");
    text::push_xml_escaped(svg, rs.name);
    svg.append("</text>");
  }

  out = close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
