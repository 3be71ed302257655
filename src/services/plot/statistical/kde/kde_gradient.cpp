// The earlier build's gradient density chart: each series' area filled with
// a vertical gradient of its colour, fading toward the baseline, under a
// solid outline.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/hover_order.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/value_scale.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_groups.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

// Writes its own frame instead of calling open_density_frame, and replaces out only at the end, so
// a record with nothing to draw leaves out untouched.
void render_kde_gradient(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 60);
  if (!prep) return;
  const auto dens = series_densities(*prep, prep->bandwidth);
  // One maximum over all series serves both the tick labels and y_of, so the curves share a scale
  // and the highest one touches the top of the plot.
  const double dmax = density_ymax(dens);
  const auto& grid = prep->grid.points;
  const std::size_t ns = dens.size();

  // A series without a slot ahead of a slotted one is titled by its name.
  const std::string hover = html::hover_data_json(hover_in_order(spec.hover, prep->order, [&](std::size_t k) {
    // k is a drawn position, and prep->series is already in drawing order, so the name belongs to
    // the same series as the slot.
    HoverSlot s;
    s.title = prep->series[k].name;
    return s;
  }));
  PlotFrame f;
  f.chart_id = next_chart_id();
  // Each series' gradient and legend row with its name besides its curve.
  std::uint64_t svg = reserve_bytes(ns, grid.size() * 24 + 1024, 18096);
  for (const DensitySeries& s : prep->series) svg = reserve_bytes(1, svg, 6 * s.name.size());
  f.out = html::chart_page_buffer(spec.title, f.chart_id, static_cast<std::size_t>( reserve_bytes(1, svg, html::page_frame_size(spec.title) + html::page_tail_size(hover.size()))));
  f.width = std::max(spec.width, 0);
  f.height = std::max(spec.height, 0);
  f.left = 56;
  f.top = 42;
  // These margins match open_density_frame: 76 or 196 pixels across, and 94 down, which is 42
  // above the plot and 52 below.
  f.plot_width = std::max(sub32(f.width, ns == 1 ? 76 : 196), 0);
  f.plot_height = std::max(sub32(f.height, 94), 0);
  write_svg_open(f.out, f.width, f.height);
  write_svg_title(f.out, spec.title, add32(f.left, f.plot_width / 2), 26);
  write_y_value_ticks(f, 5, 0.0, dmax, spec.gridlines);
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, spec.x_label, add32(f.left, f.plot_width / 2), sub32(f.height, 4));
  write_y_axis_label(f.out, spec.y_label, 14, f.top, f.plot_height);

  std::string& o = f.out;
  o.append("<defs>");
  for (std::size_t i = 0; i < ns; ++i) {
    const std::uint32_t c = series_colour(spec.palette, i);
    // The area's fill below refers to this id by the same index, so both spellings must stay
    // equal.
    put_i(o, "<linearGradient id=\"zk-kdeg-", static_cast<std::int64_t>(i));
    // The direction is relative to the filled shape's own box, as is the SVG default, so a low
    // curve also starts at full strength at its own peak and not at the top of the plot.
    o.append("\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">");
    // Opacity falls in two straight parts, steeper at the end: 30% of the way down it is 0.575, at
    // 60% it is 0.30, and at the baseline it is 0.
    constexpr std::string_view kStops[3][2] = {{"0%", "0.85"}, {"60%", "0.30"}, {"100%", "0"}};
    for (const auto& stop : kStops) {
      o.append("<stop offset=\"").append(stop[0]);
      text::put_hex(o, "\" stop-color=\"", c);
      o.append("\" stop-opacity=\"").append(stop[1]).append("\"/>");
    }
    o.append("</linearGradient>");
  }
  o.append("</defs>");

  const double L = f.left, PW = f.plot_width, PH = f.plot_height, B = double(f.top) + PH;
  const double lo = prep->grid.lo, span = prep->grid.span, hi = prep->grid.hi;
  // (a range wider than the largest double is taken through halves)
  const bool whole = std::isfinite(span);
  const auto x_of = [&](double g) { return L + PW * axis_part(g, lo, hi, span); };
  // A density of dmax lands on the plot's top edge and 0 on the baseline B.
  const auto y_of = [&](double d) { return double(f.top) + PH - d / dmax * PH; };
  for (std::size_t i = 0; i < ns; ++i) {
    const std::uint32_t c = series_colour(spec.palette, i);
    const auto& d = dens[i];
    const std::size_t n = std::min(grid.size(), d.size());
    // Both carry the drawn index; the hover slots are moved into drawing
    // order below, so each area still shows its own input series' slot.
    open_density_group(o, i, i, prep->series[i].name);
    // The guard protects grid[0] and grid[n - 1]. The path starts on the baseline below the first
    // point, follows the curve and drops back to the baseline below the last; without these two
    // corners the fill would be cut off by a straight line between the curve's ends.
    if (n > 0) {
      put_f2(o, "<path d=\"M", x_of(grid[0]));
      put_f2(o, ",", B);
      for (std::size_t j = 0; j < n; ++j) {
        put_f2(o, " L", x_of(grid[j]));
        put_f2(o, ",", y_of(d[j]));
      }
      put_f2(o, " L", x_of(grid[n - 1]));
      put_f2(o, ",", B);
      put_i(o, " Z\" fill=\"url(#zk-kdeg-", static_cast<std::int64_t>(i));
      o.append(")\"/>");
    }
    // The outline is a separate open line, so the baseline and the sides of the area are not
    // stroked.
    o.append("<polyline points=\"");
    for (std::size_t j = 0; j < n; ++j) {
      if (j) o.push_back(' ');
      text::append_two_decimals(o, x_of(grid[j]));
      o.push_back(',');
      text::append_two_decimals(o, y_of(d[j]));
    }
    text::put_hex(o, "\" fill=\"none\" stroke=\"", c);
    o.append("\" stroke-width=\"2\" stroke-linejoin=\"round\"/></g>");
  }

  const std::int32_t below = add32(add32(f.top, f.plot_height), 14);
  double values[7], xs[7];
  for (int k = 0; k <= 6; ++k) {
    // With an infinite span the plain formula fails already at k = 0, where 0 times infinity is
    // NaN, so span_point works from the two ends instead.
    values[k] = whole ? lo + k / 6.0 * span : span_point(lo, hi, k / 6.0);
    // For a plot 724 wide, k = 3 gives 56 + 362 = 418.
    xs[k] = add32(f.left, text::to_px(PW * k / 6));
  }
  // The tick values are in the grid's units of 2^-unit, so the negated unit goes along for their
  // labels.
  const AxisTickTexts ticks(values, xs, TickAnchor::middle, TickForm::x_rule, saturated_span(lo, hi) / 6.0, 9.0,
                            -prep->grid.unit);
  for (int k = 0; k <= 6; ++k)
    write_x_tick_label(o, static_cast<std::int32_t>(xs[k]), below, ticks, static_cast<std::size_t>(k));
  // A single series has neither a key nor the wide right margin that would hold it.
  if (ns >= 2)
    write_key_column(o, KeyColumn{sub32(f.width, 128), static_cast<double>(f.top), 22.0, static_cast<double>(f.height), 14},
                     ns, [&](std::size_t j) -> std::string_view { return prep->series[j].name; },
                     [&](std::size_t j) { return series_colour(spec.palette, j); });
  out = close_svg_with_tail(std::move(f), hover);
}

}  // namespace korv::plot
