// The `stacked` radar variant: each series is the band between its running
// total and the one before it, outermost ring painted first.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"

namespace korv::plot {
namespace {
// max(v, 0) of axis j: a value past the end or missing adds nothing to the stack.
double positive_at(const std::vector<double>& vals, std::size_t j) noexcept {
  return std::max(present_at(vals, j, 0.0), 0.0);
}
}  // namespace

double radar_stacked_max(const RadarSpec& spec) noexcept {
  double m = 0.0;
  for (std::size_t j = 0; j < spec.axes.size(); ++j) {
    double total = 0.0;
    for (const RadarSeries& s : spec.series) total += positive_at(s.values, j);
    if (total > m) m = total;
  }
  return std::max(1.0, m);
}

void draw_radar_stacked(std::string& svg, const RadarSpec& spec, const RadarGeometry& g) {
  const std::size_t q = spec.axes.size();
  const std::size_t n = spec.series.size();
  std::vector<std::pair<double, double>> dir(q);
  for (std::size_t j = 0; j < q; ++j) {
    const double a = radar_axis_angle(j, q);
    dir[j] = {std::cos(a), std::sin(a)};
  }
  std::vector<double> running(q, 0.0);
  std::vector<RadarPoints> rings(n);
  for (std::size_t k = 0; k < n; ++k) {
    rings[k].reserve(q);
    for (std::size_t j = 0; j < q; ++j) {
      running[j] += positive_at(spec.series[k].values, j);
      double f = running[j] / g.max_value;
      if (!(f < 1.0)) f = 1.0;  // also NaN (inf / inf)
      const double rho = f * g.radius;
      rings[k].emplace_back(g.cx + dir[j].first * rho, g.cy - dir[j].second * rho);
    }
  }
  std::string o;
  text::append_two_decimals(o, std::min(std::max(spec.fill_opacity / 255.0 * 1.7, 0.25), 0.95));
  for (std::size_t k = n; k-- > 0;) {
    const std::string c = colour_digits(series_colour(spec.palette, k));
    open_radar_group(svg, k);
    write_polygon_points(svg, rings[k]);
    svg.append(" fill=\"#").append(c).append("\" fill-opacity=\"").append(o);
    svg.append("\" stroke=\"#").append(c).append("\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/></g>");
  }
}

}  // namespace korv::plot
