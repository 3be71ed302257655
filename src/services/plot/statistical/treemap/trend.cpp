// Basic tiles with a badge of each tile's change from its prior value.
#include "services/plot/statistical/treemap/common/treemap_tiles.hpp"

namespace korv::plot {

void render_treemap_trend(std::string& out, const TreemapSpec& spec) {
  const std::vector<double>& prior = spec.comparisons;
  draw_treemap(out, spec, {0, 300, "#fff"}, nullptr,
               [](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 svg.append(" rx=\"4");
                 write_fill_hex(svg, treemap_tile_color(L, k));
                 svg.append("\" stroke=\"#fff\" stroke-width=\"2\"/>");
               },
               [&prior](std::string& svg, const TreemapLayout& L, std::size_t k) {
                 // Prior values belong to their input items, so they follow them through sorting;
                 // a tile of folded ones has theirs summed, where each had one.
                 const std::size_t item = L.order[L.kept[k]];
                 if (item == kFoldedTile) {
                   const auto f = L.folded.find(L.kept[k]);
                   if (f != L.folded.end() && f->second.prior)
                     write_change_badge(svg, L, k, L.values[L.kept[k]], *f->second.prior);
                   return;
                 }
                 if (item >= prior.size()) return;
                 write_change_badge(svg, L, k, L.values[L.kept[k]], prior[item]);
               });
}

}  // namespace korv::plot
