// The `stacked` radar variant: each series is the band between its running
// total and the one before it, outermost ring painted first.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/signed_scale.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"

namespace korv::plot {
namespace {
// max(v, 0) of axis j: a missing value adds nothing to the stack.
double positive_at(const std::vector<double>& vals, std::size_t j) noexcept {
  return std::max(present_at(vals, j, 0.0), 0.0);
}
}  // namespace

double radar_stacked_max(const RadarSpec& spec, int& unit) noexcept {
  const auto largest = [&] {
    double m = 0.0;
    for (std::size_t j = 0; j < spec.axes.size(); ++j) {
      double total = 0.0;
      for (const RadarSeries& s : spec.series) total += std::ldexp(positive_at(s.values, j), -unit);
      if (total > m) m = total;
    }
    return m;
  };
  unit = 0;
  double m = largest();
  if (std::isinf(m)) {
    double top = 0.0;
    for (const RadarSeries& s : spec.series)
      for (std::size_t j = 0; j < spec.axes.size(); ++j) top = std::max(top, positive_at(s.values, j));
    unit = sum_unit(top, spec.series.size());
    m = largest();
  }
  return fitted_top(m);
}

void draw_radar_stacked(std::string& svg, const RadarSpec& spec, const RadarGeometry& g, SeenAtPoints& over) {
  const std::size_t q = spec.axes.size();
  const std::size_t n = spec.series.size();
  std::vector<std::pair<double, double>> dir(q);
  for (std::size_t j = 0; j < q; ++j) {
    const double a = radar_axis_angle(j, q);
    dir[j] = {std::cos(a), std::sin(a)};
  }
  std::vector<double> running(q, 0.0);
  std::vector<RadarPoints> rings(n);
  auto vertex = [&](std::size_t j, double total) {
    double f = total / g.max_value;
    if (!(f < 1.0)) f = 1.0;  // also NaN (inf / inf)
    const double rho = f * g.radius;
    return std::make_pair(g.cx + dir[j].first * rho, g.cy - dir[j].second * rho);
  };
  std::vector<double> below;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t extent = std::min(spec.series[k].values.size(), q);
    if (extent == q) {
      rings[k].reserve(q);
      for (std::size_t j = 0; j < q; ++j) {
        running[j] += std::ldexp(positive_at(spec.series[k].values, j), -g.unit);
        rings[k].push_back(vertex(j, running[j]));
      }
      continue;
    }
    // A series that ends before the last axis adds nothing past its end: it
    // is the band between its totals and the ones below, over its own axes
    // (n axes and n short series would otherwise draw n * n vertices).
    below.assign(running.begin(), running.begin() + static_cast<std::ptrdiff_t>(extent));
    rings[k].reserve(2 * extent);
    for (std::size_t j = 0; j < extent; ++j) {
      running[j] += std::ldexp(positive_at(spec.series[k].values, j), -g.unit);
      rings[k].push_back(vertex(j, running[j]));
    }
    for (std::size_t j = extent; j-- > 0;) rings[k].push_back(vertex(j, below[j]));
  }
  std::string o;
  text::append_two_decimals(o, std::min(std::max(spec.fill_opacity / 255.0 * 1.7, 0.25), 0.95));
  const double fill_opacity = std::strtod(o.c_str(), nullptr);
  for (std::size_t k = n; k-- > 0;) {
    if (rings[k].empty()) continue;
    const std::string c = colour_digits(series_colour(spec.palette, k));
    open_radar_group(svg, k, spec.series[k].name);
    write_polygon_points(svg, rings[k]);
    svg.append(" fill=\"#").append(c).append("\" fill-opacity=\"").append(o);
    svg.append("\" stroke=\"#").append(c).append("\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/></g>");
    over.cover_polygon(rings[k], series_colour(spec.palette, k), fill_opacity);
  }
}

}  // namespace korv::plot
