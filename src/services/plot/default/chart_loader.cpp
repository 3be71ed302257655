// The "default" chart group: line, scatter and bar under keys 0, 1, 2.
#include "services/plot/default/line.hpp"
#include "services/plot/registry/chart_type_registry.hpp"

namespace korv::plot {

void register_default_types(ChartRegistries& r) {
  static constexpr ChartTypeRow kRows[] = {
      {"line", 0, draw_line_type, line_type_svg},
      {"scatter", 1, scatter_renderer, scatter_svg_renderer},
      {"bar", 2, draw_bar_type, bar_type_svg},
  };
  register_2d_group(r, "default", kRows);
}

}  // namespace korv::plot
