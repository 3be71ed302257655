// The cumulative density variant: the running integral of each unit-area
// density, with a marker where it first reaches one half.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_groups.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Turns each density into a curve rising from 0 towards 1 and marks where it reaches one half. Per
// series the density is computed on the shared grid, scaled to unit area and summed by trapezoids,
// and the results are then drawn on a fixed 0 to 1 axis. The first sum is 0, and the result is as
// long as the shorter of the two inputs.
void running_integral(std::vector<double>& c, std::span<const double> p, std::span<const double> grid) {
  const std::size_t n = std::min(p.size(), grid.size());
  c.assign(n, 0.0);
  // Heights 0.2 and 0.4 over a step of 0.5 add 0.15 to the sum.
  for (std::size_t k = 1; k < n; ++k) c[k] = c[k - 1] + (p[k] + p[k - 1]) * 0.5 * (grid[k] - grid[k - 1]);
}

void render_kde_cumulative(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 80);
  if (!prep) return;
  const auto& grid = prep->grid.points;
  std::vector<std::vector<double>> cum(prep->series.size());
  std::vector<double> d;
  for (std::size_t i = 0; i < cum.size(); ++i) {
    kde_density_into(d, prep->series[i].values, grid, prep->bandwidth);
    // Scaling has to precede the integral; without unit area the curve would not end near 1 and
    // the 0.5 crossing would not be the median.
    scale_to_unit_area(d, grid);
    running_integral(cum[i], d, grid);
  }
  PlotFrame f = open_density_frame(
      spec, cum.size(), reserve_bytes(cum.size(), grid.size() * 18, 16048),
      {1.0, spec.y_label.empty() ? std::string_view("Cumulative density (CDF)") : spec.y_label});
  const DensityScale sc = density_scale(f, prep->grid, 1.0);
  std::string& o = f.out;
  for (std::size_t i = 0; i < cum.size(); ++i) {
    const auto& c = cum[i];
    const std::uint32_t colour = series_colour(spec.palette, i);
    open_density_group(o, i, prep->order[i], prep->series[i].name);
    o.append("<polyline points=\"");
    // If the curve never reaches one half, the marker stays at the middle grid point.
    std::size_t median = c.size() / 2;
    bool found = false;
    for (std::size_t j = 0; j < c.size(); ++j) {
      // NaN is tested first because clamping does not bound it; it is drawn at the top of the
      // plot.
      const double cl = std::isnan(c[j]) ? 1.0 : std::clamp(c[j], 0.0, 1.0);
      if (j) o.push_back(' ');
      text::append_two_decimals(o, sc.x(grid[j]));
      text::put_f2(o, ",", sc.bottom - cl * sc.plot_height);
      // The unclamped value is compared, and NaN fails the test, so it never sets the marker.
      if (!found && c[j] >= 0.5) {
        median = j;
        found = true;
      }
    }
    o.append("\" fill=\"none\" stroke=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" stroke-width=\"2.4\" stroke-linejoin=\"round\"/>");
    // An empty curve on an empty grid has median 0, and this test keeps grid[0] from being read.
    if (median < grid.size()) {
      text::put_f2(o, "<circle cx=\"", sc.x(grid[median]));
      // The height is the exact half line while x is the grid point found: with 0.47 then 0.53,
      // the marker stands at the second point, at 0.5.
      text::put_f2(o, "\" cy=\"", sc.plot_height * 0.5 + f.top);
      o.append("\" r=\"3.2\" fill=\"");
      text::append_hex_rgb(o, colour);
      o.append("\" stroke=\"#0b0b18\" stroke-width=\"1\"/>");
    }
    o.append("</g>");
  }
  out = close_density_frame(std::move(f), spec, prep->series, prep->grid);
}

}  // namespace korv::plot
