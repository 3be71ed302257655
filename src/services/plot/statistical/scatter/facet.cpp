// One framed panel per hue category on shared scales, no axes.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/frame.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

void render_scatter_facet(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  const LabelList list = hue_labels(spec, n);
  std::vector<std::string> facets = list.names;
  if (facets.empty()) facets.emplace_back();
  const std::size_t nf = facets.size();
  // The points sorted into their facets in one pass, each facet's in index
  // order: a point's facet is its label's, found by a hash; without labels
  // (or past the labels, where there is one facet) the only one; an empty
  // label among named facets, none (nf).
  std::vector<std::size_t> facet_of(n), start(nf + 2, 0), order(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t k = nf;
    if (list.names.empty()) k = 0;
    else if (i < spec.hue.size()) k = spec.hue[i].empty() ? nf : list.at.find(spec.hue[i]);
    else if (nf == 1) k = 0;
    facet_of[i] = k;
    ++start[k + 1];
  }
  for (std::size_t k = 0; k <= nf; ++k) start[k + 1] += start[k];
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) order[next[facet_of[i]]++] = i;
  }
  const std::size_t cols = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nf)))), 1);
  const std::size_t rows = (nf + cols - 1) / cols;
  const bool titled = !spec.title.empty();
  const std::int32_t top = titled ? 46 : 16;
  const std::int32_t w = spec.width, h = spec.height;
  const std::int32_t avail = add32(add32(h, -32), titled ? -30 : 0);
  // Layout sums in 64 bits, then to pixels: many facets cannot overflow.
  const double dcols = static_cast<double>(cols), drows = static_cast<double>(rows);
  const std::int32_t cw = text::to_px(std::trunc((static_cast<double>(w) - 14 * dcols - 18) / dcols));
  const std::int32_t chh = text::to_px(std::trunc((static_cast<double>(avail) - 14 * (drows - 1)) / drows));
  const Extremes ex = point_extremes(spec, n, true), ey = point_extremes(spec, n, false);
  // Centred on the data, as wide as their span (a constant column's own
  // size) times f, the ends kept in the double range; a span past the
  // largest double places its points through halves.
  struct Span {
    double lo, hi, span;
    double part(double v) const noexcept { return axis_part(v, lo, hi, span); }
  };
  const auto span_of = [](Extremes e, double f) {
    const double sum = e.hi + e.lo;
    const double c = std::isfinite(sum) ? sum * 0.5 : e.hi * 0.5 + e.lo * 0.5;
    const double d = e.hi - e.lo;
    const double hw = std::min(std::isfinite(d) ? axis_span(e.lo, e.hi) * f * 0.5 : (e.hi * 0.5 - e.lo * 0.5) * f,
                               kLargestValue);
    double lo = saturated_add(c, -hw), hi = saturated_add(c, hw);
    if (!(hi > lo) && std::isfinite(c)) {
      // (equal values among the subnormal numbers: a share of their size
      // rounds to 0, and the least pad keeps them on the panel's middle)
      const double least = axis_pad(e.lo, e.hi, f * 0.5);
      lo = c - least;
      hi = c + least;
    }
    return Span{lo, hi, hi - lo};
  };
  const Span xsp = span_of(ex, 1.12), ysp = span_of(ey, 1.16);
  std::string r_text, sw_text;
  text::append_two_decimals(r_text, std::isnan(spec.point_size) ? 3.0 : std::max(spec.point_size, 3.0));
  text::append_two_decimals(sw_text, spec.stroke_width);

  // About 220 bytes a point, and its panel's name on its card (cut there).
  std::size_t bytes = std::min<std::size_t>(n, 1u << 22) * 280 + nf * 400 + 4096;
  for (std::size_t i = 0; i < std::min(n, spec.hue.size()); ++i)
    bytes = sat_add(bytes, 6 * std::min(spec.hue[i].size(), kTipTextCut));
  PlotFrame page = open_svg_in_page(spec.title, bytes, html::hover_data_json(spec.hover_slots));
  std::string& svg = page.out;
  write_svg_open_plot_area(svg, w, h, 16, top, add32(w, -32), avail);
  if (titled) write_svg_title(svg, spec.title, w / 2, 20);
  for (std::size_t k = 0; k < nf; ++k) {
    const double row = static_cast<double>(k / cols), col = static_cast<double>(k % cols);
    const std::int32_t cx0 = text::to_px(col * (static_cast<double>(cw) + 14) + 16);
    const std::int32_t cy0 = text::to_px(static_cast<double>(top) + row * (static_cast<double>(chh) + 14));
    const std::uint32_t c = series_colour(spec.palette, k);
    text::put_i(svg, "<rect x=\"", cx0);
    text::put_i(svg, "\" y=\"", cy0);
    text::put_i(svg, "\" width=\"", cw);
    text::put_i(svg, "\" height=\"", chh);
    svg.append("\" fill=\"none\" stroke=\"#cbd5e1\" stroke-width=\"1\"/>");
    if (!facets[k].empty()) {
      text::put_i(svg, "<text x=\"", add32(cx0, cw / 2));
      text::put_i(svg, "\" y=\"", add32(cy0, -6));
      svg.append("\" text-anchor=\"middle\" font-family=\"-apple-system,Arial,sans-serif\" font-size=\"11\" "
                 "font-weight=\"700\" fill=\"#374151\">");
      // fitted to its panel, whole in its title and on its points' cards
      append_row_name(svg, facets[k], 11.0, static_cast<double>(cw), true);
      svg.append("</text>");
    }
    for (std::size_t at = start[k]; at < start[k + 1]; ++at) {
      const std::size_t i = order[at];
      if (!point_present(spec, i)) continue;
      text::put_i(svg, "<circle data-idx=\"", static_cast<std::int64_t>(i));
      text::put_v(svg, "\" data-x=\"", spec.x[i]);
      text::put_v(svg, "\" data-y=\"", spec.y[i]);
      svg.push_back('"');
      append_card_label(svg, facets[k], {});
      text::put_f2(svg, " cx=\"", xsp.part(spec.x[i]) * cw + cx0);
      text::put_f2(svg, "\" cy=\"", cy0 + chh - ysp.part(spec.y[i]) * chh);
      svg.append("\" r=\"");
      svg.append(r_text);
      text::put_hex(svg, "\" fill=\"", c);
      text::put_hex(svg, "\" fill-opacity=\"0.8\" stroke=\"", c);
      svg.append("\" stroke-width=\"");
      svg.append(sw_text);
      svg.append("\"/>");
    }
  }
  out = close_svg_in_page(std::move(page));
}

}  // namespace korv::plot
