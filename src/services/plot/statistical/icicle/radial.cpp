// Concentric rings of sectors around the centre, one ring per depth.
#include <algorithm>
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/sector_path.hpp"
#include "services/plot/statistical/icicle/common/icicle_cells.hpp"
#include "services/plot/statistical/common/ink.hpp"

namespace korv::plot {

// Draws the tree as rings around a centre, taking nodes in the tree's order and writing one path
// for each that is wide enough. A node's start and end are fractions of a full turn and its depth
// picks the ring, so the root level fills the middle. Where the sector has room, its label follows
// directly after the path. The return value counts the nodes left out for being too thin.
std::size_t draw_icicle_radial(std::string& svg, const IcicleSpec& spec, const IcicleTree& t) {
  std::size_t small = 0;
  constexpr double kTurn = 6.283185307179586;
  constexpr double kQuarter = 1.5707963267948966;
  const double W = spec.width, H = spec.height;
  const double cx = W * 0.5;
  const double cy = spec.title.empty() ? H * 0.5 : H * 0.5 + 8;
  const double R = std::max(std::min(W, H) * 0.5 - 24, 30.0);
  // Depths count from 0, so max_depth 3 needs four rings: an untitled 760 x 520 page has R = 236
  // and rings 59 wide.
  const double ring = R / (static_cast<double>(t.max_depth) + 1.0);
  for (const std::size_t p : t.order) {
    const IcicleNode& n = t.nodes[p];
    const double s = n.start, e = n.end, M = e - s;
    if (M < 0.0008) {
      // A node with no extent is skipped without being counted.
      small += n.end > n.start;
      continue;
    }
    const double r_in = static_cast<double>(n.depth) * ring;
    const double r_out = ring + r_in;
    svg.append("<path");
    write_icicle_data_attrs(svg, t, p);
    svg.append(" d=\"");
    // An SVG arc whose two ends coincide draws nothing, so a nearly full turn needs the ring path.
    if (M > 0.999) write_ring_path(svg, cx, cy, r_in, r_out);
    else write_sector_path(svg, cx, cy, r_in, r_out, s, e);
    text::put_hex(svg, "\" fill=\"", icicle_fill_color(t, p));
    svg.append("\" stroke=\"#fff\" stroke-width=\"1\"/>");
    if (!(M > 0.05 && r_out - r_in > 12)) continue;
    const double rm = (r_in + r_out) * 0.5;
    // Subtracting a quarter puts fraction 0 at twelve o'clock; a span of 0 to 0.5 has its middle
    // at angle 0, right of the centre.
    const double a = ((s + e) * 0.5) * kTurn - kQuarter;
    text::put_f2(svg, "<text x=\"", cx + rm * std::cos(a));
    text::put_f2(svg, "\" y=\"", (cy + rm * std::sin(a)) + 3);
    const std::string_view ink = ink_on_last_shape(svg, "#fff");
    svg.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"");
    svg.append(ink).append("\" pointer-events=\"none\">");
    // The budget is the arc length at mid-ring over 7 units a character: a quarter turn at radius
    // 88.5 gives about 19.
    push_marked_name(svg, n.label, label_budget((M * kTurn * rm) / 7));
    svg.append("</text>");
  }
  return small;
}

}  // namespace korv::plot
