// Rounded tiles with a white keyline.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

// Hands the drawing to draw_treemap, whose callback here finishes a tile's element with its
// corners, fill and stroke.
void render_treemap_basic(std::string& out, const TreemapSpec& spec) {
  draw_treemap(out, spec, {0, 300, "#fff"}, nullptr,
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 // The value's quote is left open, so write_fill_hex must follow directly; the
                 // stroke text then starts with a closing quote.
                 svg.append(" rx=\"4");
                 write_fill_hex(svg, treemap_tile_color(L, k));
                 svg.append("\" stroke=\"#fff\" stroke-width=\"2\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
