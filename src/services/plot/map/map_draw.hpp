#pragma once
// The viewer's draw functions of the two map chart types: the world map in
// the plot rectangle, labelled countries coloured, the hovered one lit.
#include "services/plot/default/chart_types.hpp"

namespace korv::plot::map {

void draw_bubble_map(const ChartDrawContext& ctx);
void draw_choropleth(const ChartDrawContext& ctx);

}  // namespace korv::plot::map
