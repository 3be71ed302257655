// Columns of rectangles, one column per depth from the left: the axes of the
// basic layout swapped.
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

std::size_t draw_icicle_horizontal(std::string& svg, const IcicleTree& t) {
  std::size_t small = 0;
  const double L = t.left, T = t.top, PH = t.height;
  // Every depth gets an equal column, the root level included: a width of 752 with a max_depth of
  // 3 makes four columns of 188. t.level_height divides the height instead and does not apply
  // here.
  const double CW = static_cast<double>(t.width) / (static_cast<double>(t.max_depth) + 1.0);
  for (const std::size_t p : t.order) {
    const IcicleNode& n = t.nodes[p];
    const CellRect r{L + static_cast<double>(n.depth) * CW, T + PH * n.start, CW, PH * (n.end - n.start)};
    if (r.h < 0.5) {
      // Zero spans are skipped without being counted, as nothing visible was lost.
      small += n.end > n.start;
      continue;
    }
    write_icicle_rect_cell(svg, t, p, r, icicle_fill_color(t, p));
    // CW is the same for the whole chart, so narrow columns drop all labels at once, while the
    // height test works cell by cell.
    if (!(CW > 22 && r.h > 14)) continue;
    text::put_f2(svg, "<text x=\"", r.x + CW * 0.5);
    text::put_f2(svg, "\" y=\"", (r.y + r.h * 0.5) + 4);
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\"");
    svg.append(" fill=\"").append(ink_on_last_shape(svg, n.depth < 2 ? "#fff" : "#1f2937")).push_back('"');
    svg.append(" pointer-events=\"none\">");
    // A 188 px column leaves 184 px for the name and a budget of 28 bytes (188 / 6.5, truncated).
    append_fitted_name(svg, n.label, 10.0, CW - 4.0, label_budget(CW / 6.5));
    svg.append("</text>");
  }
  return small;
}

}  // namespace korv::plot
