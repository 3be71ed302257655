// Rows, frame, row geometry and mark writers shared by every dumbbell variant.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/dumbbell/dumbbell_record.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

using text::put_i;
using text::to_px;

namespace {

// The page's hover data. Slots come in pairs per row (start, end); a full
// list follows its rows through the sort so a tooltip stays on its dot.
std::string dumbbell_hover_json(const std::vector<HoverSlot>& hover, const std::vector<std::size_t>& order) {
  if (hover.empty()) return "[]";
  const std::size_t n = order.size();
  bool moved = false;
  for (std::size_t k = 0; k < n && !moved; ++k) moved = order[k] != k;
  if (!moved || hover.size() / 2 < n) return html::hover_data_json(hover);
  std::vector<HoverSlot> sorted;
  sorted.reserve(hover.size());
  for (std::size_t k = 0; k < n; ++k) {
    sorted.push_back(hover[2 * order[k]]);
    sorted.push_back(hover[2 * order[k] + 1]);
  }
  sorted.insert(sorted.end(), hover.begin() + static_cast<std::ptrdiff_t>(2 * n), hover.end());
  return html::hover_data_json(sorted);
}

// The same data where the series names are shared: a dot without a slot of
// the caller's gets the card its attributes give (the row's label, its value
// as written in data-y) with its series' name as the title's tail. Written
// straight into the text: a slot a dot would cost an allocation each.
std::string dumbbell_shared_hover_json(const DumbbellChart& chart, const DumbbellRows& rows,
                                       const std::vector<std::size_t>& order) {
  const std::vector<HoverSlot>& given = chart.hover_slots;
  const std::size_t n = order.size();
  bool moved = false;
  for (std::size_t k = 0; k < n && !moved; ++k) moved = order[k] != k;
  const bool follow = moved && given.size() / 2 >= n;
  std::size_t label_bytes = 0;
  for (const std::string& l : rows.labels) label_bytes += l.size();
  std::string out;
  out.reserve(capped_reserve(16 + 2 * label_bytes, 96, 2 * n));
  std::vector<HoverSlot> one(1);  // a caller's slot, written through the shared writer
  out.push_back('[');
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t s = 0; s < 2; ++s) {
      if (k || s) out.push_back(',');
      const std::size_t from = follow ? 2 * order[k] + s : 2 * k + s;
      if (from < given.size()) {
        one[0] = given[from];
        std::string slot;
        html::append_hover_data_json(slot, one);
        out.append(std::string_view(slot).substr(1, slot.size() - 2));
        continue;
      }
      const double v = s == 0 ? rows.start_values[k] : rows.end_values[k];
      if (is_missing(v)) {
        out.append("{\"title\":\"\",\"kv\":[]}");
        continue;
      }
      out.append("{\"title\":");
      text::hover_json_string(out, rows.labels[k]);
      out.append(",\"kv\":[[\"Valeur\",\"");
      text::append_value(out, v);
      out.append("\"]],\"title_tail\":");
      out.push_back(s == 0 ? '0' : '1');
      out.push_back('}');
    }
  }
  std::vector<HoverSlot> rest(given.begin() + static_cast<std::ptrdiff_t>(std::min(given.size(), 2 * n)), given.end());
  if (!rest.empty()) {
    std::string tail;
    html::append_hover_data_json(tail, rest);
    if (n) out.push_back(',');
    out.append(std::string_view(tail).substr(1, tail.size() - 2));
  }
  out.push_back(']');
  return out;
}

}  // namespace

std::optional<DumbbellRows> prepare_dumbbell_rows(const DumbbellChart& chart) {
  const std::size_t n = std::min({chart.labels.size(), chart.start_values.size(), chart.end_values.size()});
  if (n == 0) return std::nullopt;
  const std::vector<std::size_t> order = sort_order(n, chart.start_values, chart.labels, chart.sort_order);

  DumbbellRows rows;
  rows.count = n;
  rows.labels.reserve(n);
  rows.start_values.reserve(n);
  rows.end_values.reserve(n);
  double smallest = std::numeric_limits<double>::infinity();
  double largest = -std::numeric_limits<double>::infinity();
  for (std::size_t k : order) {
    rows.labels.push_back(chart.labels[k]);
    const double s = chart.start_values[k];
    const double e = chart.end_values[k];
    rows.start_values.push_back(s);
    rows.end_values.push_back(e);
    for (double v : {s, e}) {
      if (is_missing(v)) continue;
      smallest = std::min(smallest, v);
      largest = std::max(largest, v);
    }
  }
  rows.lo = smallest > 0.0 ? 0.0 : smallest;
  if (!(largest >= rows.lo)) largest = rows.lo;  // nothing present
  // Rows that reach 1 in size keep an axis of at least 1, as their pages
  // always had; smaller ones take their own span (floored only where it is
  // 0), so they fill their plot. A span past the largest double is mapped
  // through halves.
  const double width = largest - rows.lo;
  if (std::isinf(width)) {
    rows.span = saturated_span(rows.lo, largest);
    rows.hi = largest;
  } else {
    rows.span = width > 1.0 || std::max(-rows.lo, largest) < 1.0 ? axis_span(rows.lo, largest) : 1.0;
    rows.hi = rows.lo + rows.span;
  }
  if (!chart.palette.empty()) rows.start_color = chart.palette[0];
  if (chart.palette.size() >= 2) rows.end_color = chart.palette[1];
  if (std::max(chart.series_name_start.size(), chart.series_name_end.size()) > html::kSharedTipText) {
    for (std::string_view name : {std::string_view(chart.series_name_start), std::string_view(chart.series_name_end)})
      rows.name_tails.push_back(std::string(" (").append(name).append(")"));
    rows.hover_json = dumbbell_shared_hover_json(chart, rows, order);
  } else {
    rows.hover_json = dumbbell_hover_json(chart.hover_slots, order);
  }
  return rows;
}

DumbbellFrame open_dumbbell_frame(const DumbbellChart& chart, const DumbbellRows& rows) {
  DumbbellFrame f;
  f.width = chart.width;
  f.height = chart.height;
  f.plot_width = add32(chart.width, -152);
  f.plot_height = add32(chart.height, -90);
  // A row's marks, tooltip attributes and value texts take up to about 600
  // bytes past its label, which it may write twice. Room never written costs
  // nothing; a short estimate moves the whole page.
  std::size_t label_bytes = 0;
  for (std::size_t i = 0; i < rows.count && i < rows.labels.size(); ++i) label_bytes += rows.labels[i].size();
  const std::size_t svg = capped_reserve(16048 + 2 * label_bytes, 720, rows.count);
  f.chart_id = next_chart_id();
  const std::vector<std::string_view> tails(rows.name_tails.begin(), rows.name_tails.end());
  f.text = html::chart_page_buffer(chart.title, f.chart_id, html::page_frame_size(chart.title) + svg +
                                   html::page_tail_size(rows.hover_json.size(), {}, tails));

  const std::int32_t L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height;
  const std::int32_t bottom = add32(T, PH);
  write_svg_open_plot_area(f.text, f.width, f.height, L, T, PW, PH);
  write_svg_title(f.text, chart.title, add32(L, PW / 2), 26);
  double tick_values[7], tick_xs[7];
  for (int i = 0; i <= 6; ++i) {
    const double t = static_cast<double>(i) / 6.0;
    tick_xs[i] = add32(L, to_px(static_cast<double>(PW) * t));
    tick_values[i] =
        std::isfinite(rows.hi - rows.lo) ? rows.lo + t * (rows.hi - rows.lo) : span_point(rows.lo, rows.hi, t);
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::middle, TickForm::x_rule, rows.span / 6.0);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(tick_xs[i]);
    if (i > 0) write_v_grid_line(f.text, x, T, bottom, chart.gridlines);
    write_x_tick_label(f.text, x, add32(bottom, 14), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(f.text, L, T, PW, PH);
  write_x_axis_label(f.text, chart.x_label, add32(L, PW / 2), add32(f.height, -4));
  write_y_axis_label(f.text, chart.y_label, 14, T, PH);
  return f;
}

std::string close_dumbbell_frame(DumbbellFrame&& frame, const DumbbellChart& chart, const DumbbellRows& rows,
                                 std::uint32_t start_color, std::uint32_t end_color) {
  const std::int32_t x = add32(frame.width, -140);
  write_legend_item(frame.text, 0, chart.series_name_start, start_color, x, add32(frame.top, 4), 20);
  write_legend_item(frame.text, 1, chart.series_name_end, end_color, x, add32(frame.top, 22), 20);
  frame.text.append("</svg>");
  const std::vector<std::string_view> tails(rows.name_tails.begin(), rows.name_tails.end());
  html::write_page_tail(frame.text, frame.chart_id, rows.hover_json, {}, tails);
  return std::move(frame.text);
}

std::int32_t dumbbell_row_y(const DumbbellFrame& frame, std::size_t i, std::size_t n) noexcept {
  const double pitch = static_cast<double>(frame.plot_height) / static_cast<double>(n);
  return add32(frame.top, to_px(static_cast<double>(i) * pitch + 0.5 * pitch));
}

std::int32_t dumbbell_value_x(const DumbbellFrame& frame, const DumbbellRows& rows, double v) noexcept {
  return add32(frame.left, to_px(axis_part(v, rows.lo, rows.hi, rows.span) * static_cast<double>(frame.plot_width)));
}

void write_dumbbell_row_label(DumbbellFrame& frame, const std::vector<std::string>& labels,
                              const DumbbellRowPlace& p, std::size_t budget) {
  if (!p.named) return;
  std::string& o = frame.text;
  put_i(o, "<text x=\"", add32(frame.left, -6));
  put_i(o, "\" y=\"", add32(p.y, 3));
  // the names lie in the margin, on the page
  o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"")
      .append(ink_on_page("#374151"))
      .append("\">");
  push_marked_name(o, labels[p.i], budget);
  o.append("</text>");
}

void append_dumbbell_card(std::string& o, const DumbbellRows& rows, std::size_t i, int s,
                          std::string_view series_name) {
  o.append(" data-idx=\"");
  text::append_uint(o, 2 * static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(s));
  o.append("\" data-series=\"");
  o.push_back(s == 0 ? '0' : '1');
  text::put_v(o, "\" data-y=\"", s == 0 ? rows.start_values[i] : rows.end_values[i]);
  o.append("\" data-lbl=\"");
  text::push_xml_escaped(o, rows.labels[i]);
  // A shared name reaches the card through the mark's slot.
  if (rows.name_tails.empty()) {
    o.append(" (");
    text::push_xml_escaped(o, series_name);
    o.push_back(')');
  }
}

void write_dumbbell_dot(DumbbellFrame& frame, const DumbbellRows& rows, std::size_t i, int s,
                        std::string_view series_name, std::int32_t cx, std::int32_t cy, int radius,
                        std::uint32_t colour) {
  std::string& o = frame.text;
  o.append("<circle");
  append_dumbbell_card(o, rows, i, s, series_name);
  put_i(o, "\" cx=\"", cx);
  put_i(o, "\" cy=\"", cy);
  o.append("\" r=\"");
  o.push_back(static_cast<char>('0' + (radius < 0 ? 0 : radius > 9 ? 9 : radius)));
  text::put_hex(o, "\" fill=\"", colour);
  o.append("\"/>");
}

}  // namespace korv::plot
