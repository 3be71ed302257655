// Sparklines: a grid of small cells, one per series, each with its name, its
// last value and a line scaled to the cell. Grid sizes are computed in 64 bits
// and saturate at the 32-bit pixel range, so a huge column count or cell size
// cannot wrap the drawing size around.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/axis_names.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/line/line_record.hpp"

namespace korv::plot {

using text::append_int;
using text::put_f2;
using text::put_hex;
using text::put_i;
using text::to_px;

namespace {

std::int32_t sat32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// a * b + c on non-negative 64-bit numbers, saturating.
std::int64_t mul_add(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (a != 0 && b > (INT64_MAX - c) / a) return INT64_MAX;
  return a * b + c;
}

}  // namespace

std::string render_sparkline(const LineRenderSpec& spec) {
  std::vector<LineSeries> own;
  std::span<const LineSeries> series = spec.series;
  if (series.empty()) {
    if (spec.values.empty()) return {};
    own.push_back({std::string(spec.title), std::vector<double>(spec.values.begin(), spec.values.end())});
    series = own;
  }
  // Past the page's budget: a sample of the cells (those holding the least
  // and greatest value among them), and of the points each pixel column's
  // first, last, least and greatest and where a line breaks, at their own
  // places; each cell's last value and scale stay its whole series'.
  std::vector<std::size_t> at, shown_at;
  std::vector<LineSeries> shown;
  std::size_t whole_longest = 0;
  for (const LineSeries& s : series) whole_longest = std::max(whole_longest, s.values.size());
  if (const std::size_t keep = draw_allowance(); keep != kNoAllowance) {
    std::vector<std::span<const double>> lines;
    for (const LineSeries& s : series) lines.push_back(s.values);
    // what a mean or median line reads off the cells: every point's value
    std::vector<double> all;
    for (std::span<const double> l : lines) all.insert(all.end(), l.begin(), l.end());
    note_whole_values(all);
    std::vector<double>().swap(all);
    shown_at = plan_line_sample(lines, keep);
    note_thinned(shown_at.size(), series.size(), "series", kSampleForm);
    std::vector<std::span<const double>> kept;
    for (std::size_t i : shown_at) kept.push_back(lines[i]);
    at = plan_line_columns(whole_longest, std::max(spec.spark_cell_w, 80) - 12, keep, {.values = kept, .breaks = kept});
    note_thinned(at.size(), whole_longest, "points", kDecimateForm);
    if (at.size() >= whole_longest && shown_at.size() >= series.size()) {
      at.clear();
    } else {
      // (the drawn cells, each its series' whole name and values)
      for (std::size_t i : shown_at) shown.push_back(series[i]);
      series = shown;
    }
  }
  auto place = [&](std::size_t k) { return at.empty() ? k : at[k]; };
  std::vector<std::string> drawn_names;
  const std::uint64_t cols_u = std::max<std::uint64_t>(spec.spark_cols, 1);
  const std::int64_t cols = static_cast<std::int64_t>(std::min<std::uint64_t>(cols_u, INT64_MAX / 2));
  const auto count = static_cast<std::int64_t>(series.size());
  const std::int64_t rows = count / cols + (count % cols != 0);
  const std::int64_t w = std::max(spec.spark_cell_w, 80);
  const std::int64_t h = std::max(spec.spark_cell_h, 40);
  const std::int32_t W = sat32(mul_add(w + 14, cols, 14));
  const std::int32_t H = sat32(mul_add(h + 14, rows, 42));

  const std::uint64_t id = next_chart_id();
  // A cell, its name and last value, and about 8 bytes a point.
  std::size_t svg = capped_reserve(2048, 700, series.size());
  for (const LineSeries& s : series) svg = sat_add(svg, sat_add(6 * s.name.size(), capped_reserve(0, 10, s.values.size())));
  std::string o = html::chart_page_buffer(spec.title, id, sat_add(html::page_frame_size(spec.title) + html::page_tail_size(2), svg));
  write_svg_open(o, W, H);
  if (!spec.title.empty()) {
    write_title_text(o, spec.title, W / 2, 18, 14);
  }
  std::string value_text;
  // Point k of series i takes hover index i * longest + k; its card names
  // the series and the k-th x name.
  std::size_t longest = at.empty() ? whole_longest : at.size();
  std::span<const std::string> x_names = spec.series.empty() ? spec.labels : spec.x_labels;
  if (!at.empty()) {
    drawn_names = texts_at(at, x_names);
    x_names = drawn_names;
  }
  write_card_names(o, x_names, longest, series.size(),
                   [&](std::size_t i) { return std::string_view(series[i].name); });
  std::vector<double> drawn;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const LineSeries& s = series[i];
    const std::int64_t col = static_cast<std::int64_t>(i) % cols, row = static_cast<std::int64_t>(i) / cols;
    const std::int32_t cx = sat32(mul_add(col, w + 14, 14));
    const std::int32_t cy = sat32(mul_add(row, h + 14, 42));
    const std::uint32_t colour =
        spec.color_hex != 0 ? spec.color_hex : series_colour(spec.palette, shown_at.empty() ? i : shown_at[i]);
    put_i(o, "<rect x=\"", cx);
    put_i(o, "\" y=\"", cy);
    put_i(o, "\" width=\"", w);
    put_i(o, "\" height=\"", h);
    o.append("\" fill=\"#f8fafc\" stroke=\"#e2e8f0\" stroke-width=\"1\" rx=\"4\"/>");
    const std::size_t n = s.values.size();
    // The last present value stands in the corner; a line breaks at a missing one.
    const auto last = std::find_if(s.values.rbegin(), s.values.rend(), is_present);
    const bool valued = n >= 2 && last != s.values.rend();
    if (!s.name.empty()) {
      // the name runs up to the value in the corner, cut there, whole in its title
      double room = static_cast<double>(w) - 12.0;
      if (valued) {
        value_text.clear();
        text::append_label(value_text, *last);
        room -= number_text_width(value_text, 10.0, true) + 4.0;
      }
      put_i(o, "<text x=\"", add32(cx, 6));
      put_i(o, "\" y=\"", add32(cy, 12));
      o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"600\" fill=\"#475569\">");
      append_row_name(o, s.name, 10.0, room, true);
      o.append("</text>");
    }
    if (n < 2) continue;
    const PresentRange r = present_range(s.values);
    const double lo = r.empty() ? INFINITY : r.lo, hi = r.empty() ? -INFINITY : r.hi;
    const double span = std::max(hi - lo, 1e-12);  // no present value takes the floor
    if (valued) {
      put_i(o, "<text x=\"", sat32(static_cast<std::int64_t>(cx) + w - 6));
      put_i(o, "\" y=\"", add32(cy, 12));
      o.append(
          "\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"700\" "
          "fill=\"#1f2937\">");
      text::append_label(o, *last);
      o.append("</text>");
    }
    const double step = static_cast<double>(w - 12) / static_cast<double>(n - 1);
    // its drawn points: those of the plan within its own length
    std::span<const double> values = s.values;
    if (!at.empty()) {
      drawn = values_at(std::span<const std::size_t>(at).first(
                            std::size_t(std::lower_bound(at.begin(), at.end(), n) - at.begin())),
                        s.values);
      values = drawn;
    }
    for_each_present_run(values, [&](std::size_t a, std::size_t e) {
      if (e - a < 2) return;
      write_point_card_head(o, static_cast<std::int64_t>(std::min<std::size_t>(sat_mul(i, longest), INT64_MAX)), a,
                            e, [&](std::size_t k) { return values[k]; }, i);
      put_hex(o, "\" fill=\"none\" stroke=\"", colour);
      put_f2(o, "\" stroke-width=\"", spec.stroke_width);
      o.append("\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"");
      for (std::size_t k = a; k < e; ++k) {
        if (k != a) o.push_back(' ');
        append_int(o, sat32(static_cast<std::int64_t>(cx) + 6 + to_px(static_cast<double>(place(k)) * step)));
        o.push_back(',');
        append_int(o, sat32(static_cast<std::int64_t>(cy) + 18 +
                            to_px((1.0 - (values[k] - lo) / span) * static_cast<double>(h - 24))));
      }
      o.append("\"/>");
    });
  }
  o.append("</svg>");
  html::write_page_tail(o, id, "[]");
  return o;
}

}  // namespace korv::plot
