#pragma once
// The two SVG filters of each theme effect: the shape filter of every data
// mark but bars, and the bar filter of rect marks.
#include <string>
#include <string_view>

#include "services/plot/statistical/theme/theme_effect.hpp"

namespace korv::plot::theme {

// Appends <filter id='shape_id'>...</filter><filter id='bar_id'>...</filter>;
// nothing for ThemeEffect::None.
void append_theme_filters(std::string& out, ThemeEffect effect, std::string_view shape_id, std::string_view bar_id);

}  // namespace korv::plot::theme
