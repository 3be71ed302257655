// Event rows on one shared x axis: ticks, an optional density curve per row
// with the ticks as a rug, or a faint line through the sorted events.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "platform/alloc/page_buffer.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/eventplot/eventplot_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_v;
using text::put_hex;
using text::put_i;

std::optional<EventRows> group_events(const EventplotRender& r) {
  const std::size_t n = std::min(r.x_values.size(), r.categories.size());
  if (n == 0) return std::nullopt;
  EventRows rows;
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) {
    auto [it, fresh] = index.try_emplace(r.categories[i], rows.names.size());
    if (fresh) {
      rows.names.push_back(r.categories[i]);
      rows.groups.emplace_back();
    }
    rows.groups[it->second].push_back(r.x_values[i]);
  }
  double smallest = INFINITY, largest = -INFINITY;
  for (double v : r.x_values) {
    if (is_missing(v)) continue;
    if (v < smallest) smallest = v;
    if (v > largest) largest = v;
  }
  if (!(smallest <= largest)) smallest = largest = 0.0;
  // A twentieth of the events' own span each side, however small (of their
  // size where all are equal), kept in the double range.
  const double margin = axis_span(smallest, largest) * 0.05;
  rows.lo = saturated_add(smallest, -margin);
  rows.hi = saturated_add(largest, margin);
  return rows;
}

namespace {

// Past the page's allowance the rows of fewest events pool into one.
void pool_event_rows(EventRows& rows) {
  std::vector<double> counts;
  if (draw_allowance() != kNoAllowance)
    for (const std::vector<double>& g : rows.groups) counts.push_back(double(count_present(g)));
  const std::optional<FoldPlan> plan = plan_pooled_groups(counts, "rows");
  if (!plan) return;
  // each event's card number on the whole page: its row's first, then its place
  std::vector<std::size_t> first(rows.groups.size() + 1, 0);
  for (std::size_t i = 0; i < rows.groups.size(); ++i) first[i + 1] = first[i] + rows.groups[i].size();
  const auto ids_of = [&](std::span<const std::size_t> from) {
    std::vector<std::size_t> ids;
    for (std::size_t i : from)
      for (std::size_t k = first[i]; k < first[i + 1]; ++k) ids.push_back(k);
    return ids;
  };
  EventRows out;
  out.lo = rows.lo;
  out.hi = rows.hi;
  for (std::size_t i : plan->kept) {
    out.names.push_back(rows.names[i]);
    out.groups.push_back(std::move(rows.groups[i]));
    out.ids.push_back(ids_of(std::span<const std::size_t>(&i, 1)));
  }
  out.other = other_label(plan->folded.size());
  out.groups.push_back(pooled_values(plan->folded, [&](std::size_t i) { return std::span<const double>(rows.groups[i]); }));
  out.ids.push_back(ids_of(plan->folded));
  rows = std::move(out);
  rows.names.push_back(rows.other);
}

// The events drawn of each row: every one (an empty list), or past the
// page's allowance each pixel column's least and greatest of its row, and
// where the row's share of the allowance holds fewer, a sample of those
// keeping the row's least and greatest; noted, with the whole values the
// mean and median lines read.
std::vector<std::vector<std::size_t>> thinned_events(const EventRows& rows, const auto& px) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return {};
  std::vector<std::size_t> sizes;
  std::size_t total = 0;
  for (const std::vector<double>& g : rows.groups) total += sizes.emplace_back(count_present(g));
  const std::vector<std::size_t> quota = split_allowance(sizes, keep);
  std::vector<std::vector<std::size_t>> out(rows.groups.size());
  std::vector<std::pair<std::int64_t, std::size_t>> at;
  std::vector<double> kept;
  std::size_t drawn = 0;
  bool sampled = false;
  for (std::size_t i = 0; i < rows.groups.size(); ++i) {
    const std::vector<double>& g = rows.groups[i];
    at.clear();
    for (std::size_t k = 0; k < g.size(); ++k)
      if (!is_missing(g[k])) at.emplace_back(static_cast<std::int64_t>(std::floor(px(g[k]))), k);
    // by pixel column, then by value: each column's first and last
    std::sort(at.begin(), at.end(), [&](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : g[a.second] < g[b.second];
    });
    std::vector<std::size_t>& shown = out[i];
    for (std::size_t j = 0; j < at.size(); ++j)
      if (j == 0 || j + 1 == at.size() || at[j].first != at[j - 1].first || at[j].first != at[j + 1].first)
        shown.push_back(at[j].second);
    std::sort(shown.begin(), shown.end());
    if (shown.size() > quota[i]) {
      kept.assign(g.size(), NAN);
      for (std::size_t k : shown) kept[k] = g[k];
      shown = plan_sample(kept, quota[i]);
      sampled = true;
    }
    drawn += shown.size();
  }
  note_thinned(drawn, total, "events", sampled ? kSampleForm : kDecimateForm);
  if (drawn < total) {
    std::vector<double> all;
    all.reserve(total);
    for (const std::vector<double>& g : rows.groups) all.insert(all.end(), g.begin(), g.end());
    note_whole_values(all);
  }
  return out;
}

// Row names stand this far left of the plot.
constexpr std::int32_t kRowNameGap = 6;

void write_row_label(std::string& o, std::int32_t left, double yc, std::string_view name, double room) {
  put_i(o, "<text x=\"", add32(left, -kRowNameGap));
  put_f2(o, "\" y=\"", yc + 3.0);
  o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
  append_row_name(o, name, 10.0, room);
  o.append("</text>");
}

void write_event_frame(PlotFrame& f, const EventplotRender& r, double lo, double hi) {
  std::string& o = f.out;
  write_svg_open_plot_area(o, f.width, f.height, f.left, f.top, f.plot_width, f.plot_height);
  write_svg_title(o, r.title, add32(f.left, f.plot_width / 2), 26);
  const std::int32_t bottom = add32(f.top, f.plot_height);
  const AxisMap map(lo, hi, map_span(lo, hi), static_cast<double>(f.plot_width));
  double xs[7];
  for (int i = 0; i <= 6; ++i) xs[i] = add32(f.left, text::to_px(static_cast<double>(f.plot_width) * (i / 6.0)));
  const AxisTickTexts ticks = map_tick_texts(map, 6, xs, TickAnchor::middle, TickForm::x_rule);
  for (int i = 0; i <= 6; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(xs[i]);
    if (i >= 1) write_v_grid_line(o, x, f.top, bottom, r.gridlines);
    write_x_tick_label(o, x, add32(bottom, 14), ticks, static_cast<std::size_t>(i));
  }
  write_axis_lines(o, f.left, f.top, f.plot_width, f.plot_height);
  write_x_axis_label(o, r.x_label, add32(f.left, f.plot_width / 2), add32(r.height, -4));
  write_y_axis_label(o, r.y_label, 14, f.top, f.plot_height);
}

// Bandwidth and the 64-point curve of one row over its finite values.
void write_row_density(std::string& o, std::span<const double> values, const AxisMap& map,
                       const auto& px, double base, double row_h, std::uint32_t colour) {
  const double lo = map.lo, span = map.span;
  // Grid point j of 64 across the axis (through halves where j * span
  // passes the largest double).
  const auto grid = [&](int j) {
    const double s = static_cast<double>(j) * span;
    return std::isfinite(s) ? s / 63.0 + lo : span_point(lo, map.hi, j / 63.0);
  };
  std::size_t n = 0;
  for (double v : values)
    if (std::isfinite(v)) ++n;
  double b = 1.0;
  if (n >= 2) {
    const double sd = deviation(values, 1);
    b = 1.06 * sd * std::pow(static_cast<double>(n), -0.2);
    // Equal events would give a needle that the 64 grid points miss.
    if (!(sd > 0.0)) b = saturated_span(0.0, span) * 0.1;
  }
  // The bandwidth follows the events' scale however small.
  if (!(b > 0.0)) b = 1.0;
  const double c = (1.0 / (static_cast<double>(std::max<std::size_t>(n, 1)) * b)) * 0.3989422804014327;
  double d[64];
  double scale = 0.0;
  for (int j = 0; j < 64; ++j) {
    const double g = grid(j);
    double acc = 0.0;
    for (double v : values) {
      if (!std::isfinite(v)) continue;
      const double z = (g - v) / b;
      if (z * z < 16.0) acc += std::exp(-(z * z) / 2.0) * c;
    }
    d[j] = acc;
    if (acc > scale) scale = acc;
  }
  if (!(scale > 0.0)) scale = 1.0;
  o.append("<polyline points=\"");
  for (int j = 0; j < 64; ++j) {
    if (j) o.push_back(' ');
    text::append_two_decimals(o, px(grid(j)));
    o.push_back(',');
    text::append_two_decimals(o, (base - 4.0) - d[j] / scale * (0.55 * row_h));
  }
  put_hex(o, "\" fill=\"none\" stroke=\"", colour);
  o.append("\" stroke-width=\"1.6\" stroke-opacity=\"0.85\"/>");
}

}  // namespace

std::string render_eventplot(const EventplotRender& r) {
  std::optional<EventRows> rows = group_events(r);
  if (!rows) return {};
  pool_event_rows(*rows);
  const std::string hover = html::hover_data_json(r.hover);
  // About 130 bytes a tick, 14 more on a connecting line; a row's label and
  // density curve about 1 KB.
  // (past the page's allowance, as many as it holds)
  const std::size_t most = draw_allowance();
  std::size_t svg = capped_reserve(8192, 220, std::min(r.x_values.size(), most));
  // (and a row's name on each of its ticks' cards, cut there)
  for (std::size_t i = 0; i < rows->names.size(); ++i)
    svg = sat_add(svg, sat_add(1200 + 6 * rows->names[i].size(),
                               sat_mul(std::min(rows->groups[i].size(), most),
                                       6 * std::min(rows->names[i].size(), kTipTextCut))));
  PlotFrame f;
  f.out = alloc::take_page_buffer(sat_add(html::page_frame_size(r.title) + html::page_tail_size(hover.size()), svg));
  f.chart_id = next_chart_id();
  html::write_chart_page_head(f.out, r.title, f.chart_id);
  html::take_planned_background(f.out, f.out.size());
  f.width = r.width;
  f.height = r.height;
  // the margin grows for long row names, up to a third of the page; a name
  // wider still is cut to it
  const RowNamesMargin names = row_names_margin(rows->names, 10.0, kRowNameGap, 100, r.width / 3);
  f.left = names.left;
  f.top = 38;
  f.plot_width = add32(add32(r.width, -f.left), -20);
  f.plot_height = add32(r.height, -90);
  write_event_frame(f, r, rows->lo, rows->hi);

  std::string& o = f.out;
  const double nrows = static_cast<double>(rows->names.size());
  const double row_h = static_cast<double>(f.plot_height) / nrows;
  const AxisMap map(rows->lo, rows->hi, map_span(rows->lo, rows->hi), static_cast<double>(f.plot_width));
  const double pw = static_cast<double>(f.plot_width), left = static_cast<double>(f.left);
  auto px = [&](double v) { return axis_part(map, v) * pw + left; };
  const double h = std::max(0.6 * row_h, 4.0) / 2.0;
  const double t = std::max(0.35 * row_h, 3.0);
  std::vector<double> sorted;
  // rows too close to read are named every k-th (each row's marks keep its name)
  const std::size_t name_every = across_name_step(row_h, 10.0);
  // ticks count on across rows: a slot shared by two rows shows one card
  std::size_t first_idx = 0;
  const std::vector<std::vector<std::size_t>> shown = thinned_events(*rows, px);
  for (std::size_t i = 0; i < rows->names.size(); ++i) {
    const std::uint32_t colour = series_colour(r.palette, i);
    const double yc = static_cast<double>(f.top) + (static_cast<double>(i) + 0.5) * row_h;
    const double base = static_cast<double>(f.top) + (static_cast<double>(i) + 1.0) * row_h;
    const std::vector<double>& g = rows->groups[i];
    const bool named = i % name_every == 0;
    if (named) write_row_label(o, f.left, yc, rows->names[i], names.room);
    if (r.variant == EVENT_DENSITY) write_row_density(o, g, map, px, base, row_h, colour);
    if (r.variant == EVENT_CONNECTED && count_present(g) >= 2) {
      // (through the events drawn, past the page's allowance)
      if (shown.empty()) {
        sorted = present_values(g);
      } else {
        sorted.clear();
        for (std::size_t k : shown[i]) sorted.push_back(g[k]);
      }
      std::stable_sort(sorted.begin(), sorted.end(), [](double a, double b) { return a < b; });
      o.append("<polyline points=\"");
      for (std::size_t k = 0; k < sorted.size(); ++k) {
        if (k) o.push_back(' ');
        text::append_two_decimals(o, px(sorted[k]));
        o.push_back(',');
        text::append_two_decimals(o, yc);
      }
      put_hex(o, "\" fill=\"none\" stroke=\"", colour);
      o.append("\" stroke-width=\"1\" stroke-opacity=\"0.4\"/>");
    }
    const bool rug = r.variant == EVENT_DENSITY;
    const double y1 = rug ? base - t : yc - h, y2 = rug ? base : yc + h;
    const std::size_t count = shown.empty() ? g.size() : shown[i].size();
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t k = shown.empty() ? j : shown[i][j];
      if (is_missing(g[k])) continue;  // no tick; the others keep their indices
      const double x = px(g[k]);
      put_i(o, "<line data-idx=\"", static_cast<std::int64_t>(rows->ids.empty() ? first_idx + k : rows->ids[i][k]));
      put_v(o, "\" data-y=\"", g[k]);
      // every tick's card names its row, written beside it or not
      o.append("\" data-lbl=\"");
      append_card_name(o, rows->names[i], {});
      put_f2(o, "\" x1=\"", x);
      put_f2(o, "\" y1=\"", y1);
      put_f2(o, "\" x2=\"", x);
      put_f2(o, "\" y2=\"", y2);
      put_hex(o, "\" stroke=\"", colour);
      o.append(rug ? "\" stroke-width=\"1.2\" stroke-opacity=\"0.7\"/>" : "\" stroke-width=\"1.6\"/>");
    }
    first_idx += g.size();
  }
  return close_svg_with_tail(std::move(f), hover);
}

}  // namespace korv::plot
