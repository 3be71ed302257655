// Layout, positions, axes, polylines and markers shared by the parallel
// variants.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/parallel/parallel_record.hpp"

namespace korv::plot {

// Finds each axis's own value span, then the plot's size. Without a result nothing can be placed:
// positions divide by the axis count less one, so two axes are the minimum, and a series counts
// only if it has a name at the same position.
std::optional<ParallelLayout> compute_parallel_layout(const ParallelInput& in) {
  const std::size_t m = in.axis_names.size();
  const std::size_t n = std::min(in.series.size(), in.series_names.size());
  if (m < 2 || n == 0) return std::nullopt;
  ParallelLayout L;
  L.axis_count = m;
  L.series_count = n;
  // Starting from reversed infinities leaves the least above the greatest on an axis that gets no
  // value, which is how the last loop recognises it.
  L.mins.assign(m, std::numeric_limits<double>::infinity());
  L.maxs.assign(m, -std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& row = in.series[i];
    for (std::size_t k = 0; k < std::min(row.size(), m); ++k) {
      const double v = row[k];
      if (is_missing(v)) continue;
      if (v < L.mins[k]) L.mins[k] = v;
      if (v > L.maxs[k]) L.maxs[k] = v;
    }
  }
  // Taken only when both lists have one entry per axis; otherwise the spans found above stand.
  // With them a drawn line keeps the height it has among all the lines.
  if (in.whole_mins.size() == m && in.whole_maxs.size() == m) {
    // the spans of every line, where those drawn are a sample of them
    L.mins = in.whole_mins;
    L.maxs = in.whole_maxs;
  }
  for (std::size_t k = 0; k < m; ++k) {
    // An axis no series gives a value spans 0..1.
    if (L.mins[k] > L.maxs[k]) L.mins[k] = 0, L.maxs[k] = 1;
    // An axis keeps its own span however small; only equal values take one
    // of their size, and a span past the largest double maps through halves.
    if (!(L.maxs[k] > L.mins[k])) L.maxs[k] = saturated_add(L.mins[k], axis_span(L.mins[k], L.maxs[k]));
  }
  // The margins take 200 from the width and 88 from the height: a page of 800 by 400 leaves a plot
  // of 600 by 312.
  L.plot_width = add32(in.width, -200);
  L.plot_height = add32(in.height, -88);
  return L;
}

// Spreads the axes evenly with the first and last on the plot's edges: with 4 axes over 600, axis
// 1 stands 200 right of the left margin. It needs an axis count of at least 2, which the layout
// ensures.
double parallel_axis_x(const ParallelLayout& L, std::size_t k) {
  return double(L.left) + double(k) / double(L.axis_count - 1) * double(L.plot_width);
}

// Subtracted from the bottom edge because SVG's y grows downward: an axis's least value lands on
// the bottom and its greatest on the top.
double parallel_value_y(const ParallelLayout& L, std::size_t k, double v) {
  return double(add32(L.top, L.plot_height)) - span_ratio(L.mins[k], v, L.mins[k], L.maxs[k]) * double(L.plot_height);
}

// The whole-pixel twin of parallel_axis_x, used for axis lines, ticks and names. Curves and dots
// take the fractional position, so the two can differ by part of a pixel.
std::int32_t parallel_axis_px(const ParallelLayout& L, std::size_t k) {
  return add32(L.left, text::to_px(double(k) / double(L.axis_count - 1) * double(L.plot_width)));
}

// When only a sample of the series is drawn, `series_at` leads from the drawn position back to the
// one in the whole set. With {0, 4, 9}, drawn series 1 takes colour 4; past the end of the list
// the position itself is used.
std::uint32_t parallel_colour(const ParallelInput& in, std::size_t j) {
  return series_colour(in.palette, j < in.series_at.size() ? in.series_at[j] : j);
}

// Takes the chart id and builds the hover data first, because the page buffer needs the id and the
// size of that data. Call it only once the layout is known to exist, as an id is used up here.
PlotFrame begin_parallel_svg(const ParallelInput& in, std::size_t axes, std::size_t series,
                             std::size_t bytes_per_cell, bool with_title) {
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.hover_json = html::hover_data_json(in.hover_slots);
  // A series draws as far as it has values: its cells, its own marks and
  // name; each axis its line and name.
  std::size_t svg = 4096;
  // The estimate follows the values a series really has: 5 cells at 300 bytes with the fixed 800
  // make 2300, and its name adds 12 for each byte. The sums saturate, so huge inputs cannot wrap
  // to a small reserve.
  for (std::size_t i = 0; i < std::min(series, in.series.size()); ++i) {
    const std::size_t cells = std::min(axes, in.series[i].size());
    svg = sat_add(svg, sat_add(sat_mul(cells, bytes_per_cell), 800));
    if (i < in.series_names.size()) svg = sat_add(svg, 12 * in.series_names[i].size());
  }
  for (std::size_t k = 0; k < std::min(axes, in.axis_names.size()); ++k)
    svg = sat_add(svg, 400 + 6 * in.axis_names[k].size());
  f.out = html::chart_page_buffer(in.title, f.chart_id, sat_add(html::page_frame_size(in.title) + html::page_tail_size(f.hover_json.size()), svg));
  write_svg_open(f.out, in.width, in.height);
  if (with_title) write_svg_title(f.out, in.title, in.width / 2, 26);
  return f;
}

// The hover data are moved out first, since the frame itself is given away in the next call and
// could not supply them alongside.
std::string close_parallel_page(PlotFrame&& frame) {
  const std::string hover_json = std::move(frame.hover_json);
  return close_svg_with_tail(std::move(frame), hover_json);
}

// One decimal where that holds the value's digits, else the compact label
// ("3.2e-9", "1.79e308").
void write_range_label(std::string& svg, double v) {
  // Zero is tested apart: it lies below 0.1 but is written with one decimal all the same. So 12.34
  // becomes 12.3, while 0.05 and 1e12 take the compact form.
  const double a = std::fabs(v);
  if (v == 0.0 || (a >= 0.1 && a < 1e12)) text::append_fixed(svg, v, 1);
  else text::append_compact_label(svg, v);
}

// Both axis writers take their step from here, so they name the same axes. The slot is the
// distance between neighbouring axes, 200 for 4 axes over 600; the other branch avoids dividing by
// zero with a single axis.
AxisNameStep parallel_name_step(std::span<const std::string> names, const ParallelLayout& L) noexcept {
  const double slot = L.axis_count > 1 ? double(L.plot_width) / double(L.axis_count - 1) : double(L.plot_width);
  return axis_name_step(names, L.axis_count, slot, 10.0, kAnyLength, 1);
}

namespace {

// Five ticks, from the bottom to the top in quarters of the height: 0, 78, 156, 234 and 312 for a
// plot of 312. Each crosses the axis by 3 pixels on both sides.
void write_parallel_ticks(std::string& svg, std::int32_t x, std::int32_t bottom, const ParallelLayout& L) {
  for (int j = 0; j < 5; ++j) {
    const std::int32_t ty = sub32(bottom, text::to_px(double(j) * 0.25 * double(L.plot_height)));
    text::put_i(svg, "<line x1=\"", add32(x, -3));
    text::put_i(svg, "\" y1=\"", ty);
    text::put_i(svg, "\" x2=\"", add32(x, 3));
    text::put_i(svg, "\" y2=\"", ty);
    svg.append("\" stroke=\"#94a3b8\" stroke-width=\"0.5\"/>");
  }
}

}  // namespace

// The number of a series' first card; the card at axis k is this plus k. With 5 axes, series 2
// starts at 10. The product saturates and is held to half the 64-bit range, leaving room to add
// the axis.
std::int64_t parallel_card_base(std::size_t series, const ParallelLayout& L) noexcept {
  return static_cast<std::int64_t>(std::min(sat_mul(series, L.axis_count), std::size_t(INT64_MAX / 2)));
}

// Writes the axis and series names the cards draw on, then, if `curves` is set, a card for each
// present value. Pass false where the marks already carry their own cards.
void write_parallel_cards(std::string& svg, const ParallelInput& in, const ParallelLayout& L, bool curves) {
  const std::size_t m = L.axis_count, n = L.series_count;
  write_card_names(svg, in.axis_names, m, n, [&](std::size_t s) { return std::string_view(in.series_names[s]); });
  for (std::size_t s = 0; curves && s < n; ++s) {
    // Values past the last axis are cut off here, so that a card's number cannot run into the next
    // series' range.
    const std::span<const double> v = std::span<const double>(in.series[s]).first(std::min(in.series[s].size(), m));
    const std::int64_t base = parallel_card_base(s, L);
    for_each_present_run(v, [&](std::size_t a, std::size_t e) {
      write_point_cards(
          svg, base, a, e,
          [&](std::size_t k) { return std::pair<double, double>(parallel_axis_x(L, k), parallel_value_y(L, k, v[k])); },
          [&](std::size_t k) { return v[k]; }, s);
    });
  }
}

namespace {

// An axis's name centred under it, cut where it would pass the page (its
// title and its lines' cards hold it whole).
void write_axis_name(std::string& svg, std::string_view name, std::int32_t x, const ParallelLayout& L) {
  // The margins and the plot add up to the page's width again, which spares this helper the whole
  // input.
  const double width = double(L.left) + double(L.plot_width) + double(L.right);
  append_name_on_page(svg, name, 10.0, x, TickAnchor::middle, width);
}

}  // namespace

// Axes without ticks, in the caller's colours. `stroke` is appended raw and must close its own
// quote, with further attributes after it if wanted; an empty `range_ink` leaves out the least and
// greatest values. `clear` moves the texts further from the plot, down below it and up above it.
void write_bare_parallel_axes(std::string& svg, std::span<const std::string> names, const ParallelLayout& L,
                              std::string_view stroke, std::string_view name_ink, std::string_view range_ink,
                              std::int32_t clear) {
  const std::int32_t bottom = add32(L.top, L.plot_height);
  const std::size_t every = parallel_name_step(names, L).every;
  for (std::size_t k = 0; k < L.axis_count; ++k) {
    const std::int32_t x = parallel_axis_px(L, k);
    text::put_i(svg, "<line x1=\"", x);
    text::put_i(svg, "\" y1=\"", L.top);
    text::put_i(svg, "\" x2=\"", x);
    text::put_i(svg, "\" y2=\"", bottom);
    svg.append("\" stroke=\"");
    svg.append(stroke);
    // The line is drawn for every axis, the texts only for each step: with a step of 3, axes 0, 3
    // and 6 are named, and the first is always among them.
    if (k % every != 0) {
      // the lines' cards name the axis
      svg.append("/>");
      continue;
    }
    text::put_i(svg, "/><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(add32(bottom, 18), clear));
    svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
               "fill=\"");
    svg.append(name_ink);
    svg.append("\">");
    write_axis_name(svg, names[k], x, L);
    // The name's text element is still open here. The range labels close it and open their own,
    // and the closing tag after this block ends whichever came last.
    if (!range_ink.empty()) {
      text::put_i(svg, "</text><text x=\"", x);
      text::put_i(svg, "\" y=\"", add32(add32(bottom, 32), clear));
      svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"");
      svg.append(range_ink).append("\">");
      write_range_label(svg, L.mins[k]);
      text::put_i(svg, "</text><text x=\"", x);
      text::put_i(svg, "\" y=\"", sub32(add32(L.top, -6), clear));
      svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"");
      svg.append(range_ink).append("\">");
      write_range_label(svg, L.maxs[k]);
    }
    svg.append("</text>");
  }
}

// The one place that spells a gradient's id, so the definition and the stroke that refers to it
// agree. The chart's number keeps charts in one document apart, and the underscore keeps chart 1,
// series 23 distinct from chart 12, series 3.
void write_parallel_gradient_id(std::string& svg, std::string_view prefix, std::uint64_t chart, std::size_t s) {
  svg.append(prefix);
  text::append_uint(svg, chart);
  svg.push_back('_');
  text::append_uint(svg, s);
}

// Writes one horizontal gradient per drawn series in its own colour. `stops` is a flat list of
// pairs, an offset followed by an opacity; a last entry without its partner is ignored.
void write_parallel_gradients(std::string& svg, const ParallelInput& in, const ParallelLayout& L,
                              std::string_view prefix, std::uint64_t chart,
                              std::span<const std::string_view> stops) {
  svg.append("<defs>");
  for (std::size_t s = 0; s < L.series_count; ++s) {
    const std::uint32_t c = parallel_colour(in, s);
    svg.append("<linearGradient id=\"");
    write_parallel_gradient_id(svg, prefix, chart, s);
    // Measured in the drawing's own coordinates, across the whole plot, so all pieces of a series
    // share one run of colour. Relative to each shape's box it would fail for a level line, whose
    // box has no height.
    text::put_i(svg, "\" gradientUnits=\"userSpaceOnUse\" x1=\"", L.left);
    text::put_i(svg, "\" y1=\"0\" x2=\"", add32(L.left, L.plot_width));
    svg.append("\" y2=\"0\">");
    for (std::size_t i = 0; i + 1 < stops.size(); i += 2) {
      svg.append("<stop offset=\"");
      svg.append(stops[i]);
      text::put_hex(svg, "\" stop-color=\"", c);
      svg.append("\" stop-opacity=\"");
      svg.append(stops[i + 1]);
      svg.append("\"/>");
    }
    svg.append("</linearGradient>");
  }
  svg.append("</defs>");
}

// A column of swatches and names in the right margin, starting 14 past the plot's edge. `swatch`
// and `extra` are raw attributes of the rectangle, so they must be whole and already quoted.
void write_parallel_swatch_legend(std::string& svg, const ParallelInput& in, const ParallelLayout& L,
                                  std::string_view swatch, std::string_view extra, std::int32_t text_dy,
                                  std::string_view ink) {
  const std::int32_t lx = add32(sub32(in.width, L.right), 14);
  const std::int32_t top = add32(L.top, 4);
  // Multiplied as unsigned, so a huge row number wraps instead of overflowing a signed integer.
  auto row = [&](std::size_t j) { return add32(top, static_cast<std::int32_t>(static_cast<std::uint32_t>(j) * 20u)); };
  // a key longer than the page stops at its foot; the lines' cards keep the rest
  // (a thinned page's drawn lines: "+N more" the whole's where they pass
  // the rows its key holds, as write_key_column has it)
  const std::size_t count = in.series_names.size(), total = std::max(in.series_total, count);
  // The rows are fitted against the whole number of series, not just the drawn ones, so that a
  // sample's key stops at the same row as the full one's.
  const std::size_t fit = legend_rows_fit(total, top, 20.0, in.height), shown = std::min(fit, count);
  for (std::size_t j = 0; j < shown; ++j) {
    const std::int32_t ly = row(j);
    text::put_i(svg, "<rect class=\"zk-leg-sw\" x=\"", lx);
    text::put_i(svg, "\" y=\"", ly);
    svg.append("\" ");
    svg.append(swatch);
    text::put_hex(svg, " fill=\"", parallel_colour(in, j));
    svg.append("\"");
    svg.append(extra);
    text::put_i(svg, "/><text x=\"", add32(lx, 16));
    text::put_i(svg, "\" y=\"", add32(ly, text_dy));
    svg.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
    svg.append(ink);
    svg.append("\">");
    // within the page, cut with the ellipsis where it must be (its title
    // and its lines' cards hold it whole)
    append_name_on_page(svg, in.series_names[j], 10.0, add32(lx, 16), TickAnchor::start, in.width);
    svg.append("</text>");
  }
  // When the drawn names overflow the key, the count covers the whole set: 30 series, 20 drawn and
  // 12 rows give 18 more. When they all fit, the difference is 0, even if the sample left series
  // out.
  write_legend_more(svg, (fit < count ? total : count) - shown, lx, add32(row(shown), 9), ink);
}

// The full axes, in fixed colours, with ticks and with the least value below and the greatest
// above. The numbers share the names' step, so an axis too crowded for its name goes without its
// range as well.
void write_parallel_axes(std::string& svg, std::span<const std::string> names, const ParallelLayout& L) {
  const std::int32_t top = L.top, bottom = add32(L.top, L.plot_height);
  const std::string_view range_ink = ink_on_page("#94a3b8");
  const std::size_t every = parallel_name_step(names, L).every;
  for (std::size_t k = 0; k < L.axis_count; ++k) {
    const std::int32_t x = parallel_axis_px(L, k);
    text::put_i(svg, "<line x1=\"", x);
    text::put_i(svg, "\" y1=\"", top);
    text::put_i(svg, "\" x2=\"", x);
    text::put_i(svg, "\" y2=\"", bottom);
    if (k % every != 0) {
      // the lines' cards name the axis; its ticks stay
      svg.append("\" stroke=\"#6b7280\" stroke-width=\"1\"/>");
      write_parallel_ticks(svg, x, bottom, L);
      continue;
    }
    text::put_i(svg, "\" stroke=\"#6b7280\" stroke-width=\"1\"/><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(bottom, 18));
    svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"10\" "
               "fill=\"#475569\">");
    write_axis_name(svg, names[k], x, L);
    text::put_i(svg, "</text><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(bottom, 32));
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"");
    svg.append(range_ink).append("\">");
    write_range_label(svg, L.mins[k]);
    text::put_i(svg, "</text><text x=\"", x);
    text::put_i(svg, "\" y=\"", add32(top, -6));
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"");
    svg.append(range_ink).append("\">");
    write_range_label(svg, L.maxs[k]);
    svg.append("</text>");
    write_parallel_ticks(svg, x, bottom, L);
  }
}

// Writes the points of [a, e) as "x,y" pairs with a space between them. There is no check for
// missing values or for the axis count here: callers pass runs that hold only present values
// within the axes.
void write_series_points(std::string& svg, const ParallelLayout& L, std::span<const double> values, std::size_t a,
                         std::size_t e) {
  for (std::size_t k = a; k < e; ++k) {
    if (k != a) svg.push_back(' ');
    text::append_two_decimals(svg, parallel_axis_x(L, k));
    svg.push_back(',');
    text::append_two_decimals(svg, parallel_value_y(L, k, values[k]));
  }
}

// Draws one element per unbroken run: five values with the third missing give the runs [0, 2) and
// [3, 5), hence two elements. `head` must end inside an open points attribute, which `tail`
// closes.
void write_series_runs(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                       std::string_view head, std::string_view tail) {
  for_each_present_run(values.first(std::min(values.size(), L.axis_count)), [&](std::size_t a, std::size_t e) {
    svg.append(head);
    write_series_points(svg, L, values, a, e);
    svg.append(tail);
  });
}

// The same split into runs, but each element opens with a card head numbered from the series'
// base. `rest` therefore continues a tag already begun and must lead into the points attribute.
void write_card_series_runs(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                            std::size_t series, std::string_view rest, std::string_view tail) {
  const std::span<const double> v = values.first(std::min(values.size(), L.axis_count));
  for_each_present_run(v, [&](std::size_t a, std::size_t e) {
    write_point_card_head(svg, parallel_card_base(series, L), a, e, [&](std::size_t k) { return v[k]; }, series);
    svg.append(rest);
    // The uncut values can be passed on, since the cut only shortens the end and the run's indices
    // mean the same in both.
    write_series_points(svg, L, values, a, e);
    svg.append(tail);
  });
}

void write_series_polyline(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                           std::uint32_t colour, double width, double opacity, std::int32_t series,
                           std::string_view name) {
  // Built once and repeated for each run. It begins with a closing quote because the card head
  // before it leaves its last attribute open.
  std::string head;
  text::put_i(head, "\" data-series=\"", series);
  head.append("\" data-lbl=\"");
  text::push_xml_escaped(head, name);
  text::put_hex(head, "\" fill=\"none\" stroke=\"", colour);
  text::put_f2(head, "\" stroke-width=\"", width);
  text::put_f2(head, "\" stroke-opacity=\"", opacity);
  head.append("\" stroke-linejoin=\"round\" points=\"");
  // A negative series number is raised to 0 for the card numbering, which is unsigned, while
  // data-series keeps the number as given.
  write_card_series_runs(svg, L, values, static_cast<std::size_t>(std::max(series, 0)), head, "\"/>");
}

// One circle for each present value. A missing value is skipped without closing up the numbers, so
// a marker's index still tells its series and axis: with 5 axes, series 2 at axis 3 is 13,
// whatever is missing before it.
void write_series_markers(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                          std::uint32_t colour, double radius, double opacity, std::int32_t series) {
  const std::size_t c = std::min(values.size(), L.axis_count);
  const std::uint32_t m = static_cast<std::uint32_t>(L.axis_count);
  for (std::size_t k = 0; k < c; ++k) {
    if (is_missing(values[k])) continue;
    // 32-bit wrapping product, as the hover numbering of markers is defined.
    const auto idx = static_cast<std::int32_t>(static_cast<std::uint32_t>(series) * m + static_cast<std::uint32_t>(k));
    text::put_i(svg, "<circle data-idx=\"", idx);
    text::put_i(svg, "\" data-series=\"", series);
    // its card: "series — axis" and the value
    text::put_v(svg, "\" data-v=\"", values[k]);
    svg.push_back('"');
    add_cell_card(svg, static_cast<std::size_t>(series), k);
    text::put_f2(svg, " cx=\"", parallel_axis_x(L, k));
    text::put_f2(svg, "\" cy=\"", parallel_value_y(L, k, values[k]));
    text::put_f2(svg, "\" r=\"", radius);
    text::put_hex(svg, "\" fill=\"", colour);
    text::put_f2(svg, "\" fill-opacity=\"", opacity);
    svg.append("\"/>");
  }
}

// Draws a series as one path whose cubic pieces pass through each value. `colour` is the bare hex
// digits, as the hash sign is written here. With fewer than two values within the axes nothing is
// written at all.
void write_smooth_series_path(std::string& svg, const ParallelLayout& L, std::span<const double> values,
                              std::string_view colour, double stroke_width, double stroke_opacity,
                              std::int32_t series_index, std::string_view series_name) {
  const std::size_t c = std::min(values.size(), L.axis_count);
  if (c < 2) return;
  struct P {
    double x, y;
  };
  text::put_i(svg, "<path data-series=\"", series_index);
  svg.append("\" data-lbl=\"");
  text::push_xml_escaped(svg, series_name);
  svg.append("\" fill=\"none\" stroke=\"#").append(colour);
  text::put_f2(svg, "\" stroke-width=\"", stroke_width);
  text::put_f2(svg, "\" stroke-opacity=\"", stroke_opacity);
  svg.append("\" stroke-linejoin=\"round\" d=\"");
  // One smooth piece per run of present values: the curve breaks at a gap.
  std::vector<P> e;
  bool first = true;
  for_each_present_run(values.first(c), [&](std::size_t a, std::size_t b) {
    const std::size_t r = b - a;
    // Two extra places hold copies of the first and last point, so the first and last piece also
    // find a neighbour on either side and the loop needs no special case.
    e.assign(r + 2, P{});
    for (std::size_t k = 0; k < r; ++k)
      e[k + 1] = {parallel_axis_x(L, a + k), parallel_value_y(L, a + k, values[a + k])};
    e[0] = e[1];
    e[r + 1] = e[r];
    // Later runs start with a space and a new move, which keeps them in the same path without
    // joining them. A run of a single value gets only this move and so shows no stroke.
    text::put_f2(svg, first ? "M " : " M ", e[1].x);
    first = false;
    text::put_f2(svg, " ", e[1].y);
    // A control point held to the page's height: a value at an axis's end
    // between steep neighbours bows the curve a sixth of the plot past the
    // axis, past the page where the margin is smaller (the curve stays in
    // the hull of its control points).
    const double page_bottom = double(add32(add32(L.top, L.plot_height), L.bottom));
    // The upper bound is kept at 0 or more because std::clamp requires that it is not below the
    // lower one.
    const auto held = [&](double y) { return std::clamp(y, 0.0, std::max(page_bottom, 0.0)); };
    // Each control point lies a sixth of the distance between the neighbours' positions away from
    // its end (a Catmull-Rom spline in Bézier form), so adjoining pieces share a direction. For x
    // at 100, 200 and 300, the first piece has its controls at 116.67 and 166.67. Only the heights
    // are clamped.
    for (std::size_t t = 1; t < r; ++t) {
      text::put_f2(svg, " C ", e[t].x + (e[t + 1].x - e[t - 1].x) / 6.0);
      text::put_f2(svg, " ", held(e[t].y + (e[t + 1].y - e[t - 1].y) / 6.0));
      text::put_f2(svg, ", ", e[t + 1].x - (e[t + 2].x - e[t].x) / 6.0);
      text::put_f2(svg, " ", held(e[t + 1].y - (e[t + 2].y - e[t].y) / 6.0));
      text::put_f2(svg, ", ", e[t + 1].x);
      text::put_f2(svg, " ", e[t + 1].y);
    }
  });
  svg.append("\"/>");
}

}  // namespace korv::plot
