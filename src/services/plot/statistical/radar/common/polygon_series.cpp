/*
 * Draws radar series as polygons, one svg group each, in the caller's order, so later ones lie
 * over earlier ones. The tail callback has to finish the polygon tag that write_polygon_points
 * leaves open.
 */
#include "services/plot/statistical/radar/common/polygon_series.hpp"

#include <cstdlib>

#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/radar/radar_drawers.hpp"

namespace korv::plot {

void draw_polygon_series(std::string& svg, const RadarSpec& spec, const RadarGeometry& g,
                         std::span<const std::size_t> order, std::string_view opacity, RadarOutlineTail tail,
                         RadarVertexMarks marks, SeenAtPoints& over) {
  // Copied to a string because strtod needs a terminating zero. An empty opacity counts as 0, so
  // no fill is recorded in over.
  const double fill_opacity = opacity.empty() ? 0.0 : std::strtod(std::string(opacity).c_str(), nullptr);
  for (std::size_t i : order) {
    const RadarPoints pts = radar_series_points(spec.series, i, g);
    const std::string c = colour_digits(series_colour(spec.palette, i));
    open_radar_group(svg, i, spec.series[i].name);
    write_polygon_points(svg, pts);
    tail(svg, c, opacity);
    if (fill_opacity > 0.0) over.cover_polygon(pts, series_colour(spec.palette, i), fill_opacity);
    if (marks) marks(svg, pts, c);
    svg.append("</g>");
  }
}

}  // namespace korv::plot
