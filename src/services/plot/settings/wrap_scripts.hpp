#pragma once
// The scripts that Chart(html) adds to a page for the configured settings.
#include <string_view>

namespace korv::settings::scripts {

std::string_view stagger();
std::string_view crosshair();
std::string_view zoom();
std::string_view download_button();
std::string_view value_labels();
std::string_view bar_radius();
std::string_view axis_label_classing();

}  // namespace korv::settings::scripts
