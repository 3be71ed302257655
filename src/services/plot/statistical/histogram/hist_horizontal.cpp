// Horizontal bars: the bins stand one below the other and grow to the right.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Lays the bins out as rows, lowest edge at the top, with counts running to the right. The count
// axis is drawn first, then the bars, then the edge values down the left side. No values or no
// bins give an empty string.
std::string render_histogram_horizontal(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  const std::size_t b = hb.counts.size();
  if (b == 0) return {};
  const double m = largest_count(hb.counts);

  const std::int32_t left = 78, top = 36;
  // Leaves 78 pixels on the left, where the edge values are written, and 24 on the right.
  const std::int32_t pw = add32(r.width, -102), ph = add32(r.height, -82);
  PlotFrame f = open_hist_page(r, left, top, pw, ph, hist_reserve(16048, 240, b));
  std::string& o = f.out;
  const std::int32_t bottom = add32(top, ph);
  // Counts take the count axis's whole steps, each tick at its own count.
  const CountTicks ct = count_axis_ticks(m);
  // Six is the size of the arrays below, so ticks past the sixth are left out.
  const int n = std::min(ct.count, 6);
  double counts[6], cxs[6];
  for (int i = 0; i < n; ++i) {
    counts[i] = ct.value(i);
    // Uses the same formula as the bar lengths further down, so a bar whose count equals a tick
    // ends on that tick's grid line. With pw 758 and m 40, a count of 10 lies at 78 + trunc(189.5)
    // = 267.
    cxs[i] = add32(left, text::to_px(static_cast<double>(pw) * (counts[i] / m)));
  }
  // The spans stop at n because the array entries after it are never set.
  const AxisTickTexts count_texts(std::span<const double>(counts, static_cast<std::size_t>(n)),
                                  std::span<const double>(cxs, static_cast<std::size_t>(n)), TickAnchor::middle,
                                  TickForm::x_rule, ct.step);
  for (int i = 0; i < n; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(cxs[i]);
    // Tick 0 lies on the left edge of the plot, where the axis line runs, and needs no grid line.
    if (i > 0) write_v_grid_line(o, x, top, bottom, r.gridlines);
    write_x_tick_label(o, x, add32(bottom, 14), count_texts, static_cast<std::size_t>(i));
  }
  write_axis_lines(o, left, top, pw, ph);
  write_x_axis_label(o, r.x_label, add32(left, pw / 2), add32(r.height, -4));
  write_y_axis_label(o, r.y_label, 14, top, ph);

  const double row = static_cast<double>(ph) / static_cast<double>(b);
  // With ph 298 and 10 bins a row is 29.8, and a gap of 2 leaves bars 27 thick. With 100 bins it
  // is trunc(2.98) - 2 = 0, below the floor of 2, so bars are 1 thick.
  const std::int32_t t = hist_bar_width(row, r.gap, 2, 1);
  const std::int32_t half = t / 2;
  const double opacity = hist_opacity(r.opacity);
  for (std::size_t k = 0; k < b; ++k) {
    const std::uint64_t c = hb.counts[k];
    const std::int32_t len = text::to_px(static_cast<double>(pw) * (static_cast<double>(c) / m));
    // Worked out from the top for each row, so truncation does not pile up: row 3 starts at 36 +
    // trunc(89.4) = 125.
    const std::int32_t y = add32(top, text::to_px(static_cast<double>(k) * row));
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(k));
    o.append("\" data-series=\"0\" data-lbl=\"");
    append_range(o, hb.edges[k], hb.edges[k + 1]);
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, c);
    put_i(o, "\" x=\"", left);
    put_i(o, "\" y=\"", y);
    put_i(o, "\" width=\"", len);
    put_i(o, "\" height=\"", t);
    put_hex(o, "\" fill=\"", r.color);
    put_f2(o, "\" fill-opacity=\"", opacity);
    o.append("\" rx=\"2\" stroke=\"#fff\" stroke-width=\"0.4\"/>");
    // The count ends 4 pixels inside the bar's right end, so bars shorter than 23 pixels go
    // without it.
    if (r.show_counts && len >= 23) {
      put_i(o, "<text class=\"zk-val\" x=\"", add32(add32(left, len), -4));
      put_i(o, "\" y=\"", add32(add32(y, half), 3));
      // The ink is found from the page text so far, so the bar's rectangle has to be written
      // before this call.
      const std::string_view ink = ink_on_last_shape(o, "#fff");
      o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\"");
      append_value_font(o, kValueShownPx);
      o.append(" fill=\"");
      o.append(ink).append("\">");
      text::append_uint(o, c);
      o.append("</text>");
    }
  }
  // Rounds b / 10 up for at most eleven labels: 25 bins give 34 / 10 = 3, so edges 0, 3, ... 24
  // are labelled.
  const std::size_t q = std::max<std::size_t>(1, (b + 9) / 10);
  // the value between two labels shown, for edges finer than 0.01
  const double edge_step =
      b == 0 ? 0.0 : saturated_span(hb.edges.front(), hb.edges.back()) / static_cast<double>(b) * static_cast<double>(q);
  // the labels of one axis take one form
  std::vector<double> values, xs;
  for (std::size_t p = 0; p <= b; p += q) {
    values.push_back(hb.edges[p]);
    // Every label has the same x, since they stand in one column and end 6 pixels left of the
    // plot.
    xs.push_back(add32(left, -6));
  }
  const AxisTickTexts ticks(values, xs, TickAnchor::end, TickForm::two_decimals, edge_step);
  // Must step exactly as the loop that gathered the values, so that text k belongs to edge p.
  // Labels sit at the row boundaries, not beside the bars' middles, and the extra 4 pixels centre
  // the text roughly on its edge.
  for (std::size_t p = 0, k = 0; p <= b; p += q, ++k) {
    put_i(o, "<text x=\"", add32(left, -6));
    put_i(o, "\" y=\"", add32(add32(top, text::to_px(static_cast<double>(p) * row)), 4));
    o.append("\" text-anchor=\"end\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"#6b7280\" class=\"zk-yt\">");
    ticks.append(o, k);
    o.append("</text>");
  }
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
