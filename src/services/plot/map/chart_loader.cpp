// The "map" chart group: choropleth and bubble map under keys 20 and 21.
// Their SVG mark writers belong to the C interface's fast export and are not
// built yet, so the viewer's export draws these two with axes and labels only.
#include "services/plot/map/map_draw.hpp"
#include "services/plot/registry/chart_type_registry.hpp"

namespace korv::plot {

void register_map_types(ChartRegistries& r) {
  static constexpr ChartTypeRow kRows[] = {
      {"choropleth", 20, map::draw_choropleth, nullptr},
      {"bubble_map", 21, map::draw_bubble_map, nullptr},
  };
  register_2d_group(r, "map", kRows);
}

}  // namespace korv::plot
