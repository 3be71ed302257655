// The multi-line renderer. Marker i * n + j carries the tooltip of point j of
// display series i; the line of series i takes the index S * n + i, past every
// marker, so that hovering a line never shows a marker's slot.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/collect.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/hover_grid.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/multiline/multiline_record.hpp"

namespace korv::plot {
namespace {

using text::append_int;
using text::put_f2;
using text::put_v;
using text::put_hex;
using text::put_i;
using text::to_px;

// 64-bit index written like the 32-bit ones but without wrapping.
std::int64_t mark_index(std::size_t v) {
  return v > static_cast<std::size_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
}

}  // namespace

std::string render_multiline(const MultiLineSpec& spec) {
  const std::size_t n = spec.labels.size();
  const std::size_t S = spec.series.size();
  if (n < 2 || S == 0) return {};

  // Display order: by the series sums when a sort word asks for it.
  std::vector<std::size_t> order(S);
  for (std::size_t i = 0; i < S; ++i) order[i] = i;
  const bool sorted = !spec.sort_mode.empty() && spec.sort_mode != "none" && S >= 2;
  if (sorted) {
    std::vector<double> sums(S, 0.0);
    std::vector<std::string> names(S);
    for (std::size_t i = 0; i < S; ++i) {
      sums[i] = present_sum(spec.series[i].values);
      names[i] = spec.series[i].name;
    }
    order = sort_order(S, sums, names, spec.sort_mode);
  }
  const std::size_t k = std::max<std::size_t>(1, (n + 19) / 20);
  // Past the page's budget: a sample of the series (those holding the least
  // and greatest value among them), each in its own colour, and of the
  // points each pixel column's first, last, least and greatest, where a line
  // breaks and every marker's, at their own places. `rows` are the drawn
  // series' places in the display order, `at` the points drawn.
  std::vector<std::size_t> rows(S), at;
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) {
    std::vector<std::span<const double>> lines;
    for (std::size_t i = 0; i < S; ++i) lines.push_back(spec.series[order[i]].values);
    // what a mean or median line reads off the lines: every point's value
    std::vector<double> all;
    for (std::span<const double> l : lines) all.insert(all.end(), l.begin(), l.begin() + std::ptrdiff_t(std::min(l.size(), n)));
    note_whole_values(all);
    rows = plan_line_sample(lines, keep);
    note_thinned(rows.size(), S, "series", kSampleForm);
    std::vector<std::span<const double>> kept;
    for (std::size_t r : rows) kept.push_back(lines[r]);
    std::vector<std::size_t> marked;
    if (spec.show_points)
      for (std::size_t j = 0; j < n; j += k) marked.push_back(j);
    at = plan_line_columns(n, add32(spec.width, -216), keep, {.values = kept, .breaks = kept, .marked = marked});
    note_thinned(at.size(), n, "points", kDecimateForm);
  }
  const bool thinned = !at.empty() && (at.size() < n || rows.size() < S);
  if (!thinned) at.clear();
  const std::size_t D = at.empty() ? n : at.size();
  auto place = [&](std::size_t d) { return at.empty() ? d : at[d]; };
  // Tooltip slots follow their series through the reordering.
  std::vector<HoverSlot> hover(spec.hover.begin(), spec.hover.end());
  if (sorted) hover = permute_grid_hover(std::move(hover), order, n);
  if (thinned) hover = gather_grid_kept(std::span<const HoverSlot>(hover), S, n, rows, at);

  // The axis holds 0 and the values, however small; only a chart of zeros
  // (or of no value) takes 0 .. 1.
  double lo = 0.0, hi = 0.0;
  for (const NamedSeries& s : spec.series)
    for (double v : s.values)
      if (is_present(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  if (lo == hi) hi = 1.0;
  const AxisMap map(lo, hi, map_span(lo, hi), static_cast<double>(add32(spec.height, -94)));

  const std::int32_t L = 56, T = 42;
  const std::int32_t pw = add32(spec.width, -216);
  const std::int32_t ph = add32(spec.height, -94);
  const double dx = static_cast<double>(pw) / static_cast<double>(n - 1);
  const AxisNameStep names_step =
      axis_name_step(spec.labels, n, dx, 8.0, 12, std::max<std::size_t>(1, (n + 11) / 12));

  const std::string hover_json = hover.empty() ? std::string("[]") : html::hover_data_json(hover);
  // About 10 bytes a point; a series' line head, its 20 markers and legend
  // row each carry its name.
  std::size_t svg = capped_reserve(8192 + 12 * 256, 12, sat_mul(D, rows.size()));
  for (std::size_t r : rows) svg = sat_add(svg, 5000 + 6 * 23 * spec.series[order[r]].name.size());
  PlotFrame f;
  f.chart_id = next_chart_id();
  f.out = html::chart_page_buffer(spec.title, f.chart_id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(hover_json.size()), svg));
  f.width = spec.width;
  f.height = spec.height;
  f.left = L;
  f.top = T;
  f.plot_width = pw;
  f.plot_height = ph;
  write_svg_open_plot_area(f.out, spec.width, spec.height, L, T, pw, ph);
  write_svg_title(f.out, spec.title, add32(L, pw / 2), 26);
  write_y_value_axis(f, lo, hi, spec.gridlines);
  write_axis_lines(f.out, L, T, pw, ph);
  write_x_axis_label(f.out, spec.x_label, add32(L, pw / 2), add32(spec.height, -4));
  write_y_axis_label(f.out, spec.y_label, 14, T, ph);

  std::vector<std::int32_t> xs(n);
  for (std::size_t j = 0; j < n; ++j) xs[j] = add32(L, to_px(static_cast<double>(j) * dx));
  auto y_of = [&](double v) {
    const double fv = std::isfinite(v) ? 1.0 - axis_part(map, v) : 1.0;
    return add32(T, to_px(ph * fv));
  };

  std::string& o = f.out;
  write_axis_names(o, spec.labels, n, names_step, [&](std::size_t j) { return xs[j]; }, add32(add32(T, ph), 14), 8.0,
                   12, "\" font-family=\"Arial,sans-serif\" font-size=\"8\" fill=\"#6b7280\" class=\"zk-xt\">");

  std::string name;
  // the cards name the drawn points, the axis the whole's
  const std::vector<std::string> drawn_names = texts_at(at, spec.labels);
  write_card_names(o, thinned ? std::span<const std::string>(drawn_names) : spec.labels, D, rows.size(),
                   [&](std::size_t r) { return std::string_view(spec.series[order[rows[r]]].name); });
  std::vector<double> drawn;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t i = rows[r];
    const NamedSeries& s = spec.series[order[i]];
    const std::uint32_t c = series_colour(spec.palette, i);
    name.clear();
    text::push_xml_escaped(name, s.name);
    std::span<const double> values = s.values;
    if (thinned) {
      drawn = values_at(at, s.values);
      values = drawn;
    }
    auto v_at = [&](std::size_t d) {
      return d < values.size() ? values[d] : std::numeric_limits<double>::quiet_NaN();
    };
    // The line breaks at a missing value and ends with a short series; a
    // run carries its points' cards: point d of drawn series r names its
    // x on the card of slot r * D + d.
    std::string head;
    put_i(head, "\" data-series=\"", static_cast<std::int64_t>(r));
    head.append("\" data-lbl=\"");
    head.append(name);
    put_hex(head, "\" fill=\"none\" stroke=\"", c);
    head.append("\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"");
    for_each_run(D, [&](std::size_t d) { return is_present(v_at(d)); }, [&](std::size_t a, std::size_t e) {
      write_point_card_head(o, mark_index(sat_mul(r, D)), a, e, v_at, r);
      o.append(head);
      for (std::size_t d = a; d < e; ++d) {
        if (d != a) o.push_back(' ');
        append_int(o, xs[place(d)]);
        o.push_back(',');
        append_int(o, y_of(v_at(d)));
      }
      o.append("\"/>");
    });
    if (!spec.show_points) continue;
    for (std::size_t d = 0; d < D; ++d) {
      if (place(d) % k != 0 || is_missing(v_at(d))) continue;
      // its card is its point's on the line: "series — x name" and the value
      put_i(o, "<circle data-series=\"", static_cast<std::int64_t>(r));
      put_i(o, "\" data-idx=\"", mark_index(sat_mul(r, D) + d));
      put_v(o, "\" data-y=\"", v_at(d));
      o.push_back('"');
      add_cell_card(o, r, d);
      put_i(o, " cx=\"", xs[place(d)]);
      put_i(o, "\" cy=\"", y_of(v_at(d)));
      put_hex(o, "\" r=\"3\" fill=\"", c);
      o.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
    }
  }
  write_key_column(o, KeyColumn{add32(spec.width, -146), T + 6.0, 18.0, static_cast<double>(f.height), 18},
                   rows.size(), [&](std::size_t r) -> std::string_view { return spec.series[order[rows[r]]].name; },
                   [&](std::size_t r) { return series_colour(spec.palette, rows[r]); });
  return close_svg_with_tail(std::move(f), hover_json);
}

}  // namespace korv::plot
