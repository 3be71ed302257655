// The `filled` radar variant.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/radar/common/polygon_series.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"

namespace korv::plot {
namespace {
void tail(std::string& svg, std::string_view c, [[maybe_unused]] std::string_view o) {
  svg.append(" fill=\"#").append(c).append("\" fill-opacity=\"").append(o).append("\" stroke=\"none\"/>");
}

}  // namespace

void draw_radar_filled(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over) {
  // Largest sum of the present values first, equal sums in series order;
  // NaN sums go last, in series order, so that the comparison stays a
  // strict weak order.
  const std::size_t n = spec.series.size();
  std::vector<double> sum(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) sum[i] = present_sum(spec.series[i].values);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (std::isnan(sum[a])) return false;
    if (std::isnan(sum[b])) return true;
    return sum[a] > sum[b];
  });
  std::string o;
  text::append_two_decimals(o, std::min(std::max(spec.fill_opacity / 255.0 * 1.5, 0.18), 0.85));
  draw_polygon_series(svg, spec, g, order, o, &tail, nullptr, over);
}

}  // namespace korv::plot
