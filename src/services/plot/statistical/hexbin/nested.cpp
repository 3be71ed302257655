// The nested hexbin variant (magnitude rings and legend) and the marginals
// variant (the plot with a histogram of x above and of y to its right).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "platform/text/numtext.hpp"
#include "services/common/equal_bins.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/hexbin/hexbin_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

namespace {

// Both tables are indexed by the result of magnitude(), 0 to 4, so their length and order must
// change together with its cap.
constexpr std::array<std::uint32_t, 5> kMagColour{0x3b82f6, 0x22c55e, 0xf59e0b, 0xd946ef, 0x111827};
constexpr std::array<std::string_view, 5> kMagWord{"Ones", "Tens", "Hundreds", "Thousands", "10 Thousands"};

// Takes floor(log10(c)) up to 4: 9 gives 0, 250 gives 2 and 1,000,000 gives 4. Zero is answered
// first because its logarithm is minus infinity, which has no valid cast to int.
int magnitude(std::uint32_t c) {
  if (c == 0) return 0;
  return static_cast<int>(std::min(std::floor(std::log10(static_cast<double>(c))), 4.0));
}

// `bins` equal slices of the padded bounds [lo, hi] (their own span however
// small); a value is placed against their edges, outside values at the ends.
EqualBins margin_bins(double lo, double hi, std::size_t bins) noexcept {
  // Computed only to see whether the subtraction overflows: bounds too far apart for a double give
  // infinity, and the edges then come from EqualBins::over instead of from a span.
  const double s = hi - lo;
  return std::isfinite(s) ? EqualBins(lo, axis_span(lo, hi), bins) : EqualBins::over(lo, hi, bins);
}

}  // namespace

// Shows each cell's order of magnitude by both size and colour, so counts of 10 and 99 look alike.
// The legend of magnitudes takes the place of a colour bar.
std::string render_hexbin_nested(const HexbinSpec& spec) {
  const std::size_t n = std::min(spec.x.size(), spec.y.size());
  if (n == 0) return {};
  const HexBounds b = hex_bounds(spec.x, spec.y, n);
  PlotFrame f = open_hexbin_frame(spec, b);
  const auto bin = bin_hex_counts(spec.x, spec.y, spec.grid_size, f, b);
  const double r = bin->r;
  std::string& o = f.out;
  std::size_t k = 0;
  for (const HexCell& c : bin->cells) {
    const int m = magnitude(c.count);
    // Grows from 0.5 r for ones to 1.02 r at the top magnitude; a count of 250 has m = 2 and gets
    // 0.76 r.
    const double ro = r * (0.5 + 0.13 * m);
    o.append("<path data-idx=\"");
    text::append_uint(o, k++);
    o.append("\" data-y=\"");
    text::append_uint(o, c.count);
    o.append("\" d=\"");
    write_hexagon_path(o, c.cx, c.cy, ro);
    text::put_hex(o, "\" fill=\"", kMagColour[m]);
    o.append("\" fill-opacity=\"0.88\" stroke=\"#fff\" stroke-width=\"0.8\"/>");
    // The inner hexagon takes the colour one magnitude down, so m must be at least 1 for the
    // index. It ignores the pointer, leaving hover to the outer path that carries data-idx.
    if (m >= 1) {
      o.append("<path d=\"");
      write_hexagon_path(o, c.cx, c.cy, 0.55 * ro);
      text::put_hex(o, "\" fill=\"", kMagColour[m - 1]);
      o.append("\" fill-opacity=\"0.9\" pointer-events=\"none\"/>");
    }
  }
  // The legend runs from the largest magnitude present down to ones, including steps that no cell
  // has. A largest count of 250 gives three rows, at 8, 42 and 76 below the plot's top.
  const int M = magnitude(bin->max_count);
  const std::int32_t right = add32(f.left, f.plot_width);
  int row = 0;
  for (int mk = M; mk >= 0; --mk, ++row) {
    const std::int32_t y = add32(f.top, 8 + 34 * row);
    put_i(o, "<text x=\"", add32(right, 14));
    put_i(o, "\" y=\"", y);
    o.append("\" font-family=\"Arial,sans-serif\" font-size=\"10\" font-weight=\"700\" fill=\"#374151\">");
    o.append(kMagWord[mk]).append("</text>");
    for (int s = 0; s < 5; ++s) {
      put_i(o, "<circle cx=\"", add32(right, 24 + 16 * s));
      put_i(o, "\" cy=\"", add32(y, 16));
      put_f2(o, "\" r=\"", 3 + 1.6 * s);
      text::put_hex(o, "\" fill=\"", kMagColour[mk]);
      o.append("\" fill-opacity=\"0.85\"/>");
    }
  }
  return close_hexbin_page(std::move(f));
}

// Draws the hexagons first, then a histogram of x above the plot and one of y to its right. Both
// margins slice the same padded bounds as the frame, which keeps their bars in line with the axes.
std::string render_hexbin_marginals(const HexbinSpec& spec) {
  const std::size_t n = std::min(spec.x.size(), spec.y.size());
  if (n == 0) return {};
  const HexBounds b = hex_bounds(spec.x, spec.y, n);
  PlotFrame f = open_hexbin_frame(spec, b);
  const auto bin = bin_hex_counts(spec.x, spec.y, spec.grid_size, f, b);
  const std::string_view scale = spec.colorscale.empty() ? std::string_view("viridis") : spec.colorscale;
  // The floor of 1 keeps the colour division defined when no cell was filled.
  const double cmax = std::max<double>(bin->max_count, 1);
  std::size_t k = 0;
  for (const HexCell& c : bin->cells)
    write_hex_cell(f, k++, c, 0.98 * bin->r, sample_colormap(scale, c.count / cmax), std::nullopt, false);

  // The sizes 40 and 30 are repeated as literals in the bar widths and drawing loops below, so
  // they have to be changed together.
  std::array<std::uint64_t, 40> hx{};
  std::array<std::uint64_t, 30> hy{};
  // The margins count the points the plot bins: both coordinates present.
  auto counted = [](std::span<const double> v, std::span<const double> other, std::size_t i) {
    return is_present(v[i]) && (i >= other.size() || is_present(other[i]));
  };
  const EqualBins bx = margin_bins(b.x0, b.x1, hx.size()), by = margin_bins(b.y0, b.y1, hy.size());
  for (std::size_t i = 0; i < spec.x.size(); ++i)
    if (counted(spec.x, spec.y, i)) ++hx[bx.bin(spec.x[i])];
  for (std::size_t i = 0; i < spec.y.size(); ++i)
    if (counted(spec.y, spec.x, i)) ++hy[by.bin(spec.y[i])];
  // A margin without points would divide by zero; a floor of 1 gives it bars of zero length.
  const double mx = std::max<double>(static_cast<double>(*std::max_element(hx.begin(), hx.end())), 1);
  const double my = std::max<double>(static_cast<double>(*std::max_element(hy.begin(), hy.end())), 1);
  const double L = f.left, T = f.top, PW = f.plot_width, PH = f.plot_height;
  std::string& o = f.out;
  const double bw = PW / 40;
  for (std::size_t i = 0; i < 40; ++i) {
    // The fullest column is 46 tall and the others are in proportion: with 20 points in the
    // fullest, a column of 5 is 11.5 tall.
    const double h = static_cast<double>(hx[i]) / mx * 46;
    put_f2(o, "<rect x=\"", L + static_cast<double>(i) * bw + 0.5);
    put_f2(o, "\" y=\"", T - 10 - h);
    put_f2(o, "\" width=\"", std::max(bw - 1, 0.5));
    put_f2(o, "\" height=\"", std::max(h, 0.0));
    o.append("\" fill=\"#64748b\" fill-opacity=\"0.65\"/>");
  }
  const double bh = PH / 30;
  for (std::size_t j = 0; j < 30; ++j) {
    const double w = static_cast<double>(hy[j]) / my * 44;
    put_f2(o, "<rect x=\"", L + PW + 8);
    // SVG y grows downwards, so slice j is measured up from the plot's bottom, which puts the
    // lowest values lowest. The 0.5 inset and the 1 taken off the height leave a gap between bars.
    put_f2(o, "\" y=\"", T + PH - static_cast<double>(j + 1) * bh + 0.5);
    put_f2(o, "\" width=\"", std::max(w, 0.0));
    put_f2(o, "\" height=\"", std::max(bh - 1, 0.5));
    o.append("\" fill=\"#64748b\" fill-opacity=\"0.65\"/>");
  }
  return close_hexbin_page(std::move(f));
}

}  // namespace korv::plot
