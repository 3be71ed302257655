#pragma once
// The HTML globe chart: value pins by latitude and longitude on a globe
// whose land comes from the world map.
#include <span>
#include <string>
#include <string_view>

#include "services/plot/map/svg_parser.hpp"

namespace korv::plot::map {

// "var MAP=[[x,y,...],...];\n": every polygon of at least 3 points in
// 1/10000 of the map extent, long rings thinned by a fixed step.
void append_globe_map_script(std::string& out, std::span<const CountryShape> countries);

void build_globe3d_chart(std::string_view json, std::string& out);

}  // namespace korv::plot::map
