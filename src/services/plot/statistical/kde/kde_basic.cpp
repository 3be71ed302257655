// The basic density variant: per series a translucent area under its curve.
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_groups.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

// Draws every series as a curve with an optional translucent area beneath it, either with its
// density as computed or rescaled to unit area. Both renderers take the same path: prepare the
// series and grid, compute one density per series on that shared grid, find the common maximum,
// open the frame, write the groups and close it. Densities, series and order are parallel lists,
// so index i must mean the same series in all of them. When preparation yields nothing, out is
// left as it was.
std::vector<std::vector<double>> series_densities(const DensityPrep& prep, double bandwidth) {
  std::vector<std::vector<double>> dens(prep.series.size());
  for (std::size_t i = 0; i < dens.size(); ++i)
    kde_density_into(dens[i], prep.series[i].values, prep.grid.points, bandwidth);
  return dens;
}

// The position i picks the colour, while order[i] is handed to the group alongside it. Both order
// and series need at least as many entries as densities.
void write_area_groups(std::string& o, const DensitySpec& spec, const DensityScale& sc, std::span<const double> grid,
                       std::span<const std::vector<double>> densities, std::span<const std::size_t> order,
                       std::span<const DensitySeries> series, std::string_view opacity) {
  const std::size_t count = grid.size();
  for (std::size_t i = 0; i < densities.size(); ++i) {
    const std::uint32_t colour = series_colour(spec.palette, i);
    const auto& d = densities[i];
    open_density_group(o, i, order[i], series[i].name);
    // The count test guards grid[0] and grid[count - 1]; the size test guards d[j] when a density
    // is shorter than the grid.
    if (spec.filled && count > 0 && d.size() >= count) {
      // The outline starts and ends on the baseline, so closing it runs along the bottom of the
      // plot and not across the curve.
      text::put_f2(o, "<path d=\"M", sc.x(grid[0]));
      text::put_f2(o, ",", sc.bottom);
      for (std::size_t j = 0; j < count; ++j) {
        text::put_f2(o, " L", sc.x(grid[j]));
        text::put_f2(o, ",", sc.y(d[j]));
      }
      text::put_f2(o, " L", sc.x(grid[count - 1]));
      text::put_f2(o, ",", sc.bottom);
      o.append(" Z\" fill=\"");
      text::append_hex_rgb(o, colour);
      o.append("\" fill-opacity=\"");
      o.append(opacity);
      o.append("\"/>");
    }
    // The line comes after the area so that it lies on top, and it is drawn even when the area is
    // not.
    o.append("<polyline points=\"");
    append_density_points(o, sc, grid, d);
    o.append("\" fill=\"none\" stroke=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" stroke-width=\"2\" stroke-linejoin=\"round\"/></g>");
  }
}

void render_kde_basic(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 40);
  if (!prep) return;
  // A positive bandwidth is used as it is for each series; otherwise each series derives its own
  // from its samples.
  const auto dens = series_densities(*prep, prep->bandwidth);
  const double ymax = density_ymax(dens);
  const auto& grid = prep->grid.points;
  PlotFrame f = open_density_frame(spec, dens.size(), reserve_bytes(dens.size(), grid.size() * 36, 16048),
                                   {ymax, spec.y_label, 52, prep->grid.unit});
  std::string opacity;
  // The stored 0..255 alpha becomes an SVG fraction: 50 gives about 0.196 before rounding.
  text::append_two_decimals(opacity, spec.fill_opacity / 255.0);
  write_area_groups(f.out, spec, density_scale(f, prep->grid, ymax), grid, dens, prep->order, prep->series, opacity);
  out = close_density_frame(std::move(f), spec, prep->series, prep->grid);
}

void render_kde_normalized(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 60);
  if (!prep) return;
  auto dens = series_densities(*prep, prep->bandwidth);
  const auto& grid = prep->grid.points;
  // Rescaling has to come before the maximum is taken, or the y axis would be fitted to the old
  // heights.
  for (auto& d : dens) scale_to_unit_area(d, grid);
  const double ymax = density_ymax(dens);
  PlotFrame f = open_density_frame(spec, dens.size(), reserve_bytes(dens.size(), grid.size() * 36, 16048),
                                   {ymax, spec.y_label.empty() ? std::string_view("Density (PDF)") : spec.y_label, 52,
                                    prep->grid.unit});
  std::string opacity;
  text::append_two_decimals(opacity, spec.fill_opacity / 255.0);
  write_area_groups(f.out, spec, density_scale(f, prep->grid, ymax), grid, dens, prep->order, prep->series, opacity);
  // The page replaces whatever out held, and the frame is given up to the closing call.
  out = close_density_frame(std::move(f), spec, prep->series, prep->grid);
}

}  // namespace korv::plot
