// The stacked layers, the frame and x labels of the axis-based stackplots,
// and the outline of one layer.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/stackplot/stackplot_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

namespace {

// A missing or a negative value adds nothing to the stack: the layer is flat
// there. Past the end of its series a layer is not drawn.
inline double stack_value(const NamedSeries& s, std::size_t i, int unit) noexcept {
  // Scaling by 2^-unit comes before any addition, so sums that would overflow in the data's own
  // size stay finite; unit 0 leaves the value as it is.
  const double v = std::ldexp(present_at(s.values, i, 0.0), -unit);
  return v > 0.0 ? v : 0.0;
}

// The unit (StackLayers::unit) in which sums of the stacked values stay
// finite: 0 where they already do.
int stack_unit(const StackplotSpec& spec, const StackLayers& l) noexcept {
  double top = 0.0;
  bool fits = true;
  // Trial sums at unit 0, in the same series order as the real stacking; the first position whose
  // sum is not finite ends the search.
  for (std::size_t i = 0; i < l.points && fits; ++i) {
    double run = 0.0;
    for (std::size_t s = 0; s < l.series_count; ++s)
      if (i < l.lower[s].size()) run += stack_value(spec.series[s], i, 0);
    fits = std::isfinite(run);
  }
  if (fits) return 0;
  for (std::size_t s = 0; s < l.series_count; ++s)
    for (std::size_t i = 0; i < l.lower[s].size(); ++i) top = std::max(top, stack_value(spec.series[s], i, 0));
  // The first pair brings each value below 1, the second brings a sum of series_count of them
  // below 1. With three series near 1e308, ilogb gives 1023 and 1, so the unit is 1024 + 2 = 1026:
  // each value is then under 1/4 and the sum under 3/4.
  return std::ilogb(top) + 1 + std::ilogb(static_cast<double>(l.series_count)) + 1;
}

StackLayers empty_layers(const StackplotSpec& spec) {
  const std::size_t n = spec.labels.size(), S = spec.series.size();
  StackLayers l;
  l.points = n;
  l.series_count = S;
  l.lower.resize(S);
  l.upper.resize(S);
  for (std::size_t s = 0; s < S; ++s) {
    // The shorter of the series and the labels decides how far a layer reaches: with three labels,
    // five values give three entries and two values give two. Later loops take their bounds from
    // these sizes, so values beyond the labels are never read.
    const std::size_t extent = std::min(spec.series[s].values.size(), n);
    l.lower[s].assign(extent, 0.0);
    l.upper[s].assign(extent, 0.0);
  }
  return l;
}

// Sum of the values at every position, series in order.
std::vector<double> position_totals(const StackplotSpec& spec, const StackLayers& l) {
  // Totals are in units of 2^l.unit, so the unit has to be set before this is called.
  std::vector<double> total(l.points, 0.0);
  for (std::size_t s = 0; s < l.series_count; ++s)
    for (std::size_t i = 0; i < l.lower[s].size(); ++i) total[i] += stack_value(spec.series[s], i, l.unit);
  return total;
}

}  // namespace

// Stacks the series with one running edge per position: a layer's lower edge is the edge before
// its value is added, its upper edge the one after. Gives nothing for fewer than two labels or no
// series.
std::optional<StackLayers> compute_stack_layers(const StackplotSpec& spec, bool centred) {
  const std::size_t n = spec.labels.size(), S = spec.series.size();
  if (n < 2 || S == 0) return std::nullopt;
  StackLayers l = empty_layers(spec);
  // Needs the extents from empty_layers, and must come before any edge is summed, because every
  // later stack_value call scales by it.
  l.unit = stack_unit(spec, l);
  std::vector<double> run(n, 0.0);
  // Starting at minus half the total puts the stack evenly around zero: values 2 and 4 start at -3
  // and give layers from -3 to -1 and from -1 to 3.
  if (centred) {
    run = position_totals(spec, l);
    for (double& r : run) r *= -0.5;
  }
  // The low end starts at 0, so the range takes in the zero line even if no edge goes below it.
  double lo = 0.0, hi = -INFINITY;
  for (std::size_t s = 0; s < S; ++s)
    for (std::size_t i = 0; i < l.lower[s].size(); ++i) {
      l.lower[s][i] = run[i];
      lo = std::min(lo, run[i]);
      run[i] += stack_value(spec.series[s], i, l.unit);
      l.upper[s][i] = run[i];
      hi = std::max(hi, run[i]);
    }
  l.y_min = lo;
  // A flat or empty stack gets a range of height 1, so that mapping to pixels has a span to divide
  // by.
  l.y_max = hi > lo ? hi : lo + 1.0;
  return l;
}

std::optional<StackLayers> compute_normalized_layers(const StackplotSpec& spec) {
  const std::size_t n = spec.labels.size(), S = spec.series.size();
  if (n < 2 || S == 0) return std::nullopt;
  StackLayers l = empty_layers(spec);
  l.unit = stack_unit(spec, l);
  std::vector<double> div = position_totals(spec, l);
  // A position whose total is 0 has only zero values, so the small divisor gives shares of 0 where
  // 0/0 would give NaN.
  for (double& d : div) d = d > 0.0 ? d : 1e-9;  // totals of any size give shares of 1
  std::vector<double> run(n, 0.0);
  for (std::size_t s = 0; s < S; ++s)
    for (std::size_t i = 0; i < l.lower[s].size(); ++i) {
      l.lower[s][i] = run[i];
      // Value and total carry the same unit, which cancels: 1 and 3 over a total of 4 give shares
      // 0.25 and 0.75, and the last edge reaches 1.
      run[i] += stack_value(spec.series[s], i, l.unit) / div[i];
      l.upper[s][i] = run[i];
    }
  l.y_min = 0.0;
  l.y_max = 1.0;
  // Reset only after the loop, which still needs the scaled values; the frame hands this unit to
  // the y axis, and shares are not scaled.
  l.unit = 0;  // shares
  return l;
}

DrawnItems plan_stack_positions(const StackplotSpec& spec, const StackLayers& layers, double columns) {
  const std::size_t keep = draw_allowance();
  // An empty list with the full count stands for every position.
  if (keep == kNoAllowance) return DrawnItems({}, layers.points);
  std::vector<std::span<const double>> keys, breaks;
  // The bottom edge and each upper edge are enough as keys, since a layer starts where the stack
  // below it ended. The raw values go in as breaks because the edges have missing values already
  // turned into 0 and no longer show the gaps.
  if (layers.series_count > 0) keys.emplace_back(layers.lower[0]);
  for (std::size_t s = 0; s < layers.series_count; ++s) {
    keys.emplace_back(layers.upper[s]);
    breaks.emplace_back(spec.series[s].values);
  }
  DrawnItems at(plan_line_columns(layers.points, columns, keep, {.values = keys, .breaks = breaks}), layers.points);
  note_thinned(at.size(), layers.points, "points", kDecimateForm);
  return at;
}

PlotFrame open_stack_page(const StackplotSpec& spec, const StackLayers& layers, std::size_t per_cell) {
  PlotFrame f;
  // The id and the hover text are set first because the page buffer below is opened with the id
  // and sized by the text.
  f.chart_id = next_chart_id();
  f.hover_json = spec.hover.empty() ? std::string("[]") : html::hover_data_json(spec.hover);
  // Saturating sums keep a huge points-by-series product from wrapping round to a small
  // reservation.
  std::size_t svg = capped_reserve(8192 + 12 * 256, per_cell, sat_mul(layers.points, layers.series_count));
  // Each layer's name on its card, and its points' cards: a value, a place
  // and "series — label" quoted for markup a point.
  const std::size_t labels = text_bytes(spec.labels, layers.points);
  for (const auto& s : spec.series)
    svg = sat_add(svg, sat_add(600 + 12 * s.name.size(),
                               sat_add(sat_mul(layers.points, 40 + 3 * s.name.size()), sat_mul(3, labels))));
  f.out = html::chart_page_buffer(spec.title, f.chart_id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(f.hover_json.size()), svg));
  return f;
}

PlotFrame write_stackplot_frame(const StackplotSpec& spec, const StackLayers& layers) {
  PlotFrame f = open_stack_page(spec, layers, 100);
  f.width = spec.width;
  f.height = spec.height;
  f.left = 56;
  f.top = 42;
  // The 216 is the left margin of 56 plus 160 on the right for the legend. At width 900 the plot
  // is 684 wide and ends at 740, and the legend starts at 754.
  f.plot_width = add32(spec.width, -216);
  f.plot_height = add32(spec.height, -94);
  write_svg_open_plot_area(f.out, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  const std::int32_t mid = add32(f.plot_width / 2, 56);
  write_svg_title(f.out, spec.title, mid, 26);
  write_y_value_axis(f, layers.y_min, layers.y_max, spec.gridlines, layers.unit);
  write_axis_lines(f.out, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(f.out, spec.x_label, mid, add32(f.height, -4));
  write_y_axis_label(f.out, spec.y_label, 14, f.top, f.plot_height);
  return f;
}

AxisNameStep write_stack_x_labels(PlotFrame& f, std::span<const std::string> labels, std::size_t n, double step) {
  // The last argument is n/12 rounded up, and at least 1: 30 points give 3.
  const AxisNameStep names = axis_name_step(labels, n, step, 8.0, 12, std::max<std::size_t>(1, (n + 11) / 12));
  write_axis_names(f.out, labels, n, names,
                   [&](std::size_t e) { return add32(text::to_px(static_cast<double>(e) * step), f.left); },
                   add32(add32(f.top, f.plot_height), 14), 8.0, 12,
                   "\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#6b7280\" class=\"zk-xt\">");
  return names;
}

void write_layer_cards(PlotFrame& f, const StackplotSpec& spec, const StackLayers& layers, double step,
                       const DrawnItems& at) {
  const double span = map_span(layers.y_min, layers.y_max);
  // Card indexes start after one index per layer, then take one block per series: with 3 series
  // and 10 drawn positions, series 1 starts at 13.
  const auto S = static_cast<std::int64_t>(layers.series_count);
  // the cards name the drawn positions
  const std::vector<std::string> drawn_names = texts_at(at.at, spec.labels);
  // Names are listed by drawn position, so a thinned page needs its own shortened list to keep
  // cards and names in step.
  write_card_names(f.out, at.thinned() ? std::span<const std::string>(drawn_names) : spec.labels, at.size(),
                   layers.series_count, [&](std::size_t s) { return std::string_view(spec.series[s].name); });
  for (std::size_t s = 0; s < layers.series_count; ++s) {
    const std::span<const double> own = spec.series[s].values;
    const std::span<const double> top = layers.upper[s];
    // past the layers' own indexes (one a series)
    const std::int64_t base = S + static_cast<std::int64_t>(sat_mul(s, at.size()));
    // Splits the layer into runs of drawn positions with a finite value of their own; a missing
    // value ends a run and gets no card, though the layer is still drawn flat there.
    for_each_run(
        at.within(top.size()), [&](std::size_t d) { return at[d] < own.size() && std::isfinite(own[at[d]]); },
        [&](std::size_t a, std::size_t e) {
          write_point_cards(
              f.out, base, a, e,
              [&](std::size_t d) {
                // d counts drawn positions and i is the original one, so x does not shift when
                // points are thinned out. The card sits on the layer's top edge but shows the
                // series' own value, not the stacked sum.
                const std::size_t i = at[d];
                return std::pair<double, double>(static_cast<double>(i) * step + f.left,
                                                 (1.0 - (top[i] - layers.y_min) / span) * f.plot_height + f.top);
              },
              [&](std::size_t d) { return own[at[d]]; }, s);
        });
  }
}

void write_layer_path(PlotFrame& f, const StackLayers& layers, std::size_t s, std::int32_t left, std::int32_t top,
                      std::int32_t plot_h, double step, const DrawnItems& at) {
  const double span = map_span(layers.y_min, layers.y_max);
  // Flips y, as SVG grows downwards: with a range of 0 to 10, plot_h 400 and top 42, an edge at
  // 2.5 lands at 0.75 * 400 + 42 = 342.
  auto point = [&](std::size_t i, double b) {
    text::append_two_decimals(f.out, static_cast<double>(i) * step + left);
    put_f2(f.out, ",", (1.0 - (b - layers.y_min) / span) * plot_h + top);
  };
  const std::size_t n = at.within(layers.upper[s].size());
  if (n == 0) return;
  // Writes path data only, left to right along the upper edge; the element around it is the
  // caller's.
  f.out.push_back('M');
  for (std::size_t d = 0; d < n; ++d) {
    if (d) f.out.push_back('L');
    point(at[d], layers.upper[s][at[d]]);
  }
  // Returns right to left along the lower edge so that the outline closes without crossing itself.
  // The test reads d before lowering it, which lets an unsigned counter reach 0 and stop.
  for (std::size_t d = n; d-- > 0;) {
    f.out.push_back('L');
    point(at[d], layers.lower[s][at[d]]);
  }
  f.out.push_back('Z');
}

void write_stack_legend(PlotFrame& f, const StackplotSpec& spec) {
  write_key_column(f.out, KeyColumn{add32(f.width, -146), 48.0, 18.0, static_cast<double>(f.height), 18},
                   spec.series.size(), [&](std::size_t s) -> std::string_view { return spec.series[s].name; },
                   [&](std::size_t s) { return series_colour(spec.palette, s); });
}

std::string close_stack_page(PlotFrame&& f) {
  // Taken out before the frame is moved on, so the text does not depend on a frame that has been
  // given away.
  const std::string hover_json = std::move(f.hover_json);
  return close_svg_with_tail(std::move(f), hover_json);
}

// Continues a path from p[0], which is not written here: the caller must already have placed the
// pen there. One point or none adds nothing, and two points give just the straight line.
void write_ribbon_edge(std::string& out, std::span<const Pt> p) {
  const std::size_t m = p.size();
  auto pt = [&](double x, double y) {
    text::append_two_decimals(out, x);
    put_f2(out, ",", y);
  };
  if (m <= 1) return;
  // Each inner point is a control point and each curve ends halfway to the next, so the edge bends
  // towards inner points without having to touch them. For (0,0), (10,4), (20,0) it writes a curve
  // by 10,4 to 15,2, then the line to 20,0.
  for (std::size_t j = 2; j < m; ++j) {
    out.push_back('Q');
    pt(p[j - 1].x, p[j - 1].y);
    out.push_back(' ');
    pt((p[j - 1].x + p[j].x) * 0.5, (p[j - 1].y + p[j].y) * 0.5);
  }
  out.push_back('L');
  pt(p[m - 1].x, p[m - 1].y);
}

}  // namespace korv::plot
