// The rows of the basic layout, inset so neighbours stand apart, with round
// corners and the branch colour unlightened.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"

namespace korv::plot {

std::size_t draw_icicle_gapped(std::string& svg, const IcicleTree& t) {
  std::size_t small = 0;
  const double L = t.left, T = t.top, PW = t.width, LH = t.level_height;
  for (const std::size_t p : t.order) {
    const IcicleNode& n = t.nodes[p];
    const double span = PW * (n.end - n.start);
    if (span < 5) {
      small += n.end > n.start;
      continue;
    }
    const CellRect r{(L + PW * n.start) + 2, (T + static_cast<double>(n.depth) * LH) + 1, std::max(span - 4, 0.0),
                     std::max(LH - 2, 0.0)};
    svg.append("<rect");
    write_icicle_data_attrs(svg, t, p);
    write_rect_attrs(svg, r.x, r.y, r.w, r.h);
    text::put_hex(svg, " rx=\"3\" fill=\"", icicle_branch_colour(t, p));
    svg.append("\"/>");
    write_icicle_label(svg, t, p, r, true);
  }
  return small;
}

}  // namespace korv::plot
