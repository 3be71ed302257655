// The empirical cumulative distribution of the bins as one filled staircase.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Sums the bin shares from left to right, draws them as a single closed path, then lays one
// invisible rectangle over each bin to carry its hover data. No values or no bins give an empty
// string, before any page is opened.
std::string render_histogram_cumulative(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  const std::size_t b = hb.counts.size();
  if (b == 0) return {};
  const double t = count_total(hb.counts);
  std::vector<double> cum(b);
  double run = 0.0;
  for (std::size_t i = 0; i < b; ++i) {
    // Counts 2, 5 and 3 give 0.2, 0.7 and 1.0. The sum is kept in floating point, so the last step
    // may miss 1 by a rounding error.
    run += static_cast<double>(hb.counts[i]) / t;
    cum[i] = run;
  }

  const std::int32_t left = 56, top = 36;
  // The margins taken off are 56 left plus 20 right, and 36 above plus 46 below for the labels and
  // the axis title.
  const std::int32_t pw = add32(r.width, -76), ph = add32(r.height, -82);
  PlotFrame f = open_hist_page(r, left, top, pw, ph, hist_reserve(16048, 240, b));
  std::string& o = f.out;
  write_fifths_axis(o, left, top, pw, ph, 1.0, r.gridlines);
  write_hist_axes(o, r, left, top, pw, ph);

  const double s = static_cast<double>(pw) / static_cast<double>(b);
  const std::int32_t bottom = add32(top, ph);
  // Each edge is truncated from i * s afresh, so rounding does not add up and neighbouring bins
  // share an edge pixel. With pw 784 and 10 bins, edges 1 and 2 lie at 56 + 78 and 56 + 156.
  auto xa = [&](std::size_t i) { return add32(left, text::to_px(static_cast<double>(i) * s)); };
  auto rise = [&](std::size_t i) { return text::to_px(static_cast<double>(ph) * cum[i]); };
  put_i(o, "<path d=\"M ", left);
  put_i(o, " ", bottom);
  // Two points make each step's flat top; the riser comes by itself, because the next step starts
  // at the x where this one ended.
  for (std::size_t i = 0; i < b; ++i) {
    const std::int32_t yi = sub32(bottom, rise(i));
    put_i(o, " L ", xa(i));
    put_i(o, " ", yi);
    put_i(o, " L ", xa(i + 1));
    put_i(o, " ", yi);
  }
  // Drops to the baseline so that the closing Z runs along the bottom and the fill covers the area
  // under the stairs.
  put_i(o, " L ", xa(b));
  put_i(o, " ", bottom);
  const double opacity = hist_opacity(r.opacity);
  put_hex(o, " Z\" fill=\"", r.color);
  put_f2(o, "\" fill-opacity=\"", opacity);
  put_hex(o, "\" stroke=\"", r.color);
  o.append("\" stroke-width=\"1.6\" stroke-linejoin=\"miter\"/>");
  for (std::size_t i = 0; i < b; ++i) {
    const std::int32_t h = rise(i);
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\" data-series=\"0\" data-lbl=\"&#8804; ");
    // The upper edge is the label, since the share counts everything up to the end of this bin.
    text::append_label(o, hb.edges[i + 1]);
    text::put_lbl(o, "\" data-kv-Cumulative=\"", cum[i]);
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, hb.counts[i]);
    put_i(o, "\" x=\"", xa(i));
    put_i(o, "\" y=\"", sub32(bottom, h));
    const std::int64_t w = static_cast<std::int64_t>(xa(i + 1)) - xa(i);
    // With more bins than pixels two edges can fall on one pixel; the width is then held at 1 so
    // the bin keeps a hover target.
    put_i(o, "\" width=\"", w < 1 ? 1 : w);
    put_i(o, "\" height=\"", h);
    // A transparent fill still catches the pointer, which a fill of none would not by default.
    o.append("\" fill=\"transparent\" stroke=\"none\"/>");
  }
  write_edge_labels(o, hb.edges, left, s, add32(bottom, 14), "#6b7280");
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
