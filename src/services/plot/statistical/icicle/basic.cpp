// Rows of rectangles, one row per depth from the top.
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"

namespace korv::plot {

std::size_t draw_icicle_basic(std::string& svg, const IcicleTree& t) {
  std::size_t small = 0;
  const double L = t.left, T = t.top, PW = t.width, LH = t.level_height;
  for (const std::size_t p : t.order) {
    const IcicleNode& n = t.nodes[p];
    const CellRect r{L + PW * n.start, T + static_cast<double>(n.depth) * LH, PW * (n.end - n.start), LH};
    // At a plot width of 752 px a share of 0.0006 is about 0.45 px and is skipped. Only cells with
    // a real span are counted, so zero values are not reported as lost.
    if (r.w < 0.5) {
      small += n.end > n.start;
      continue;
    }
    write_icicle_rect_cell(svg, t, p, r, icicle_fill_color(t, p));
    // Depths 0 and 1 carry the full branch colour, hence the light text.
    write_icicle_label(svg, t, p, r, n.depth < 2);
  }
  return small;
}

}  // namespace korv::plot
