// The Gantt rows in display order, the page with its time axis, and the row
// labels, data attributes and legend every variant shares.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/first_seen.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/gantt/gantt_record.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/card_name.hpp"

namespace korv::plot {

using text::put_i;
using text::to_px;

namespace {

// The frame's rows under the page door's allowance (GanttFrame says how).
void thin_gantt_rows(GanttFrame& g, const GanttRender& r, std::size_t keep) {
  const std::size_t n = g.row_count;
  const double rows_px = std::max(double(add32(r.height, -90)), 1.0);
  std::vector<std::size_t> named;
  const std::size_t every = across_name_step(rows_px / double(n), 10.0);
  for (std::size_t i = 0; i < n; i += every) named.push_back(i);
  const std::span<const double> keys[] = {g.starts, g.ends};
  DrawnItems at(plan_line_columns(n, rows_px, keep, {.values = keys, .marked = named}), n);
  note_thinned(at.size(), n, "tasks", kDecimateForm);
  if (!at.thinned()) return;
  g.at = std::move(at.at);
  g.whole_labels = std::move(g.labels);
  g.labels = texts_at(g.at, g.whole_labels);
  g.starts = values_at(g.at, g.starts);
  g.ends = values_at(g.at, g.ends);
  g.progress = values_at(g.at, g.progress);
  std::vector<std::string> categories;
  for (std::size_t i : g.at) categories.push_back(std::move(g.categories[i]));
  g.categories = std::move(categories);
  {
    FirstSeen seen;  // keyed by g.categories, which outlives it
    for (const std::string& c : g.categories)
      if (!c.empty() && g.key_shown.size() < keep && seen.add(c).second) g.key_shown.push_back(c);
  }
  g.key_more = g.legend_categories.size() - std::min(g.key_shown.size(), g.legend_categories.size());
  note_thinned(g.key_shown.size(), g.legend_categories.size(), "categories", kSampleForm);
  std::vector<std::size_t> order;
  for (std::size_t i : g.at) order.push_back(g.order[i]);
  g.order = std::move(order);
  g.row_count = g.at.size();
}

}  // namespace

std::optional<GanttFrame> build_gantt_frame(const GanttRender& r) {
  const std::size_t n = std::min({r.labels.size(), r.starts.size(), r.ends.size()});
  if (n == 0) return std::nullopt;
  GanttFrame g;
  g.row_count = n;
  g.order = sort_order(n, r.starts, r.labels, r.sort_mode);
  g.labels.reserve(n);
  g.starts.reserve(n);
  g.ends.reserve(n);
  g.categories.reserve(n);
  g.progress.reserve(n);
  for (std::size_t k : g.order) {
    g.labels.push_back(r.labels[k]);
    g.starts.push_back(r.starts[k]);
    g.ends.push_back(r.ends[k]);
    // A short list covers the rows it reaches; only the rows past its end
    // go without a category or a fraction.
    g.categories.push_back(k < r.categories.size() ? r.categories[k] : std::string());
    const double p = k < r.progress.size() ? r.progress[k] : 0.0;
    g.progress.push_back(std::isnan(p) ? p : std::clamp(p, 0.0, 1.0));
  }
  double lo_all = std::numeric_limits<double>::infinity();
  double hi_all = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    for (double v : {g.starts[i], g.ends[i]}) {
      // Infinite ends would make the span infinite and stack every bar at the left edge.
      if (is_missing(v)) continue;
      lo_all = std::min(lo_all, v);
      hi_all = std::max(hi_all, v);
    }
  }
  if (lo_all > hi_all) lo_all = hi_all = 0.0;
  g.t_min = lo_all;
  // Times that reach 1 in size keep an axis of at least 1, as their pages
  // always had; smaller ones take their own span (floored only where it is
  // 0). A span past the largest double is mapped through halves.
  const double span = hi_all - lo_all;
  if (std::isinf(span)) {
    g.t_span = saturated_span(lo_all, hi_all);
    g.t_max = hi_all;
  } else {
    g.t_span = span >= 1.0 ? span : std::max(-lo_all, hi_all) < 1.0 && std::max(lo_all, -hi_all) < 1.0 ? axis_span(lo_all, hi_all) : 1.0;
    g.t_max = g.t_min + g.t_span;
  }
  g.legend_categories.reserve(8);
  {
    FirstSeen seen;  // keyed by g.categories, which outlives it
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& c = g.categories[i];
      if (!c.empty() && seen.add(c).second) g.legend_categories.push_back(c);
    }
  }
  // Views into legend_categories: filled only after it stops growing.
  for (std::size_t k = 0; k < g.legend_categories.size(); ++k)
    g.category_colors.emplace(g.legend_categories[k], series_colour(r.palette, k));
  g.whole_count = n;
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) thin_gantt_rows(g, r, keep);
  return g;
}

namespace {

std::string gantt_hover_json(const GanttRender& r, const GanttFrame& g) {
  if (r.hover.empty()) return "[]";
  if (r.hover.size() < g.whole_count) return html::hover_data_json(r.hover);
  // data-idx counts display rows (those drawn), so slot k must be the one of the row drawn at k.
  std::vector<HoverSlot> sorted;
  sorted.reserve(r.hover.size());
  for (std::size_t k : g.order) sorted.push_back(r.hover[k]);
  sorted.insert(sorted.end(), r.hover.begin() + static_cast<std::ptrdiff_t>(g.whole_count), r.hover.end());
  return html::hover_data_json(sorted);
}

}  // namespace

namespace {

// Task names are written this far left of the plot.
constexpr std::int32_t kGanttNameGap = 6;

// The margin grows for long task names, up to a third of the page; a name
// wider still is cut to it.
RowNamesMargin gantt_names_margin(std::int32_t width, const GanttFrame& g) noexcept {
  return row_names_margin(g.at.empty() ? g.labels : g.whole_labels, 10.0, kGanttNameGap, 132, width / 3);
}

}  // namespace

PlotFrame open_gantt_page(const GanttRender& r, const GanttFrame& g) {
  PlotFrame p;
  p.chart_id = next_chart_id();
  // The tail's hover data first, so that the page is taken with room for it.
  p.hover_json = gantt_hover_json(r, g);
  // About 400 bytes a row, each label twice, escaped, and each task's lane
  // on its card (cut there).
  std::size_t svg = capped_reserve(8192, 420, g.row_count);
  for (const std::string& label : g.labels) svg = sat_add(svg, 12 * label.size());
  for (const std::string& c : g.categories) svg = sat_add(svg, 6 * std::min(c.size(), kTipTextCut));
  for (const std::string& c : g.legend_categories) svg = sat_add(svg, 400 + 6 * c.size());
  p.out = html::chart_page_buffer(r.title, p.chart_id, sat_add(html::page_frame_size(r.title) + html::page_tail_size(p.hover_json.size()), svg));
  p.width = r.width;
  p.height = r.height;
  p.left = gantt_names_margin(r.width, g).left;
  p.top = 38;
  p.plot_width = add32(add32(r.width, -p.left), -20);
  p.plot_height = add32(r.height, -90);
  std::string& o = p.out;
  write_svg_open_plot_area(o, p.width, p.height, p.left, p.top, p.plot_width, p.plot_height);
  const std::int32_t mid = add32(p.left, p.plot_width / 2);
  write_svg_title(o, r.title, mid, 26);
  const std::int32_t bottom = add32(p.top, p.plot_height);
  // The time axis's texts in one form.
  double tick_values[7], tick_xs[7];
  for (int i = 0; i <= 6; ++i) {
    const double f = i / 6.0;
    tick_xs[i] = add32(p.left, to_px(p.plot_width * f));
    tick_values[i] = std::isfinite(g.t_max - g.t_min) ? f * ((g.t_min + g.t_span) - g.t_min) + g.t_min
                                                      : span_point(g.t_min, g.t_max, f);
  }
  const AxisTickTexts ticks(tick_values, tick_xs, TickAnchor::middle, TickForm::x_rule,
                            std::min(g.t_span, kLargestValue) / 6.0);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(tick_xs[i]);
    if (i >= 1) write_v_grid_line(o, x, p.top, bottom, r.show_grid);
    write_x_tick_label(o, x, add32(bottom, 14), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(o, p.left, p.top, p.plot_width, p.plot_height);
  write_x_axis_label(o, r.x_label, mid, add32(p.height, -4));
  write_y_axis_label(o, r.y_label, 14, p.top, p.plot_height);
  return p;
}

GanttGeometry gantt_geometry(const PlotFrame& p, const GanttFrame& g) noexcept {
  GanttGeometry geo;
  geo.rows = RealSlots(p.top, p.plot_height, g.whole_count);
  geo.row_h = geo.rows.size;
  // 6 px at least, yet never taller than its row: a taller bar covers its
  // neighbours, and more tasks than pixels would stand several at one place
  geo.bar_h = std::max(0.55 * geo.row_h, std::min(6.0, geo.row_h));
  geo.half_bar = geo.bar_h * 0.5;
  geo.name_every = across_name_step(geo.row_h, 10.0);
  geo.name_room = gantt_names_margin(p.width, g).room;
  return geo;
}

double gantt_row_centre(const GanttGeometry& geo, const GanttFrame& g, std::size_t i) noexcept {
  return geo.rows.centre(g.place(i));
}

std::int32_t gantt_offset(const PlotFrame& p, const GanttFrame& g, double v) noexcept {
  return to_px(axis_part(v, g.t_min, g.t_max, g.t_span) * p.plot_width);
}

std::uint32_t gantt_row_colour(const GanttRender& r, const GanttFrame& g, std::size_t i) noexcept {
  const std::string& c = g.categories[i];
  if (!c.empty()) {
    const auto it = g.category_colors.find(c);
    if (it != g.category_colors.end()) return it->second;
  }
  return series_colour(r.palette, g.place(i));
}

bool gantt_task_present(const GanttFrame& g, std::size_t i) noexcept {
  return is_present(g.starts[i]) && is_present(g.ends[i]);
}

void write_gantt_row_label(std::string& out, const GanttFrame& g, const GanttGeometry& geo, std::size_t i,
                           std::int32_t left, std::int32_t yc) {
  if (g.place(i) % geo.name_every != 0) return;
  put_i(out, "<text x=\"", add32(left, -kGanttNameGap));
  put_i(out, "\" y=\"", add32(yc, 3));
  out.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
  append_row_name(out, g.labels[i], 10.0, geo.name_room);
  out.append("</text>");
}

// Category names are cut to this many bytes in the key.
constexpr std::size_t kKeyLimit = 18;

void write_gantt_bar_data(std::string& out, const GanttFrame& g, std::size_t i) {
  put_i(out, " data-idx=\"", static_cast<std::int64_t>(i));
  text::put_derived(out, "\" data-y=\"", g.ends[i] - g.starts[i]);
  out.push_back('"');
  // the task and its lane
  append_card_label(out, g.labels[i], i < g.categories.size() ? std::string_view(g.categories[i]) : std::string_view());
}

void write_gantt_bar(std::string& out, const GanttFrame& g, std::size_t i, std::int32_t x, double top,
                     std::int64_t width, std::string_view bar_h, std::uint32_t colour) {
  out.append("<rect");
  write_gantt_bar_data(out, g, i);
  text::put_i(out, " x=\"", x);
  text::put_f2(out, "\" y=\"", top);
  text::put_i(out, "\" width=\"", width);
  out.append("\" height=\"").append(bar_h);
  text::put_hex(out, "\" rx=\"3\" fill=\"", colour);
}

void write_gantt_legend(PlotFrame& p, const GanttFrame& g) {
  const KeyColumn at{add32(p.width, -132), static_cast<double>(p.top), 20.0, static_cast<double>(p.height), kKeyLimit};
  if (!g.at.empty()) {
    // the drawn tasks' categories, and the count of the rest
    const std::size_t shown = write_key_column(
        p.out, at, g.key_shown.size(), [&](std::size_t k) { return g.key_shown[k]; },
        [&](std::size_t k) { return g.category_colors.at(g.key_shown[k]); });
    write_key_more(p.out, at, shown + g.key_more + (g.key_shown.size() - shown), shown);
    return;
  }
  const auto& names = g.legend_categories;
  write_key_column(p.out, at, names.size(), [&](std::size_t k) -> std::string_view { return names[k]; },
                   [&](std::size_t k) { return g.category_colors.at(names[k]); });
}

std::string close_gantt_page(PlotFrame&& p) {
  const std::string hover_json = std::move(p.hover_json);
  return close_svg_with_tail(std::move(p), hover_json);
}

}  // namespace korv::plot
