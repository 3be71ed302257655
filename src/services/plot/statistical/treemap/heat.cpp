// Tile colour on a blue-to-red ramp of the tile's value.
#include <algorithm>
#include <cmath>
#include <memory>

#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

// Clamps v's place between lo and hi to 0..1 and blends each channel on its own: v 50 on 0 to 100
// gives t 0.5, so red 125, green 48, blue 88, packed as 7d3058.
std::uint32_t heat_color(double v, double lo, double hi) {
  // The floor keeps equal values from dividing by zero: t is then 0 and they take the lo colour.
  const double range = std::max(hi - lo, 1e-9);
  const double t = std::clamp((v - lo) / range, 0.0, 1.0);
  const auto r = static_cast<std::uint32_t>(std::round(30 + 190 * t));
  const auto g = static_cast<std::uint32_t>(std::round(58 - 20 * t));
  const auto b = static_cast<std::uint32_t>(std::round(138 - 100 * t));
  return (r << 16) | (g << 8) | b;
}

void render_treemap_heat(std::string& out, const TreemapSpec& spec) {
  // The bounds exist only once draw_treemap has made the layout, so the first callback stores them
  // and the painter reads the same shared pair.
  auto range = std::make_shared<std::pair<double, double>>(0.0, 0.0);
  draw_treemap(out, spec, {0, 300, "#fff"},
               // the ramp spans every tile's value, folded or not
               [range](std::string&, TreemapLayout& L) { *range = {L.value_lo, L.value_hi}; },
               [range](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 svg.append(" rx=\"2");
                 // A folded tile holds a sum, not one value, so it keeps its grey.
                 write_fill_hex(svg, !L.folded.empty() && folded_tile(L, k)
                                         ? treemap_tile_color(L, k)
                                         : heat_color(L.kept_values[k], range->first, range->second));
                 svg.append("\" stroke=\"#0f172a\" stroke-width=\"0.5\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
