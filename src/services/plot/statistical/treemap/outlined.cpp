// Pale tiles outlined in their own colour, with dark labels for contrast.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

void render_treemap_outlined(std::string& out, const TreemapSpec& spec) {
  draw_treemap(out, spec, {0, 320, "#1f2937"}, nullptr,
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 const std::uint32_t c = treemap_tile_color(L, k);
                 text::put_hex(svg, " rx=\"3\" fill=\"", c);
                 text::put_hex(svg, "\" fill-opacity=\"0.18\" stroke=\"", c);
                 svg.append("\" stroke-width=\"2\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
