// Square tiles edge to edge, no stroke.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

// Nothing runs before or after the tiles, and the zero group padding leaves no extra gap.
void render_treemap_flat(std::string& out, const TreemapSpec& spec) {
  draw_treemap(out, spec, {0, 260, "#fff"}, nullptr,
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 // The fill opens its own attribute here because no value is left open before it.
                 text::put_hex(svg, " fill=\"", treemap_tile_color(L, k));
                 svg.append("\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
