#pragma once
// One group per series of the polygon variants: vertices, the outline
// opening, the variant's remaining attributes and its vertex marks.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/statistical/radar/common/radar_grid.hpp"

namespace korv::plot {

// Writes the series' attributes after the points attribute (colour digits given).
using RadarOutlineTail = void (*)(std::string& svg, std::string_view colour, std::string_view opacity);
// Writes the vertex marks of one series.
using RadarVertexMarks = void (*)(std::string& svg, const RadarPoints& points, std::string_view colour);

// `opacity` is the fill's (empty for an outline only); a filled polygon is
// laid over the points of `over`.
void draw_polygon_series(std::string& svg, const RadarSpec& spec, const RadarGeometry& g,
                         std::span<const std::size_t> order, std::string_view opacity, RadarOutlineTail tail,
                         RadarVertexMarks marks, SeenAtPoints& over);

}  // namespace korv::plot
