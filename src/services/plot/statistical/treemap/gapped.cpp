// Tiles inset from each other; small tiles keep their rectangle so they stay visible.
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

void render_treemap_gapped(std::string& out, const TreemapSpec& spec) {
  draw_treemap(out, spec, {6, 280, "#fff"},
               [](std::string&, TreemapLayout& L) {
                 for (TreemapRect& r : L.tiles)
                   if (r.w > 10 && r.h > 10) r = {r.x + 4, r.y + 4, r.w - 8, r.h - 8};
               },
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 svg.append(" rx=\"6");
                 write_fill_hex(svg, treemap_tile_color(L, k));
                 svg.append("\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
