/*
 * Draws a bar page whose x axis has two levels: categories, and brackets under runs of neighbours
 * that share a group name. With series, each category holds one bar slot per series and the page
 * gets a legend; without them, each category holds a single bar taken from `values`. The vertical
 * scale is settled first from all the values, since ticks, zero line and bars are placed by it;
 * names, brackets and legend follow. The page text moves from `out` into the frame and returns
 * only at the end, so everything in between must be written through the frame.
 */
#include "services/plot/statistical/bar/multicategory.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_input.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/label_room.hpp"

namespace korv::plot {
namespace {

using bar_markup::put_f2;
using bar_markup::put_hex;
using bar_markup::put_v;
using bar_markup::put_i;
using text::to_px;

// Runs of neighbouring categories with the same group name, bracketed under
// the category labels.
void write_group_row(std::string& o, const BarRenderInput& in, std::size_t n, std::int32_t left, double band,
                     std::int32_t base) {
  const auto& groups = in.super_categories;
  // Categories past the end of the group list read as an empty name, so those at the tail join in
  // one unnamed run.
  auto name_of = [&](std::size_t k) -> std::string_view {
    return k < groups.size() ? std::string_view(groups[k]) : std::string_view();
  };
  // a group's name is written where it crosses none written before it
  LabelRoom room;
  std::size_t start = 0;
  while (start < n) {
    // Only neighbours are compared: A A B A gives three runs, and the second A gets a bracket of
    // its own.
    std::size_t end = start + 1;
    while (end < n && name_of(end) == name_of(start)) ++end;
    // Both edges come from category positions, so adjacent runs meet at the same pixel. The 4 px
    // inset at each end then parts their lines: with left 56 and band 100, a run of two spans 56
    // to 256 and is drawn from 60 to 252.
    const std::int32_t xs = add32(left, to_px(static_cast<double>(start) * band));
    const std::int32_t xe = add32(left, to_px(static_cast<double>(end) * band));
    const std::int32_t gly = add32(base, 32);
    put_i(o, "<line x1=\"", add32(xs, 4));
    put_i(o, "\" y1=\"", gly);
    put_i(o, "\" x2=\"", add32(xe, -4));
    put_i(o, "\" y2=\"", gly);
    o.append("\" stroke=\"#94a3b8\" stroke-width=\"1\"/>");
    const double mid = (static_cast<double>(xs) + xe) * 0.5;
    const double half = name_text_width(name_of(start), 11.0, true) * 0.5;
    const double gy = static_cast<double>(base) + 50.0;
    if (!room.take(mid - half, gy - 11.0, mid + half, gy + 3.0)) {
      // The bracket is already written, so only the name is dropped. The step to the next run is
      // needed here too, or the loop would never end.
      start = end;
      continue;
    }
    put_i(o, "<text x=\"", (static_cast<std::int64_t>(xs) + xe) / 2);
    put_i(o, "\" y=\"", add32(base, 50));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"11\" font-weight=\"600\" "
             "fill=\"#334155\">");
    text::push_xml_escaped(o, name_of(start));
    o.append("</text>");
    start = end;
  }
}

}  // namespace

void render_multicategory_bar(std::string& out, const BarRenderInput& in) {
  const std::vector<std::string>& labels = in.category_labels;
  const std::size_t n = labels.size();
  if (n == 0) return;
  const bool series_mode = !in.series.empty();
  const std::size_t G = in.series.size();
  // At least 1, so the slot and width divisions below hold when there are no series.
  const std::size_t Gm = std::max<std::size_t>(G, 1);

  // One range over all series, so that bars of different series compare by height.
  PresentRange range;
  if (series_mode) {
    for (const BarSeries& s : in.series) range.add(s.values);
  } else {
    range.add(in.values);
  }
  const SignedScale scale = signed_scale(range, fitted_top(range.hi), 6);

  const std::int32_t W = in.width, H = in.height, left = 56, top = 42;
  const std::int32_t pw = add32(W, series_mode ? -216 : -56);
  const std::int32_t ph = add32(H, -112);

  const std::uint64_t id = next_chart_id();
  // A bar with its data and category texts takes up to about 500 bytes.
  const std::size_t label_bytes = bar_markup::text_bytes(in.labels, n);
  out = open_bar_page(in.title, id, bar_markup::reserve_size(18096 + 8 * label_bytes, 600, sat_mul(n, Gm)), 2);
  PlotFrame f{std::move(out), id, W, H, left, top, pw, ph};
  std::string& o = f.out;
  write_svg_open_plot_area(o, W, H, left, top, pw, ph);
  write_svg_title(o, in.title, add32(left, pw / 2), 26);
  // Step 0 lies on the bottom edge, where the axis is, so it gets a label but no grid line. At
  // height 480 the plot is 368 high and step 3 falls at 42 + 184 = 226.
  for (int j = 0; j <= 6; ++j) {
    const std::int32_t y = add32(to_px(static_cast<double>(ph) * (1.0 - j / 6.0)), top);
    if (j >= 1) write_h_grid_line(o, left, add32(left, pw), y, in.gridlines);
    write_y_tick_label(o, left - 4, add32(y, 4), scale, j);
  }
  write_axis_lines(o, left, top, pw, ph);
  write_x_axis_label(o, in.x_label, add32(left, pw / 2), add32(H, -4));
  write_y_axis_label(o, in.y_label, 14, top, ph);

  const double band = static_cast<double>(pw) / static_cast<double>(n);
  // A group's bars in whole-pixel slots while a slot holds a pixel; past
  // that, slots of their own width in two decimals (whole ones of 0 px put
  // every bar of a group at one place). Likewise the categories' bands.
  const RealSlots bands(left, pw, n);
  const RealSlots bars = RealSlots::sized(0.0, 0.85 * band / static_cast<double>(Gm));
  const RealSlots& form = series_mode ? bars : bands;
  const double slot = bars.at(bars.size);
  const double half_group = bars.at(0.85 * band * 0.5);
  // A whole-pixel slot gives up 2 px as the space between bars: a slot of 48 draws 46. Slots under
  // 2 px keep a bar of 1.
  const double bar_w = bars.whole() ? (slot >= 2 ? slot - 2 : 1) : slot;
  // Used only without series, where the divisor is 1.6: a band of 100 gives a bar of about 56.
  const double single_w = bands.at(band / (0.6 + static_cast<double>(Gm)) * 0.9);
  // names too close to read are thinned; the bars of a category left
  // unnamed carry its name in their cards
  const std::size_t name_every = along_name_step(band, widest_marked_name(labels, 10.0, kAnyLength));
  const std::int32_t axis_bottom = add32(top, ph);
  // Bars grow from 0: the x axis, or a zero line when values go below it.
  const std::int32_t base = sub32(axis_bottom, scale.zero_offset(ph));
  if (scale.crosses_zero()) write_zero_line_h(o, left, add32(left, pw), base);
  std::string width_text;
  // Every bar has the same width, so its attribute is built once. Like the other prefixes, it
  // starts by closing the quote of the attribute before it, so the order of the writes matters.
  form.put(width_text, "\" width=\"", series_mode ? bar_w : single_w);

  auto bar_height = [&](double v) { return to_px(static_cast<double>(ph) * scale.share(v < 0.0 ? -v : v)); };
  // With the base at 300 and a height of 40, a positive bar starts at 260 and a negative one at
  // 300, hanging down.
  auto bar_top = [&](double v, std::int32_t h) {
    return v < 0.0 ? static_cast<std::int64_t>(base) : static_cast<std::int64_t>(base) - h;
  };
  std::size_t cut = 0;  // tooltip text left out

  for (std::size_t i = 0; i < n; ++i) {
    const double mid = bands.centre(i);
    const std::int32_t cx = to_px(mid);
    const bool named = i % name_every == 0;
    if (series_mode) {
      for (std::size_t s = 0; s < G; ++s) {
        const double v = bar_markup::value_at(in.series[s], i);
        if (is_missing(v)) continue;  // the slot stays empty
        const std::int32_t h = bar_height(v);
        const std::string& name = in.series[s].name;
        // Series run fastest: series 1 of category 2 among 3 series is 7. A missing value leaves
        // its number unused instead of shifting later ones.
        put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(s + i * G));
        put_v(o, "\" data-v=\"", v);
        o.append("\" data-lbl=\"");
        push_tip_text(o, name, cut);
        o.append(kTipSeparator);
        push_tip_text(o, labels[i], cut);
        o.append("\" data-group=\"");
        push_tip_text(o, name, cut);
        // From the group's left edge, one slot per series: centre 200, half 73 and slot 48 put the
        // bars at 127, 175 and 223.
        form.put(o, "\" x=\"", form.at(mid) - half_group + static_cast<double>(s) * slot);
        put_i(o, "\" y=\"", bar_top(v, h));
        o.append(width_text);
        // A value of 0 still shows as one pixel, starting at the base.
        put_i(o, "\" height=\"", std::max(h, 1));
        put_hex(o, "\" fill=\"", series_colour(in.palette, s));
        o.append("\"/>");
      }
    } else {
      // A category beyond the end of `values` counts as 0 and gets the one-pixel mark; a value
      // marked missing gets no bar.
      const double v = i < in.values.size() ? in.values[i] : 0.0;
      const std::int32_t h = bar_height(v);
      if (is_present(v)) {
        put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
        put_v(o, "\" data-v=\"", v);
        o.append("\" data-lbl=\"");
        text::push_xml_escaped(o, labels[i]);
        form.put(o, "\" x=\"", mid - form.at(single_w / 2));
        put_i(o, "\" y=\"", bar_top(v, h));
        o.append(width_text);
        put_i(o, "\" height=\"", std::max(h, 1));
        // Coloured by category here, not by series.
        put_hex(o, "\" fill=\"", series_colour(in.palette, i));
        o.append("\"/>");
      }
    }
    if (!named) continue;
    put_i(o, "<text x=\"", cx);
    put_i(o, "\" y=\"", add32(axis_bottom, 16));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    append_name_on_page(o, labels[i], 10.0, cx, TickAnchor::middle, W);
    o.append("</text>");
  }

  // Hung from the plot's bottom edge, not the zero line, so negative bars don't move the brackets.
  if (!in.super_categories.empty()) write_group_row(o, in, n, left, band, axis_bottom);
  report_tip_cut("bar chart's", cut);
  if (series_mode) {
    std::vector<std::string_view> names;
    names.reserve(G);
    for (const BarSeries& s : in.series) names.push_back(s.name);
    // Must come before the closing svg tag, as the legend is drawn into the same frame.
    write_legend_at(f, names, in.palette, in.legend_position);
  }
  f.out.append("</svg>");
  html::write_page_tail(f.out, id, "[]");
  out = std::move(f.out);
}

}  // namespace korv::plot
