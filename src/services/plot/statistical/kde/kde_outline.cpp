// The outline density variant: unfilled curves, one per series.
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Draws one unfilled curve per series. Each density is estimated on the shared grid first, because
// their common peak ymax has to be known before the frame and its y scale can be set up. The index
// i ties a series to its density, order entry and colour throughout, and when prepare_density
// yields nothing, out is left untouched.
void render_kde_outline(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 40);
  if (!prep) return;
  const auto& series = prep->series;
  const auto& grid = prep->grid.points;
  std::vector<std::vector<double>> dens(series.size());
  for (std::size_t i = 0; i < series.size(); ++i) kde_density_into(dens[i], series[i].values, grid, prep->bandwidth);
  const double ymax = density_ymax(dens);

  PlotFrame f = open_density_frame(spec, series.size(), reserve_bytes(series.size(), grid.size() * 18, 16048), {ymax, spec.y_label, 52, prep->grid.unit});
  const DensityScale sc = density_scale(f, prep->grid, ymax);
  std::string& o = f.out;
  for (std::size_t i = 0; i < series.size(); ++i) {
    open_density_group(o, i, prep->order[i], prep->series[i].name);
    o.append("<polyline points=\"");
    append_density_points(o, sc, grid, dens[i]);
    o.append("\" fill=\"none\" stroke=\"");
    text::append_hex_rgb(o, series_colour(spec.palette, i));
    o.append("\" stroke-width=\"2.4\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/></g>");
  }
  // o refers to f.out, so nothing may be appended through it once f is moved here.
  out = close_density_frame(std::move(f), spec, series, prep->grid);
}

}  // namespace korv::plot
