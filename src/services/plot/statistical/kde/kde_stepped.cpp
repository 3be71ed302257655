// The stepped density variant: each density held flat to the next grid point.
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_groups.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Draws each density as its own closed shape down to the shared bottom row, all on one scale set
// by density_ymax. Later series are painted over earlier ones, and out is left alone when the
// preparation yields nothing.
void render_kde_stepped(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 40);
  if (!prep) return;
  const auto dens = series_densities(*prep, prep->bandwidth);
  const double ymax = density_ymax(dens);
  const auto& grid = prep->grid.points;
  const std::size_t g = grid.size();
  PlotFrame f = open_density_frame(spec, dens.size(), reserve_bytes(dens.size(), g * 40, 16048), {ymax, spec.y_label, 52, prep->grid.unit});
  const DensityScale sc = density_scale(f, prep->grid, ymax);
  // The bottom row and the opacity are the same for each series, so they are turned into text
  // once. An opacity of 51 out of 255 becomes 0.2.
  std::string base, opacity;
  text::append_two_decimals(base, sc.bottom);
  text::append_two_decimals(opacity, spec.fill_opacity / 255.0);
  std::string& o = f.out;
  for (std::size_t i = 0; i < dens.size(); ++i) {
    const auto& d = dens[i];
    open_density_group(o, i, prep->order[i], prep->series[i].name);
    text::put_f2(o, "<path d=\"M", sc.x(grid[0]));
    o.push_back(',');
    o.append(base);
    for (std::size_t j = 0; j < g; ++j) {
      const double y = sc.y(d[j]);
      text::put_f2(o, " L", sc.x(grid[j]));
      text::put_f2(o, ",", y);
      // Each grid point gives two corners at one height, at its own x and at the next point's, so
      // the jump to the next density is vertical. The last point has no next one and repeats its
      // own x.
      text::put_f2(o, " L", sc.x(grid[j + 1 < g ? j + 1 : j]));
      text::put_f2(o, ",", y);
    }
    // Drops from the last step to the bottom row, so that closing the path runs along that row.
    text::put_f2(o, " L", sc.x(grid[g - 1]));
    o.push_back(',');
    o.append(base);
    const std::uint32_t colour = series_colour(spec.palette, i);
    o.append(" Z\" fill=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" fill-opacity=\"");
    o.append(opacity);
    o.append("\" stroke=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" stroke-width=\"1.6\" stroke-linejoin=\"miter\"/></g>");
  }
  out = close_density_frame(std::move(f), spec, prep->series, prep->grid);
}

}  // namespace korv::plot
