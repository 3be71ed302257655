/*
 * Draws a bar at the mean of each category that has values, with a narrower box of its quartiles,
 * a whisker line and a median line laid over it. Series i belongs to category i, and entries past
 * the shorter list are left out. The statistics of all groups are worked out first, because their
 * whiskers and outliers together set the one value scale. That scale takes in 0, and the ticks,
 * bars and boxes are all placed by it. The page is then built in a frame that takes over the
 * output string and gives it back on closing.
 */
#include "services/plot/statistical/bar/distribution.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_input.hpp"
#include "services/plot/statistical/boxplot/box_stats.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {
namespace {

using bar_markup::put_f2;
using bar_markup::put_hex;
using bar_markup::put_i;

// NaN never wins against a number.
void widen(double v, double& lo, double& hi) {
  // A comparison with NaN is false, so a NaN v leaves a numeric end alone, while the isnan test
  // lets a number replace an end that is NaN.
  if (v < lo || std::isnan(lo)) lo = v;
  if (v > hi || std::isnan(hi)) hi = v;
}

// Category names under the plot are cut as a box plot's are (its bar's
// card keeps the whole), leaning inward at the svg's edges.
constexpr std::size_t kNameLimit = 22;

// `right` is the right end of the name written before: a name leaning
// inward at the svg's edge takes more than the step's share, and one that
// would meet it is left to its bar's card.
void write_category_label(std::string& o, double cx, std::int32_t y, std::string_view label, std::string& shown,
                          double& right) {
  // The caller's string is refilled for each name, which saves building a new one per category.
  shown = marked_name(label, kNameLimit);
  const std::string_view anchor = name_anchor(shown, cx, 10.0);
  const double w = name_text_width(shown, 10.0);
  // Lean is the share of the name's width that lies left of cx.
  const double lean = anchor == "start" ? 0.0 : anchor == "end" ? 1.0 : 0.5;
  // A centred name 40 px wide at cx 100 spans 80 to 120, so it needs the last one to end at least
  // kNameGap before 80. Returning before right is moved means a dropped name takes no room from
  // the next.
  if (cx - lean * w < right + kNameGap) return;
  right = cx + (1.0 - lean) * w;
  put_f2(o, "<text x=\"", cx);
  put_i(o, "\" y=\"", y);
  o.append("\" text-anchor=\"").append(anchor);
  o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
  text::push_xml_escaped(o, shown);
  o.append("</text>");
}

}  // namespace

void render_distribution_bar(std::string& out, const BarRenderInput& in) {
  const std::size_t n = std::min(in.category_labels.size(), in.series.size());
  if (n == 0) return;
  std::vector<BoxStats> stats;
  stats.reserve(n);
  // Groups without values keep their entry too, so stats, labels and series share one index.
  for (std::size_t i = 0; i < n; ++i) stats.push_back(box_stats(in.series[i].values));

  double smallest = INFINITY, largest = -INFINITY;
  for (const BoxStats& s : stats) {
    if (s.n == 0) continue;  // every value missing
    widen(s.whisker_low, smallest, largest);
    widen(s.whisker_high, smallest, largest);
    // Outliers widen the range as well, so the scale is not cut at the whiskers.
    for (double v : s.outliers) widen(v, smallest, largest);
  }
  // When no group has a value the ends are still infinite, and an axis from 0 to 1 stands in.
  if (!std::isfinite(smallest) || !std::isfinite(largest)) {
    smallest = 0.0;
    largest = 1.0;
  }
  // The pad is 6% of the spread at each end, and 0 is then forced into the range. For values from
  // 10 to 60 with a spread of 50 the pad is 3: the top is 63, and the bottom is 0 because 7 lies
  // above it.
  const double pad = padded_spread(smallest, largest) * 0.06;
  const double value_top = std::max(saturated_add(largest, pad), 0.0);
  const double value_bottom = std::min(saturated_add(smallest, -pad), 0.0);
  // (past the largest double, for values near +-1e308, through halves)
  const double value_span = value_top - value_bottom > 0.0 ? value_top - value_bottom : 1.0;
  // Gives 0 at the top of the plot and 1 at the bottom. On a scale from 0 to 63 the value 21 lies
  // two thirds of the way down.
  const auto down_from_top = [&](double v) {
    return std::isfinite(value_span) ? (value_top - v) / value_span : span_ratio(v, value_top, value_bottom, value_top);
  };

  const std::int32_t W = in.width, H = in.height, left = 56, top = 42;
  const std::int32_t pw = add32(W, -56), ph = add32(H, -94);
  // Built before the page is opened, since its size goes into the opening call.
  const std::string hover = html::hover_data_json(in.hover);
  const std::uint64_t id = next_chart_id();
  out = open_bar_page(in.title, id, bar_markup::reserve_size(18096 + 4 * bar_markup::text_bytes(in.labels, n), 600, n),
                      hover.size());
  // The page moves into the frame here and o refers to the frame's string, so nothing may write to
  // out until the close below.
  PlotFrame f{std::move(out), id, W, H, left, top, pw, ph};
  std::string& o = f.out;
  write_svg_open_plot_area(o, W, H, left, top, pw, ph);
  write_svg_title(o, in.title, add32(left, pw / 2), 26);
  double tick_values[7], tick_xs[7];
  for (int j = 0; j <= 6; ++j) {
    tick_values[j] = std::isfinite(value_span) ? value_bottom + (j / 6.0) * (value_top - value_bottom)
                                               : span_point(value_bottom, value_top, j / 6.0);
    tick_xs[j] = left - 4;
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::end, TickForm::y_rule,
                            saturated_span(value_bottom, value_top) / 6.0);
  for (int j = 0; j <= 6; ++j) {
    // Tick 0 is the bottom value, hence the 1 - j / 6; its grid line is skipped because the axis
    // line runs there.
    const std::int32_t y = add32(text::to_px(static_cast<double>(ph) * (1.0 - j / 6.0)), top);
    if (j >= 1) write_h_grid_line(o, left, add32(left, pw), y, in.gridlines);
    write_y_tick_label(o, left - 4, add32(y, 4), ticks, static_cast<std::size_t>(j));
  }
  write_axis_lines(o, left, top, pw, ph);
  write_x_axis_label(o, in.x_label, add32(left, pw / 2), add32(H, -4));
  write_y_axis_label(o, in.y_label, 14, top, ph);

  const double plot_h = static_cast<double>(ph);
  auto y_of = [&](double v) { return plot_h * down_from_top(v) + top; };
  // The bars' baseline, which is inside the plot because the range takes in 0.
  const double y0 = plot_h * down_from_top(0.0) + top;
  const double band = static_cast<double>(pw) / static_cast<double>(n);
  // At least a tenth of the band stays empty whatever gap is asked for. A 100 px band gives at
  // most a 90 px bar and a 37.8 px box.
  const double bar_w = (1.0 - std::max(in.bar_gap, 0.1)) * band;
  const double box_w = 0.42 * bar_w;
  // The two widths are the same for every category.
  std::string bar_w_text, box_w_text;
  // Both texts begin by closing a quote, so they must come straight after an attribute value left
  // open.
  put_f2(bar_w_text, "\" width=\"", bar_w);
  put_f2(box_w_text, "\" width=\"", box_w);
  const std::int32_t label_y = add32(add32(top, ph), 16);
  // names that would run into one another are written every k-th
  const std::size_t name_every = axis_name_step(in.category_labels, n, band, 10.0, kNameLimit, 1).every;
  std::string shown;
  double named_right = -INFINITY;

  for (std::size_t i = 0; i < n; ++i) {
    const BoxStats& s = stats[i];
    const std::string& label = in.category_labels[i];
    const std::uint32_t c = series_colour(in.palette, i);
    const double cx = (static_cast<double>(i) * band + left) + band * 0.5;
    const double ym = y_of(s.mean);
    // Either sign gives a positive height. With y0 at 300, a mean at 220 draws from 220 for 80 px,
    // and a negative mean at 350 draws from y0 for 50 px.
    double bh = s.mean >= 0.0 ? y0 - ym : ym - y0;
    // A mean at or near 0 still shows as a bar 1 px high.
    if (!(bh >= 1.0)) bh = 1.0;  // NaN counts as 1

    const bool named = i % name_every == 0;
    if (s.n == 0) {  // nothing to draw; the category keeps its label
      if (named) write_category_label(o, cx, label_y, label, shown, named_right);
      continue;
    }
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\" data-lbl=\"");
    text::push_xml_escaped(o, label);
    text::put_lbl(o, "\" data-v=\"", s.mean);
    o.push_back('"');
    append_summary_rows(o, SummaryRows{s.median, s.q1, s.q3, s.mean, static_cast<std::int64_t>(s.n)}, true);
    put_f2(o, " x=\"", cx - bar_w * 0.5);
    put_f2(o, "\" y=\"", s.mean >= 0.0 ? ym : y0);
    o.append(bar_w_text);
    put_f2(o, "\" height=\"", bh);
    put_hex(o, "\" fill=\"", c);
    o.append("\" fill-opacity=\"0.32\" rx=\"3\"/>");

    // The whisker line goes before the box, which then covers its middle and leaves the two ends
    // showing.
    put_f2(o, "<line x1=\"", cx);
    put_f2(o, "\" y1=\"", y_of(s.whisker_high));
    put_f2(o, "\" x2=\"", cx);
    put_f2(o, "\" y2=\"", y_of(s.whisker_low));
    put_hex(o, "\" stroke=\"", c);
    o.append("\" stroke-width=\"1.4\"/>");

    const double yq1 = y_of(s.q1), yq3 = y_of(s.q3);
    const double kx = cx - box_w * 0.5;
    put_f2(o, "<rect x=\"", kx);
    // The smaller y is the upper edge, and equal quartiles still give a box 1 px high.
    put_f2(o, "\" y=\"", std::min(yq3, yq1));
    o.append(box_w_text);
    put_f2(o, "\" height=\"", std::max(std::fabs(yq1 - yq3), 1.0));
    put_hex(o, "\" fill=\"", c);
    o.append("\" stroke=\"#1f2937\" stroke-width=\"1\"/>");

    // Drawn after the box, or the box's fill would hide it.
    const double my = y_of(s.median);
    put_f2(o, "<line x1=\"", kx);
    put_f2(o, "\" y1=\"", my);
    put_f2(o, "\" x2=\"", box_w * 0.5 + cx);
    put_f2(o, "\" y2=\"", my);
    o.append("\" stroke=\"#1f2937\" stroke-width=\"1.6\"/>");

    if (named) write_category_label(o, cx, label_y, label, shown, named_right);
  }
  constexpr std::string_view kKeys[] = {"Mean", "Median", "Q1", "Q3", "N"};
  // The frame is moved away here, so o must not be written to afterwards.
  out = close_svg_with_tail(std::move(f), hover, kKeys);
}

}  // namespace korv::plot
