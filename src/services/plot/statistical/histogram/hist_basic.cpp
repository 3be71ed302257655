// The default histogram: one vertical bar per bin on a count axis, with
// optional count labels and an optional order of the bars by count.
#include <algorithm>
#include <numeric>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Bins the values, opens the page with its axes, then draws one bar per bin in display order and
// the edge labels last. An empty list returns an empty string before any binning.
std::string render_histogram_basic(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  const std::size_t b = hb.counts.size();

  // order[k] is the bin shown in place k. It starts as the identity, so an unknown or empty sort
  // word leaves the bins in ascending value order.
  std::vector<std::size_t> order(b);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::string& word = r.sort_order;
  if (b > 0 && (word == "asc" || word == "ascending" || word == "desc" || word == "descending")) {
    std::vector<double> keys(hb.counts.begin(), hb.counts.end());
    order = sort_order(b, keys, {}, word);
  }
  // Each place is labelled with the lower edge of the bin shown there, and the highest edge closes
  // the row. For edges 0, 1, 2, 3 and the order 1, 2, 0 the labels are 1, 2, 0, 3.
  std::vector<double> label_edges(b == 0 ? 0 : b + 1);
  for (std::size_t k = 0; k < b; ++k) label_edges[k] = hb.edges[order[k]];
  if (b > 0) label_edges[b] = hb.edges[b];

  const double ymax = largest_count(hb.counts);

  const std::int32_t left = 52, top = 36;
  // The 72 is the left margin of 52 plus 20 on the right; the 82 is the top margin of 36 plus 46
  // below for the labels.
  const std::int32_t pw = add32(r.width, -72), ph = add32(r.height, -82);
  PlotFrame f = open_hist_page(r, left, top, pw, ph, hist_reserve(16048, 240, b));
  std::string& o = f.out;
  write_count_y_axis(f, ymax, r.gridlines);
  write_axis_lines(o, left, top, pw, ph);
  write_x_axis_label(o, r.x_label, add32(left, pw / 2), add32(r.height, -4));
  write_y_axis_label(o, r.y_label, 14, top, ph);

  const double s = static_cast<double>(pw) / static_cast<double>(b);
  const std::int32_t w = hist_bar_width(s, r.gap, 2, 1);
  const std::int32_t half = w / 2;
  const double opacity = hist_opacity(r.opacity);
  const std::int32_t bottom = add32(top, ph);
  for (std::size_t k = 0; k < b; ++k) {
    const std::size_t bin = order[k];
    const std::uint64_t c = hb.counts[bin];
    const std::int32_t h = text::to_px(static_cast<double>(ph) * (static_cast<double>(c) / ymax));
    // Each position is worked out from k * s and not by adding up pixel widths, so rounding does
    // not build up along the axis.
    const std::int32_t x = add32(left, text::to_px(static_cast<double>(k) * s));
    const std::int32_t y = sub32(bottom, h);
    // The mark keeps its bin's index, so hover slot i stays with bin i
    // whatever the display order.
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(bin));
    o.append("\" data-series=\"0\" data-lbl=\"");
    append_range(o, hb.edges[bin], hb.edges[bin + 1]);
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, c);
    text::put_lbl(o, "\" data-kv-Min=\"", hb.edges[bin]);
    text::put_lbl(o, "\" data-kv-Max=\"", hb.edges[bin + 1]);
    put_i(o, "\" x=\"", x);
    put_i(o, "\" y=\"", y);
    put_i(o, "\" width=\"", w);
    put_i(o, "\" height=\"", h);
    put_hex(o, "\" fill=\"", r.color);
    put_f2(o, "\" fill-opacity=\"", opacity);
    o.append("\" rx=\"2\" stroke=\"#fff\" stroke-width=\"0.4\"/>");
    // The count's baseline lies 11 below the bar's top, so bars under 15 high go without one.
    if (r.show_counts && h >= 15) {
      put_i(o, "<text class=\"zk-val\" x=\"", add32(x, half));
      put_i(o, "\" y=\"", add32(y, 11));
      // The ink is chosen from the page text so far, so the bar has to be written before its
      // count.
      const std::string_view ink = ink_on_last_shape(o, "#fff");
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
      append_value_font(o, kValueShownPx);
      o.append(" fill=\"");
      o.append(ink).append("\">");
      text::append_uint(o, c);
      o.append("</text>");
    }
  }
  write_edge_labels(o, label_edges, left, s, add32(bottom, 14), "#6b7280");
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
