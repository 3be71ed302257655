// Tiles inside a tinted, titled frame per parent group.
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

void render_treemap_nested(std::string& out, const TreemapSpec& spec) {
  // The frames go in before the tiles, so the tiles paint over them. Holding spec by reference is
  // sound because draw_treemap calls this before it returns.
  draw_treemap(out, spec, {14, 420, "#fff"}, [&spec](std::string& svg, TreemapLayout& L) { write_group_frames(svg, L, spec.width, spec.height); },
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 // The value stays open because write_fill_hex closes it.
                 svg.append(" rx=\"3");
                 write_fill_hex(svg, treemap_tile_color(L, k));
                 svg.append("\" stroke=\"#fff\" stroke-width=\"1.5\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
