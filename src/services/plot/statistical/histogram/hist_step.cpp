// The bin counts as one stepped outline over a lightly tinted area.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Draws one closed outline for the look, then a transparent rect per bin on top to carry the hover
// data; both take heights and x positions from the same two lambdas, so they line up.
std::string render_histogram_step(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  const std::size_t b = hb.counts.size();
  if (b == 0) return {};
  const double cmax = largest_count(hb.counts);

  const std::int32_t left = 52, top = 36;
  const std::int32_t pw = add32(r.width, -72), ph = add32(r.height, -82);
  PlotFrame f = open_hist_page(r, left, top, pw, ph, hist_reserve(16048, 320, b));
  std::string& o = f.out;
  write_count_y_axis(f, cmax, r.gridlines);
  write_hist_axes(o, r, left, top, pw, ph);

  const double s = static_cast<double>(pw) / static_cast<double>(b);
  const std::int32_t bottom = add32(top, ph);
  // Each edge is rounded from its own product rather than by adding up widths, so rounding error
  // does not build up.
  auto xa = [&](std::size_t i) { return add32(left, text::to_px(static_cast<double>(i) * s)); };
  auto height_of = [&](std::size_t i) {
    return text::to_px(static_cast<double>(ph) * (static_cast<double>(hb.counts[i]) / cmax));
  };
  // NaN needs its own test, since std::max(NaN, 1.5) returns NaN. The record's default of 1.0 is
  // drawn as 1.5.
  const double stroke = std::isnan(r.stroke_width) ? 1.5 : std::max(r.stroke_width, 1.5);
  put_hex(o, "<path fill=\"", r.color);
  put_hex(o, "\" fill-opacity=\"0.18\" stroke=\"", r.color);
  put_f2(o, "\" stroke-width=\"", stroke);
  put_i(o, "\" stroke-linejoin=\"miter\" d=\"M", left);
  put_i(o, " ", bottom);
  // Two points per bin at one height; the next bin starts at the same x, which makes the vertical
  // riser.
  for (std::size_t i = 0; i < b; ++i) {
    const std::int32_t yi = sub32(bottom, height_of(i));
    put_i(o, " L", xa(i));
    put_i(o, " ", yi);
    put_i(o, " L", xa(i + 1));
    put_i(o, " ", yi);
  }
  // Drops to the baseline at the right end, so that Z closes the area along the bottom.
  put_i(o, " L", add32(left, pw));
  put_i(o, " ", bottom);
  o.append(" Z\"/>");
  // At least one pixel, so bins narrower than that can still be hovered.
  const std::int32_t tw = std::max(text::to_px(s), 1);
  for (std::size_t i = 0; i < b; ++i) {
    const std::int32_t h = height_of(i);
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\" data-series=\"0\" data-lbl=\"");
    append_range(o, hb.edges[i], hb.edges[i + 1]);
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, hb.counts[i]);
    put_i(o, "\" x=\"", xa(i));
    put_i(o, "\" y=\"", sub32(bottom, h));
    put_i(o, "\" width=\"", tw);
    put_i(o, "\" height=\"", h);
    o.append("\" fill=\"transparent\"/>");
  }
  write_edge_labels(o, hb.edges, left, s, add32(bottom, 14), "#6b7280");
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
