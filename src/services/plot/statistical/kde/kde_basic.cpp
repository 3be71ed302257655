// The basic density variant: per series a translucent area under its curve.
#include <string>
#include <vector>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/kde/kde_frame.hpp"
#include "services/plot/statistical/kde/kde_renderers.hpp"

namespace korv::plot {

void render_kde_basic(std::string& out, const DensitySpec& spec) {
  auto prep = prepare_density(spec, 40);
  if (!prep) return;
  const auto& series = prep->series;
  const auto& grid = prep->grid.points;
  const std::size_t count = grid.size();
  std::vector<std::vector<double>> dens(series.size());
  for (std::size_t i = 0; i < series.size(); ++i) kde_density_into(dens[i], series[i].values, grid, spec.bandwidth);
  const double ymax = density_ymax(dens);

  PlotFrame f = open_density_frame(spec, series.size(), reserve_bytes(series.size(), count * 24, 16048), ymax);
  const DensityScale sc = density_scale(f, prep->grid, ymax);
  std::string opacity;
  text::append_two_decimals(opacity, spec.fill_opacity / 255.0);
  std::string& o = f.out;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const std::uint32_t colour = series_colour(spec.palette, i);
    const auto& d = dens[i];
    text::put_i(o, "<g data-series=\"", static_cast<std::int64_t>(i));
    text::put_i(o, "\" data-idx=\"", static_cast<std::int64_t>(i));
    o.append("\">");
    if (spec.filled && count > 0) {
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
    o.append("<polyline points=\"");
    append_density_points(o, sc, grid, d);
    o.append("\" fill=\"none\" stroke=\"");
    text::append_hex_rgb(o, colour);
    o.append("\" stroke-width=\"2\" stroke-linejoin=\"round\"/></g>");
  }
  out = close_density_frame(std::move(f), spec, series, prep->grid);
}

}  // namespace korv::plot
