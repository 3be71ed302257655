// The glossy histogram of the deluxe themes: gradient bars with a soft halo
// and a highlight strip, for every variant alike.
#include <algorithm>
#include <array>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/histogram/hist_bins.hpp"
#include "services/plot/statistical/histogram/hist_common.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

namespace {

// Colours as 0xRRGGBB for the two ends of a bar's gradient.
struct GradientPair {
  std::uint32_t bottom, top;
};
constexpr std::array<GradientPair, 6> kPairs{{
    {0x06b6d4, 0x22d3ee},
    {0x636efa, 0x818cf8},
    {0x8b5cf6, 0xa78bfa},
    {0xf43f5e, 0xfb7185},
    {0xf59e0b, 0xfbbf24},
    {0x10b981, 0x34d399},
}};

// Spreads the six pairs over the bars by position. With 10 bars, bar 4 is at 4 / 9 * 5 = 2.22 and
// takes pair 2; truncation leaves pair 5 to the last bar alone. The clamp keeps the index inside
// the table.
const GradientPair& pair_of(std::size_t i, std::size_t b) noexcept {
  const double pos = b > 1 ? static_cast<double>(i) / static_cast<double>(b - 1) * 5.0 : 0.0;  // one bar: the first pair
  return kPairs[static_cast<std::size_t>(std::clamp(text::to_px(pos), 0, 5))];
}

// A bar's gradient read as the mean of its two stops.
std::uint32_t mean_of(const GradientPair& g) noexcept { return gradient_mean(g.bottom, g.top); }

}  // namespace

// Blurs the bar and merges the sharp bar back over the blur. The region reaches 30% past the bar's
// box on each side to give the halo room. The text belongs inside a defs element, and the bars
// refer to it by the id dlxhf.
void append_deluxe_halo(std::string& o) {
  o.append("<filter id=\"dlxhf\" x=\"-30%\" y=\"-30%\" width=\"160%\" height=\"160%\">"
           "<feGaussianBlur stdDeviation=\"3\" result=\"b\"/><feMerge><feMergeNode in=\"b\"/>"
           "<feMergeNode in=\"SourceGraphic\"/></feMerge></filter>");
}

// Writes one gradient per bin first, then the bars that refer to them by bin index, so both loops
// must use the same numbering. Colours come from the pair table; the record's own colour and
// opacity are not read.
std::string render_histogram_deluxe(const HistogramRender& r) {
  if (r.values.empty()) return {};
  const HistogramBins hb = compute_histogram_bins(r.values, r.bins);
  const std::size_t b = hb.counts.size();
  if (b == 0) return {};
  const double maxc = largest_count(hb.counts);

  const std::int32_t left = 52, top = 36;
  const std::int32_t pw = add32(r.width, -72), ph = add32(r.height, -82);
  PlotFrame f = open_hist_page(r, left, top, pw, ph, hist_reserve(18096, 300, b));
  std::string& o = f.out;
  o.append("<defs>");
  append_deluxe_halo(o);
  for (std::size_t i = 0; i < b; ++i) {
    const GradientPair& g = pair_of(i, b);
    put_i(o, "<linearGradient id=\"dlxhg", static_cast<std::int64_t>(i));
    // The gradient runs from y 1 up to y 0, so offset 0 is the foot of the bar and offset 1 its
    // top.
    o.append("\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">");
    text::put_hex(o, "<stop offset=\"0\" stop-color=\"", g.bottom);
    text::put_hex(o, "\" stop-opacity=\"0.9\"/><stop offset=\"1\" stop-color=\"", g.top);
    o.append("\" stop-opacity=\"1\"/></linearGradient>");
  }
  o.append("</defs>");
  write_count_y_axis(f, maxc, r.gridlines);

  const double s = static_cast<double>(pw) / static_cast<double>(b);
  // Bars squeezed to nothing by the gap are still drawn 1 pixel wide.
  const std::int32_t bw = hist_bar_width(s, r.gap, 1, 1);
  const std::int32_t half = bw / 2;
  const std::int32_t bottom = add32(top, ph);
  for (std::size_t i = 0; i < b; ++i) {
    const std::uint64_t c = hb.counts[i];
    // The fullest bin fills the plot height: with ph 298, a count of 30 against a largest of 40
    // gives trunc(223.5) = 223 pixels.
    const std::int32_t bh = text::to_px(static_cast<double>(ph) * (static_cast<double>(c) / maxc));
    const std::int32_t x = add32(left, text::to_px(static_cast<double>(i) * s));
    const std::int32_t y = sub32(bottom, bh);
    put_i(o, "<rect data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\" data-kv-Count=\"");
    text::append_uint(o, c);
    text::put_lbl(o, "\" data-kv-Min=\"", hb.edges[i]);
    text::put_lbl(o, "\" data-kv-Max=\"", hb.edges[i + 1]);
    put_i(o, "\" x=\"", x);
    put_i(o, "\" y=\"", y);
    put_i(o, "\" width=\"", bw);
    // An empty bin still gets a height of 1, so its rectangle and hover values stay on the page.
    put_i(o, "\" height=\"", std::max(bh, 1));
    put_i(o, "\" fill=\"url(#dlxhg", static_cast<std::int64_t>(i));
    o.append(")\" rx=\"3\" filter=\"url(#dlxhf)\"/>");
    // The highlight is a second, faint white rectangle over the top 3 pixels. It has no data
    // attributes, so the hover values stay on the bar alone.
    put_i(o, "<rect x=\"", x);
    put_i(o, "\" y=\"", y);
    put_i(o, "\" width=\"", bw);
    o.append("\" height=\"3\" fill=\"#ffffff\" fill-opacity=\"0.22\" rx=\"2\"/>");
    // The count's baseline lies 12 pixels below the bar's top, so bars under 17 pixels go without
    // it rather than have it run out at the foot.
    if (r.show_counts && bh >= 17) {
      put_i(o, "<text class=\"zk-val\" x=\"", add32(x, half));
      put_i(o, "\" y=\"", add32(y, 12));
      o.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\"");
      append_value_font(o, kValueShownPx);
      o.append(" fill=\"");
      // the count reads on its bar as the theme draws it
      o.append(ink_on_bar(mean_of(pair_of(i, b)), 0.95, "#fff")).append("\">");
      text::append_uint(o, c);
      o.append("</text>");
    }
  }
  // Labels go under the slot boundaries, using the untrimmed slot width s and not bw, so the gap
  // does not shift them.
  write_edge_labels(o, hb.edges, left, s, add32(bottom, 14), "#64748b");
  return close_hist_page(std::move(f));
}

}  // namespace korv::plot
