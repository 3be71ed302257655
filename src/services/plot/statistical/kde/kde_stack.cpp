// The stack and fill density variants: densities piled as layers, either as
// they are or as percentage shares of the total.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_groups.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {
namespace {

// The densities of the series a pooled layer holds, each its own, summed:
// the pile and every share are the whole's.
std::vector<double> piled_density(std::span<const std::vector<double>> parts, const DensityPrep& prep) {
  // The sum has one slot per grid point and starts at zero, so with no parts the result is a flat
  // zero curve. The other two vectors are reused from part to part.
  std::vector<double> sum(prep.grid.points.size(), 0.0), d, scaled;
  for (const std::vector<double>& part : parts) {
    scaled.assign(part.begin(), part.end());
    // Scales each value by two to the power of the grid's unit, because the density is read at
    // grid points held in that scale. With a unit of -1, a value of 8 becomes 4.
    for (double& v : scaled) v = std::ldexp(v, prep.grid.unit);
    kde_density_into(d, scaled, prep.grid.points, prep.bandwidth);
    for (std::size_t j = 0; j < sum.size() && j < d.size(); ++j) sum[j] += d[j];
  }
  return sum;
}

// Both variants run through here. Each density is added to a running sum, each sum is kept as that
// layer's upper edge, and each layer is drawn between its own edge and the one before. Nothing is
// written to out when the preparation yields nothing.
void render_layers(std::string& out, const DensitySpec& spec, bool shares) {
  auto prep = prepare_density(spec, 60);
  if (!prep) return;
  const auto& grid = prep->grid.points;
  const std::size_t g = grid.size();
  auto dens = series_densities(*prep, prep->bandwidth);
  // The pooled layer is swapped for its pile before the totals are taken, so that the shares
  // divide by the same curves that are drawn.
  if (!spec.pooled_parts.empty())
    for (std::size_t i = 0; i < dens.size(); ++i)
      if (prep->order[i] == spec.pooled) dens[i] = piled_density(spec.pooled_parts, *prep);
  std::vector<double> total;
  if (shares) {
    total.assign(g, 0.0);
    for (const auto& d : dens)
      for (std::size_t j = 0; j < g; ++j) total[j] += d[j];
    for (double& t : total) t = t > 0.0 ? t : 1e-12;  // a NaN sum too; tiny densities of huge values stay
  }
  std::vector<std::vector<double>> tops(dens.size());
  std::vector<double> run(g, 0.0);
  for (std::size_t i = 0; i < dens.size(); ++i) {
    // run is carried from layer to layer and not reset. Densities of 0.2 and 0.3 at one point
    // total 0.5, giving shares of 40 and 60 and edges at 40 and 100.
    for (std::size_t j = 0; j < g; ++j) run[j] += shares ? dens[i][j] / total[j] * 100 : dens[i][j];
    tops[i] = run;
  }
  double ymax = 100.0;
  if (!shares) {
    ymax = 0.0;
    // The last edge holds the sum of every layer, so its peak sets the scale.
    for (double v : tops.back())
      if (v > ymax) ymax = v;
    if (!(ymax > 0.0)) ymax = 1e-12;  // (densities near 1e-309 keep their scale)
  }
  const std::string_view fallback = shares ? "Share (%)" : "Density (stacked)";
  PlotFrame f = open_density_frame(spec, dens.size(), reserve_bytes(dens.size(), g * 36, 16048),
                                   {ymax, spec.y_label.empty() ? fallback : spec.y_label, 52, shares ? 0 : prep->grid.unit});
  const DensityScale sc = density_scale(f, prep->grid, ymax);
  std::string& o = f.out;
  for (std::size_t i = 0; i < tops.size(); ++i) {
    const auto& top = tops[i];
    // The first layer rests on the plot's bottom and a later one on the edge before it, so
    // neighbours share the same coordinates.
    auto lower = [&](std::size_t j) { return i == 0 ? sc.bottom : sc.y(tops[i - 1][j]); };
    open_density_group(o, i, prep->order[i], prep->series[i].name);
    text::put_f2(o, "<path d=\"M", sc.x(grid[0]));
    text::put_f2(o, ",", lower(0));
    for (std::size_t j = 0; j < g; ++j) {
      text::put_f2(o, " L", sc.x(grid[j]));
      text::put_f2(o, ",", sc.y(top[j]));
    }
    // Goes back from right to left along the lower edge so the path closes around the layer. The
    // test decrements after comparing, so the unsigned index stops after 0.
    for (std::size_t j = g; j-- > 0;) {
      text::put_f2(o, " L", sc.x(grid[j]));
      text::put_f2(o, ",", lower(j));
    }
    const std::uint32_t colour = series_colour(spec.palette, i);
    o.append(" Z\" fill=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" fill-opacity=\"0.82\" stroke=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" stroke-width=\"1.2\"/></g>");
  }
  out = close_density_frame(std::move(f), spec, prep->series, prep->grid);
}

}  // namespace

void render_kde_stack(std::string& out, const DensitySpec& spec) { render_layers(out, spec, false); }
void render_kde_fill(std::string& out, const DensitySpec& spec) { render_layers(out, spec, true); }

}  // namespace korv::plot
