// The "seaborn" chart group reuses the default renderers under keys 40-42.
#include "services/plot/default/line.hpp"
#include "services/plot/registry/chart_type_registry.hpp"

namespace korv::plot {

void register_seaborn_types(ChartRegistries& r) {
  static constexpr ChartTypeRow kRows[] = {
      {"seaborn_line", 40, draw_line_type, line_type_svg},
      {"seaborn_scatter", 41, scatter_renderer, scatter_svg_renderer},
      {"seaborn_bar", 42, draw_bar_type, bar_type_svg},
  };
  register_2d_group(r, "seaborn", kRows);
}

}  // namespace korv::plot
