#pragma once
// The page finishers: every page-level setting that does not depend on the
// chart family, applied in one fixed order after the renderer.
#include <optional>
#include <string>
#include <string_view>

#include "services/plot/chart_input/parse/chart_options.hpp"

namespace korv::plot {

// `background`, else `bg_color` (only when `background` is absent); an empty,
// absent or non-colour choice falls back to the calling thread's background,
// which is absent too when it is no colour.
std::optional<std::string> choose_background(const ChartOptions& options);

// Two-dimensional SVG charts: responsive style, background and axes,
// rotation (`orientation_option`, else 90 for a horizontal `orientation`),
// annotations, option decorations, colour bindings, theme effect.
std::string finish_chart_page(std::string page, const ChartOptions& options);
// The same, with the rotation from `orientation_option` alone: for families
// that draw their horizontal layouts themselves.
std::string finish_chart_page_unrotated(std::string page, const ChartOptions& options);
// Pages that are not 2D SVG charts (3D, globe, word cloud): background,
// annotations, option decorations and colour bindings only.
std::string finish_page_basic(std::string page, const ChartOptions& options);

}  // namespace korv::plot
