#pragma once
// Interactive add-ons of a finished page: PNG download, box selection, the
// range slider and preset range buttons, a frame player, a secondary value
// axis and per-bar height factors.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv::methods {

std::string inject_png_button(std::string page);
std::string inject_lasso(std::string page);
std::string inject_range_slider(std::string page);
std::string inject_range_buttons(std::string page);
std::string inject_frames(std::string page, const std::vector<std::vector<double>>& frames, std::int64_t speed_ms,
                          const std::vector<std::string_view>* labels);
std::string inject_secondary_y(std::string page, const std::vector<double>& values,
                               std::optional<std::string_view> color, std::optional<std::string_view> label);
std::string inject_bar_scale(std::string page, const std::vector<double>& factors);

}  // namespace korv::methods
