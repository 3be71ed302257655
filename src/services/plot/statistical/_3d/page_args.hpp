#pragma once
// Page defaults shared by the 3D chart builders: axis names, size and the
// background choice.
#include <optional>
#include <string_view>

#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/html/js_3d/page_3d.hpp"

namespace korv::plot {

// `background` when present, else `bg_color`; a taken text that is empty
// counts as none (an empty `background` does not fall back).
inline std::optional<std::string_view> background_3d(const ChartOptions& o) noexcept {
  std::optional<std::string_view> bg;
  if (o.background) bg = *o.background;
  else if (o.bg_color) bg = *o.bg_color;
  if (bg && bg->empty()) bg.reset();
  return bg;
}

// Axis names ("", "", "Z"), size (900 x 560) and background from the options.
inline void page_defaults_3d(html::Page3D& pg, const ChartOptions& o) {
  pg.x_label = o.x_label ? std::string_view(*o.x_label) : std::string_view();
  pg.y_label = o.y_label ? std::string_view(*o.y_label) : std::string_view();
  pg.z_label = o.z_label ? std::string_view(*o.z_label) : std::string_view("Z");
  pg.width = o.width.value_or(900);
  pg.height = o.height.value_or(560);
  pg.background = background_3d(o);
}

}  // namespace korv::plot
