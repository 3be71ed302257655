#pragma once
// What Chart(html) adds to a page from the process-wide settings: the global
// background, one style block and one script (the auto-display is done by
// the Python entry).
#include <string>
#include <string_view>

namespace korv::settings {

std::string apply_global_settings(std::string page);

// The script value of a bar corner radius text: a JSON string for a
// percentage or a non-number, else the number in shortest form.
std::string bar_radius_value(std::string_view t);

}  // namespace korv::settings
