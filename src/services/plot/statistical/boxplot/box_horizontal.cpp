// The horizontal box plot: one row per category, the value axis left to right.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/boxplot/box_common.hpp"
#include "services/plot/statistical/boxplot/box_renderers.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {

void grey_line(std::string& o, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  put_i(o, "<line x1=\"", x1);
  put_i(o, "\" y1=\"", y1);
  put_i(o, "\" x2=\"", x2);
  put_i(o, "\" y2=\"", y2);
  o.append("\" stroke=\"#6b7280\" stroke-width=\"1.4\"/>");
}

}  // namespace

void render_box_horizontal(std::string& out, const BoxPlotSpec& spec) {
  out.clear();
  if (spec.labels.empty() || spec.values.empty()) return;
  const OrderedBoxes boxes = ordered_boxes(spec);
  const std::size_t n = boxes.names.size();
  ValueRange range;
  for (const BoxStats& s : boxes.stats) range.take(s);
  range.settle();
  const auto [lo, hi] = padded_ends(range.lo, range.hi, 0.06);  // the values' own spread, floored where it is 0

  const std::uint64_t id = next_chart_id();
  PlotFrame f;
  f.out = box_page_buffer(spec, id, n);
  f.chart_id = id;
  f.width = spec.width;
  f.height = spec.height;
  // Row names take the room they need left of the plot, up to a third of
  // the page; a longer one is cut there with the whole name in its title.
  constexpr std::int32_t kNameGap = 8;
  const RowNamesMargin names = row_names_margin(boxes.names, 10.0, kNameGap, 110, spec.width / 3);
  f.left = names.left;
  f.top = 44;
  f.plot_width = sub32(add32(spec.width, n < 2 ? -20 : -130), f.left);
  f.plot_height = add32(spec.height, -98);
  const std::uint32_t right = n < 2 ? 20 : 130;
  const double pw = static_cast<double>(f.plot_width);
  auto X = [&](double v) { return add32(f.left, text::to_px(span_part(v, lo, hi) * pw)); };

  std::string& o = f.out;
  write_svg_open(o, f.width, f.height);
  write_svg_title(o, spec.title, add32(f.left, f.plot_width / 2), 26);
  const std::int32_t bottom = add32(f.top, f.plot_height);
  double tick_values[6], tick_xs[6];
  for (int i = 0; i <= 5; ++i) {
    const double t = static_cast<double>(i) / 5.0;
    tick_values[i] = span_point(lo, hi, t);
    tick_xs[i] = add32(f.left, text::to_px(pw * t));
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::middle, TickForm::x_rule, saturated_span(lo, hi) / 5.0);
  for (int i = 0; i <= 5; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(tick_xs[i]);
    if (i >= 1) write_v_grid_line(o, x, f.top, bottom, spec.gridlines);
    write_x_tick_label(o, x, add32(bottom, 14), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(o, f.left, f.top, f.plot_width, f.plot_height);

  const double band = static_cast<double>(f.plot_height) / static_cast<double>(n);
  // A negative plot height would give a negative box height; the rows stay flat.
  const std::int32_t h = std::max(text::to_px(0.28 * band), 0);
  const std::int32_t cap = h / 2;
  const std::size_t count = std::min({boxes.names.size(), boxes.groups.size(), boxes.stats.size()});
  // rows too close to read are named every k-th (each box's card keeps its own)
  const std::size_t name_every = across_name_step(band, 10.0);
  for (std::size_t i = 0; i < count; ++i) {
    const BoxStats& s = boxes.stats[i];
    const std::uint32_t colour = series_colour(spec.palette, i);
    const std::int32_t yc = add32(f.top, text::to_px(static_cast<double>(i) * band + band * 0.5));
    const std::int32_t x_wl = X(s.whisker_low), x_wh = X(s.whisker_high), x_m = X(s.median);
    const std::int32_t x_q1 = X(s.q1), x_q3 = X(s.q3);
    const std::int32_t xl = std::min(x_q1, x_q3), xr = std::max(x_q1, x_q3);
    // In 64 bits: quartiles at opposite pixel limits must not overflow.
    const std::int64_t diff = static_cast<std::int64_t>(xr) - static_cast<std::int64_t>(xl);
    const std::int64_t w = diff >= 3 ? diff : 2;

    put_i(o, "<g data-series=\"", static_cast<std::int64_t>(i));
    o.append("\">");
    // A row without a finite value keeps its label but draws no box.
    if (s.n > 0) {
      grey_line(o, x_wl, yc, xl, yc);
      grey_line(o, xr, yc, x_wh, yc);
      grey_line(o, x_wl, sub32(yc, cap), x_wl, add32(yc, cap));
      grey_line(o, x_wh, sub32(yc, cap), x_wh, add32(yc, cap));

      put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(boxes.order[i]));
      o.append("\" data-lbl=\"");
      text::push_xml_escaped(o, boxes.names[i]);
      text::put_lbl(o, "\" data-kv-Median=\"", s.median);
      text::put_lbl(o, "\" data-kv-Q1=\"", s.q1);
      text::put_lbl(o, "\" data-kv-Q3=\"", s.q3);
      o.append("\" data-kv-N=\"");
      text::append_uint(o, s.n);
      put_i(o, "\" x=\"", xl);
      put_i(o, "\" y=\"", sub32(yc, h));
      put_i(o, "\" width=\"", w);
      put_i(o, "\" height=\"", 2 * static_cast<std::int64_t>(h));
      put_hex(o, "\" fill=\"", colour);
      put_f2(o, "\" fill-opacity=\"", spec.fill_opacity);
      put_hex(o, "\" rx=\"3\" stroke=\"", colour);
      put_f2(o, "\" stroke-width=\"", spec.stroke_width);
      o.append("\"/>");

      put_i(o, "<line x1=\"", x_m);
      put_i(o, "\" y1=\"", sub32(yc, h));
      put_i(o, "\" x2=\"", x_m);
      put_i(o, "\" y2=\"", add32(yc, h));
      put_hex(o, "\" stroke=\"", colour);
      o.append("\" stroke-width=\"2.4\"/>");
    }

    for (double v : drawn_outliers(boxes, i)) {
      put_i(o, "<circle cx=\"", X(v));
      put_i(o, "\" cy=\"", yc);
      put_hex(o, "\" r=\"3\" fill=\"", colour);
      o.append("\" fill-opacity=\"0.75\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
    }

    if (i % name_every == 0) {
      put_i(o, "<text x=\"", add32(f.left, -kNameGap));
      put_i(o, "\" y=\"", add32(yc, 4));
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#6b7280\">");
      append_row_name(o, boxes.names[i], 10.0, names.room);
      o.append("</text>");
    }
    o.append("</g>");
  }
  // Legend rows at width - 118 when there are two or more rows, then the titles.
  write_box_legend_and_titles(f, boxes.names, spec.palette, spec.x_label, spec.y_label, right);
  constexpr std::string_view kKeys[] = {"Median", "Q1", "Q3", "N"};
  out = close_svg_with_tail(std::move(f), html::hover_data_json(box_hover_slots(spec, boxes)), kKeys);
}

}  // namespace korv::plot
