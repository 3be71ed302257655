/*
 * Draws a series of values as dots, either straight through a painter or as SVG circle text. Both
 * forms space the points evenly by index along one axis and place the value on the other, and
 * vertical decides which is which. The painter form draws the indices listed as visible and
 * enlarges the hovered one, while the SVG form walks the whole series and samples it when it has
 * more points than the plot has pixels.
 */
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "services/plot/default/chart_types.hpp"
#include "services/plot/statistical/common/reserve.hpp"

namespace korv::plot {

void scatter_renderer(const ChartDrawContext& c) {
  const std::size_t m = c.visible.size();
  if (m == 0 || !c.painter || c.palette.empty()) return;
  // There is one gap fewer than points; the floor of 1 keeps a single point from dividing by zero.
  const float steps = static_cast<float>(std::max<std::size_t>(m - 1, 1));
  const double vmax = std::max(c.ceiling, 1.0);
  const float w = c.max_x - c.min_x, h = c.max_y - c.min_y;
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint64_t k = c.visible[i];
    if (k >= c.values.size()) continue;
    const float t = static_cast<float>(c.values[k] / vmax);
    const float fi = static_cast<float>(i);
    const float cx = c.vertical ? c.min_x + fi * (w / steps) : c.min_x + t * w;
    const float cy = c.vertical ? c.max_y - t * h : c.min_y + fi * (h / steps);
    const bool hot = c.hovered && *c.hovered == k;
    // The colour follows the data index k, not the slot i, so a point keeps its colour when others
    // are hidden.
    c.painter->fill_circle(cx, cy, hot ? 6.0f : 4.0f, hot ? rgba(255, 200, 0) : c.palette[k % c.palette.size()]);
  }
}

void scatter_svg_renderer(std::string& out, std::span<const double> values, std::span<const std::string> colours,
                          std::int32_t margin, std::int32_t width, std::int32_t height, const SignedScale& scale,
                          bool vertical) {
  const std::size_t count = values.size();
  if (count == 0 || colours.empty()) return;
  // About one circle per plot pixel: long series are sampled.
  const double q = std::max(static_cast<double>(count) / static_cast<double>(width), 1.0);
  // 5000 values over a width of 800 give q = 6.25 and a step of 6, so 834 circles. A width of 0
  // makes q infinite, which cannot be cast; it takes the largest step instead and leaves one
  // circle.
  const std::size_t s = std::max<std::size_t>(
      1, q >= 1.8e19 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(q));
  const double steps = static_cast<double>(std::max<std::size_t>(count - 1, 1));
  out.reserve(out.size() + capped_reserve(0, 140, count / s + 1));
  for (std::size_t i = 0; i < count; i += s) {
    if (!std::isfinite(values[i])) {
      // Leaving here, and at the end of the loop, keeps i += s from wrapping past the largest
      // size_t when the step is huge.
      if (s > count - i) break;
      continue;
    }
    const double fi = static_cast<double>(i);
    std::int64_t cx, cy;
    if (vertical) {
      cx = text::to_px(margin + fi * (width / steps));
      cy = static_cast<std::int64_t>(margin) + height - scale_offset(scale, values[i], height);
    } else {
      cx = static_cast<std::int64_t>(margin) + scale_offset(scale, values[i], width);
      cy = text::to_px(margin + fi * (height / steps));
    }
    text::put_i(out, "<circle cx=\"", cx);
    text::put_i(out, "\" cy=\"", cy);
    out.append("\" r=\"4\" fill=\"");
    out.append(colours[i % colours.size()]);
    text::put_i(out, "\" stroke=\"white\" stroke-width=\"1\" class=\"interactive-point\" data-index=\"",
                static_cast<std::int64_t>(i));
    out.append("\"/>");
    if (s > count - i) break;
  }
}

}  // namespace korv::plot
