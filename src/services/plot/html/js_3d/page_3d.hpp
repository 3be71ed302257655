#pragma once
// The HTML 3D page: the chart data as script variables and the canvas engine
// that draws the scene. Only the globe scene is drawn so far.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korv::plot::html {

inline constexpr std::uint8_t kSceneGlobe = 15;

struct Page3D {
  std::uint8_t scene_kind = 0;
  std::string_view title;
  std::span<const double> x, y, z;
  std::string_view x_title, y_title, z_title;
  std::span<const double> colours;  // palette indices
  std::span<const std::string> labels;
  std::int32_t width = 800, height = 600;
  std::optional<std::string_view> background;  // "transparent" when absent, "none" or "transparent"
  std::string_view style = "default";
  std::string_view extra_script;  // written unchanged after the data
};

// Style number of a scene word: 0 default, 1 terrain, 2 tower, 3 radial, 4 podium.
int parse_bar3d_style(std::string_view word);
std::string_view bar3d_style_name(int style);

// Writes nothing when x, y or z is empty.
void build_3d_page(std::string& out, const Page3D& page);

}  // namespace korv::plot::html
