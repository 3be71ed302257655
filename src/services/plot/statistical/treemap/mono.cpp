// One colour for every tile; opacity fades along the tile order.
#include "platform/text/numtext.hpp"
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

// Falls evenly from 0.95 on the first tile to 0.35 on the last: of 4 tiles, k 1 gives 0.35 + 0.6 *
// 2 / 3 = 0.75. The early return keeps n - 1 from being zero or wrapping.
double mono_opacity(std::size_t k, std::size_t n) {
  if (n <= 1) return 0.95;
  return 0.35 + 0.6 * double(n - 1 - k) / double(n - 1);
}

void render_treemap_mono(std::string& out, const TreemapSpec& spec) {
  draw_treemap(out, spec, {0, 320, "#fff"}, nullptr,
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 svg.append(" rx=\"3");
                 write_fill_hex(svg, L.palette[0]);
                 // Counts the kept tiles, so one too small to draw still takes its step.
                 text::put_f2(svg, "\" fill-opacity=\"", mono_opacity(k, L.kept.size()));
                 svg.append("\" stroke=\"#fff\" stroke-width=\"1.5\"/>");
               },
               nullptr);
}

}  // namespace korv::plot
