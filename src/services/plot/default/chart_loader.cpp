// The "default" chart group: line, scatter and bar under keys 0, 1, 2.
#include <utility>

#include "services/plot/default/chart_types.hpp"
#include "services/plot/default/line.hpp"
#include "services/plot/registry/chart_type_registry.hpp"

namespace korv::plot {

// The three writers are listed twice, under 0 to 2 and again under 40 to 42, so that keys 1 and
// 41, for example, both lead to scatter_svg_renderer.
void register_builtin_svg_renderers(ChartTypeMaps& maps) {
  static constexpr std::pair<std::uint8_t, SvgRenderer> kWriters[] = {
      {0, line_type_svg}, {1, scatter_svg_renderer}, {2, bar_type_svg},
      {40, line_type_svg}, {41, scatter_svg_renderer}, {42, bar_type_svg},
  };
  for (const auto& [key, svg] : kWriters) register_type_renderer(maps, key, svg);
}

// Each row repeats the key and SVG writer of an entry in kWriters, so a change of writer has to be
// made in both tables.
void register_default_types(ChartRegistries& r) {
  static constexpr ChartTypeRow kRows[] = {
      {"line", 0, draw_line_type, line_type_svg},
      {"scatter", 1, scatter_renderer, scatter_svg_renderer},
      {"bar", 2, draw_bar_type, bar_type_svg},
  };
  register_2d_group(r, "default", kRows);
}

}  // namespace korv::plot
