// Variable-width 100 % columns: a column's width is its weight's share of
// the total weight, a segment's height its series' share of the column.
#include <cmath>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/diag.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/bar/bar_frame.hpp"
#include "services/plot/statistical/bar/bar_renderers.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/label_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/real_slots.hpp"
#include "services/plot/statistical/common/running_stack.hpp"

namespace korv::plot {

using namespace bar_markup;
using text::to_px;

void render_marimekko_bar(std::string& out, const BarRenderInput& in) {
  const std::size_t n = in.category_labels.size(), s_count = in.series.size();
  if (n == 0 || s_count == 0) return;

  const bool weighted = in.widths.size() == n;
  // A missing width is the default one.
  auto weight = [&](std::size_t c) { return weighted ? present_or(in.widths[c], 1.0) : 1.0; };
  double total_weight = 0.0;
  for (std::size_t c = 0; c < n; ++c) total_weight += weight(c);
  if (!(total_weight >= 1.0)) total_weight = 1.0;

  std::vector<double> totals(n, 0.0);
  // A share of a column is never below 0: negative values are left out,
  // and named.
  std::string left_out;
  std::size_t negatives = 0;
  for (const BarSeries& s : in.series)
    for (std::size_t c = 0; c < n && c < s.values.size(); ++c) {
      const double v = s.values[c];
      if (is_present(v) && v > 0) totals[c] += v;
      if (is_present(v) && v < 0 && negatives++ < 8) {
        if (negatives > 1) left_out.append(", ");
        json::append_quoted_excerpt(left_out, cut_name(s.name, 40), '\'');
        left_out.append(" at ");
        json::append_quoted_excerpt(left_out, cut_name(in.category_labels[c], 40), '\'');
        left_out.append(" (");
        text::append_value(left_out, v);
        left_out.push_back(')');
      }
    }
  if (negatives != 0)
    diag::write_line("korvanth: bar marimekko: " + left_out + (negatives > 8 ? " and more" : "") +
                     " left out: column shares take values of 0 or more\n");

  PlotFrame f = open_bar_axis_frame(std::move(out), in, reserve_size(18096, 220, n * s_count));
  std::string& o = f.out;
  const std::int32_t left = f.left, top = f.top, pw = f.plot_width, ph = f.plot_height;

  for (int k = 0; k <= 5; ++k) {
    const double fr = k / 5.0;
    const std::int32_t y = add32(top, to_px(ph * (1.0 - fr)));
    if (k >= 1) write_h_grid_line(o, left, add32(left, pw), y, in.gridlines);
    write_y_tick_label(o, add32(left, -4), add32(y, 4), fr * 100.0);
  }
  write_bar_axis_titles(f, in);

  const std::int32_t bottom = add32(top, ph);
  // Columns stand side by side on their running weight and segments on
  // their column's running share, each edge one pixel (a weight below 0
  // steps the next column back); columns narrower than a pixel on average
  // keep two decimals, so that no two stand at one place.
  const RealSlots form(left, pw, n);
  const auto column_edge = [&](double w) { return left + form.at(w / total_weight * pw); };
  double weights = 0.0;
  std::int64_t counter = 0;
  std::size_t cut = 0;  // tooltip text left out
  LabelRoom names;
  std::string weight_text;
  for (std::size_t c = 0; c < n; ++c) {
    const double x = column_edge(weights);
    weights += weight(c);
    const double cw = column_edge(weights) - x;
    const double drawn_w = cw < 1 && form.whole() ? 1 : cw;
    const double d = totals[c] > 0.0 ? totals[c] : 1.0;  // a column of zeros has no share to give
    const bool labels = in.show_values && cw >= 30;
    const std::int32_t cx = to_px(x + form.at(cw / 2));
    // a column's name and weight are written where they cross none written
    // before them; the bars of a column left unnamed carry its name
    const double name_half = name_text_width(in.category_labels[c], 10.0) * 0.5;
    const double by = static_cast<double>(bottom);
    const bool named = names.take(cx - name_half, by + 7.0, cx + name_half, by + 18.5);
    const auto row = [&](double a) { return static_cast<double>(add32(top, to_px((1.0 - a / d) * ph))); };
    RunningStack stack(row(0.0));
    for (std::size_t s = 0; s < s_count; ++s) {
      const double v = value_at(in.series[s], c);
      if (is_missing(v) || v < 0) continue;
      const RunningStack::Span at = stack.add(v, row);
      const std::int32_t y = to_px(at.top());
      const std::int32_t h = to_px(at.extent());
      put_i(o, "<rect data-idx=\"", counter);
      put_v(o, "\" data-v=\"", v);
      o.append("\" data-lbl=\"");
      push_tip_text(o, in.series[s].name, cut);
      o.append(kTipSeparator);
      push_tip_text(o, in.category_labels[c], cut);
      o.append("\" data-group=\"");
      push_tip_text(o, in.series[s].name, cut);
      form.put(o, "\" x=\"", x);
      put_i(o, "\" y=\"", y);
      form.put(o, "\" width=\"", drawn_w);
      put_i(o, "\" height=\"", h < 1 ? 1 : h);
      put_hex(o, "\" fill=\"", series_colour(in.palette, s));
      o.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
      if (labels && h >= 18) {
        put_i(o, "<text x=\"", cx);
        put_i(o, "\" y=\"", add32(add32(y, h / 2), 3));
        o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"");
        o.append(ink_on_bar(series_colour(in.palette, s), 1.0, "#fff")).append("\" font-weight=\"600\">");
        text::append_label(o, v);
        o.append("</text>");
      }
      ++counter;
    }
    if (!named) continue;
    put_i(o, "<text x=\"", cx);
    put_i(o, "\" y=\"", add32(bottom, 16));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#475569\">");
    append_name_on_page(o, in.category_labels[c], 10.0, cx, TickAnchor::middle, f.width);
    o.append("</text>");
    weight_text.assign("w=");
    text::append_fixed(weight_text, weight(c), 2);
    const double weight_half = number_text_width(weight_text, 9.0) * 0.5;
    if (!names.take(cx - weight_half, by + 21.0, cx + weight_half, by + 31.0)) continue;
    put_i(o, "<text x=\"", cx);
    put_i(o, "\" y=\"", add32(bottom, 28));
    o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
    o.append(ink_on_page("#94a3b8"));
    put_f2(o, "\">w=", weight(c));
    o.append("</text>");
  }

  report_tip_cut("bar chart's", cut);
  out = close_bar_axis_frame(std::move(f), in, "[]");
}

}  // namespace korv::plot
