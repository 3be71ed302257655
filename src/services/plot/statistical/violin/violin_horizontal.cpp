// Horizontal violins: one band per group from top to bottom, values left to
// right, a quartile bar and a median dot above each centre line.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

void render_horizontal_violin(std::string& out, const ViolinRenderRecord& r) {
  out.clear();
  DrawnViolins drawn = drawn_violin_groups(r);
  const std::vector<ViolinGroup>& groups = drawn.groups;
  if (groups.empty()) return;
  const std::size_t n = groups.size();
  double lo = INFINITY, hi = -INFINITY;
  for (const ViolinGroup& g : groups) {
    lo = std::min(lo, g.min);
    hi = std::max(hi, g.max);
  }
  // (the values' own spread, floored only where all are equal)
  const auto [lo2, hi2] = padded_ends(lo, hi, 0.08);
  const double span = map_span(lo2, hi2);  // past the largest double near +-1e308

  const std::int32_t right = n >= 2 ? 130 : 20;
  const std::string hover = std::move(drawn.hover);
  // A group's body, marks, label and legend row.
  std::size_t svg = box_page_reserve(n, 700);
  for (const ViolinGroup& g : groups) svg = sat_add(svg, 1600 + 12 * g.label.size());
  PlotFrame f;
  f.out = alloc::take_page_buffer(sat_add(html::page_frame_size(r.title) + html::page_tail_size(hover.size()), svg));
  f.chart_id = next_chart_id();
  html::write_chart_page_head(f.out, r.title, f.chart_id);
  html::take_planned_background(f.out, f.out.size());
  f.width = r.width;
  f.height = r.height;
  // Row names take the room they need left of the plot, up to a third of
  // the page; a longer one is cut there with the whole name in its title.
  std::vector<std::string> names;
  names.reserve(n);
  for (const ViolinGroup& g : groups) names.push_back(g.label);
  constexpr std::int32_t kNameGap = 6;
  const RowNamesMargin margin = row_names_margin(names, 10.0, kNameGap, 62, r.width / 3);
  const std::int32_t L = margin.left;
  f.left = L;
  f.top = 46;
  f.plot_width = sub32(sub32(r.width, L), right);
  f.plot_height = add32(r.height, -102);
  std::string& o = f.out;
  write_svg_open(o, f.width, f.height);
  write_svg_title(o, r.title, add32(L, f.plot_width / 2), 26);
  const double pw = static_cast<double>(f.plot_width);
  const std::int32_t bottom = add32(46, f.plot_height);
  double tick_values[6], tick_xs[6];
  for (int k = 0; k <= 5; ++k) {
    const double t = static_cast<double>(k) / 5.0;
    tick_values[k] = span_point(lo2, hi2, t);
    tick_xs[k] = add32(L, text::to_px(pw * t));
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::middle, TickForm::x_rule,
                            saturated_span(lo2, hi2) / 5.0);
  for (int k = 0; k <= 5; ++k) {
    const std::int32_t x = static_cast<std::int32_t>(tick_xs[k]);
    if (k >= 1) write_v_grid_line(o, x, 46, bottom, r.gridlines);
    write_x_tick_label(o, x, add32(bottom, 14), ticks, static_cast<std::size_t>(k));
  }
  write_axis_lines(o, L, 46, f.plot_width, f.plot_height);

  auto X = [&](double v) { return add32(L, text::to_px(pw * axis_part(v, lo2, hi2, span))); };
  const double band = static_cast<double>(f.plot_height) / static_cast<double>(n);
  const std::int32_t hw = text::to_px(0.42 * band);
  const std::int32_t q = text::to_px(0.25 * static_cast<double>(hw));
  const std::uint32_t steps = r.density_steps;
  // rows too close to read are named every k-th (each card keeps its own)
  const std::size_t name_every = across_name_step(band, 10.0);
  for (std::size_t i = 0; i < n; ++i) {
    const ViolinGroup& g = groups[i];
    const std::int32_t cy = add32(46, text::to_px(static_cast<double>(i) * band + band / 2.0));
    const std::uint32_t colour = series_colour(r.palette, i);
    const std::int32_t yb = sub32(cy, q);
    const double h = violin_bandwidth(g.sorted, r.bandwidth, std::min(span, kLargestValue));
    const std::vector<double> d = kde_density_grid(g.sorted, lo2, hi2, steps, h);
    double dmax = 0.0;
    for (double v : d)
      if (v > dmax) dmax = v;
    if (!(dmax > 0.0)) dmax = 1e-12;  // (densities near 1e-309 keep their scale)
    auto off = [&](std::size_t j) { return text::to_px((d[j] / dmax) * static_cast<double>(hw)); };
    auto xj = [&](std::size_t j) {
      return add32(L, text::to_px(pw * (static_cast<double>(j) / static_cast<double>(steps))));
    };
    put_i(o, "<g data-series=\"", static_cast<std::int64_t>(i));
    o.append("\">");
    // the card the upright violin's outline shows
    write_violin_card(o, static_cast<std::int32_t>(g.index), g.label, violin_card_rows(g), false);
    o.append(" d=\"");
    for (std::size_t j = 0; j < d.size(); ++j) {
      o.append(j == 0 ? "M " : " L ");
      text::append_int(o, xj(j));
      o.push_back(' ');
      text::append_int(o, add32(cy, off(j)));
    }
    for (std::size_t j = d.size(); j-- > 0;) {
      o.append(" L ");
      text::append_int(o, xj(j));
      o.push_back(' ');
      text::append_int(o, sub32(cy, off(j)));
    }
    put_hex(o, " Z\" fill=\"", colour);
    put_f2(o, "\" fill-opacity=\"", r.outline_opacity);
    put_hex(o, "\" stroke=\"", colour);
    put_f2(o, "\" stroke-width=\"", r.outline_width);
    put_i(o, "\"/><line x1=\"", X(g.q1));
    put_i(o, "\" y1=\"", yb);
    put_i(o, "\" x2=\"", X(g.q3));
    put_i(o, "\" y2=\"", yb);
    put_i(o, "\" stroke=\"#1a202c\" stroke-width=\"6\" stroke-linecap=\"round\" stroke-opacity=\"0.85\"/><circle cx=\"",
          X(g.median));
    put_i(o, "\" cy=\"", yb);
    text::put_lbl(o, "\" r=\"2.4\" fill=\"#fff\" data-kv-Median=\"", g.median);
    o.append("\" data-lbl=\"");
    text::push_xml_escaped(o, g.label);
    o.append("\"/>");
    if (i % name_every == 0) {
      put_i(o, "<text x=\"", sub32(L, kNameGap));
      put_i(o, "\" y=\"", add32(cy, 4));
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">");
      append_row_name(o, g.label, 10.0, margin.room);
      o.append("</text>");
    }
    o.append("</g>");
  }
  write_box_legend_and_titles(f, names, r.palette, r.x_label, r.y_label, static_cast<std::uint32_t>(right));
  // (the page script reads the card rows' keys in their own case)
  out = close_svg_with_tail(std::move(f), hover, kSummaryKeys);
}

}  // namespace korv::plot
