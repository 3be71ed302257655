// Radial variant: leaves on an outer circle, merges inward by height, links
// as an arc along the parent's circle and a spoke out to the child.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Draws the tree as an HTML page string, empty when no tree can be built. Leaves take evenly
// spaced angles on the outer circle, then merges, deepest first, take the mean angle of their
// children and a radius that shrinks with height. The angle vector and the x and y written into
// the nodes feed all the drawing below. Links go out before the dots and names, since SVG paints
// in document order and the dots must cover the link ends.
std::string render_dendrogram_radial(const DendrogramSpec& spec) {
  std::string out;
  auto tree = build_dendrogram_tree(spec);
  if (!tree) return out;
  auto& nodes = tree->nodes;
  const std::vector<std::size_t> counts = leaf_counts(nodes);
  const double w = spec.width, h = spec.height;
  const double cx = w * 0.5;
  const double cy = h * 0.5 + 6.0;
  // The earlier build: a wider circle, straight links, no guide circles.
  const bool older = spec.earlier_form;
  // An 820 by 480 page gives 480 * 0.5 - 58 = 182; the floor keeps the radius positive on very
  // small pages.
  const double r_out =
      older ? std::max(std::min(w, h) * 0.5 - 52.0, 40.0) : std::max(std::min(w, h) * 0.5 - 58.0, 30.0);
  double maxh = 0.0;
  for (const auto& n : nodes)
    if (!std::isnan(n.height)) maxh = std::max(maxh, n.height);

  std::vector<double> angle(nodes.size(), 0.0);
  const auto leaves = ordered_leaves(nodes);
  const double count = static_cast<double>(std::max<std::size_t>(leaves.size(), 1));
  for (std::size_t k = 0; k < leaves.size(); ++k) {
    // Dividing by the count, not count - 1, keeps the last leaf off the first. SVG's y grows
    // downward, so four leaves stand at the top, right, bottom and left, clockwise, with angles
    // rising from -pi/2.
    const double t = static_cast<double>(k) * 2.0 * std::numbers::pi / count - std::numbers::pi / 2.0;
    angle[leaves[k]] = t;
    nodes[leaves[k]].x = std::cos(t) * r_out + cx;
    nodes[leaves[k]].y = std::sin(t) * r_out + cy;
  }
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Deepest nodes first: a merge averages its children's angles, so those must be final before it
  // is reached.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return nodes[a].depth > nodes[b].depth; });
  // Keeps the division by maxh defined when every height is zero; the merges then stay on the
  // outer circle.
  maxh = std::max(maxh, 0.000000001);
  for (std::size_t i : order) {
    auto& n = nodes[i];
    // Leaves keep their place on the outer circle whatever their own height, so a folded leaf
    // stands there too.
    if (n.children.empty()) continue;
    double s = 0.0;
    for (std::size_t c : n.children) s += angle[c];
    angle[i] = s / static_cast<double>(n.children.size());
    // The highest merge lands on the centre. With r_out 182, a merge at half of maxh gets radius
    // 91.
    const double r = (1.0 - n.height / maxh) * r_out;
    n.x = std::cos(angle[i]) * r + cx;
    n.y = std::sin(angle[i]) * r + cy;
  }

  const std::uint64_t id = next_chart_id();
  out.reserve(dendrogram_reserve(nodes.size(), 200));
  write_dendrogram_frame(out, spec, id, cx, !older);
  // Dashed guides at a quarter, half, three quarters and the whole of the outer radius.
  for (int t = 1; t <= 4 && !older; ++t) {
    put_f2(out, "<circle cx=\"", cx);
    put_f2(out, "\" cy=\"", cy);
    put_f2(out, "\" r=\"", t * r_out * 0.25);
    out.append("\" fill=\"none\" stroke=\"#e5e7eb\" stroke-width=\"0.6\" stroke-dasharray=\"2,3\"/>");
  }
  for (std::size_t ci = 0; ci < nodes.size(); ++ci) {
    const auto& c = nodes[ci];
    if (!c.parent) continue;
    const std::size_t pi = *c.parent;
    const auto& p = nodes[pi];
    if (older) {
      put_f2(out, "<line x1=\"", p.x);
      put_f2(out, "\" y1=\"", p.y);
      put_f2(out, "\" x2=\"", c.x);
      put_f2(out, "\" y2=\"", c.y);
      put_hex(out, "\" stroke=\"", dendrogram_node_colour(spec, c));
      put_f2(out, "\" stroke-width=\"", spec.line_width);
      out.append("\" stroke-opacity=\"0.7\"/>");
      continue;
    }
    // The parent's radius is recovered from its position. At the centre it is 0, the arc has no
    // length, and only the spoke shows.
    const double rp = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
    const double ap = angle[pi], ac = angle[ci];
    // The arc ends on the parent's circle at the child's angle, so the line from there to the
    // child is a true spoke.
    const double ex = std::cos(ac) * rp + cx;
    const double ey = std::sin(ac) * rp + cy;
    // These become the SVG arc flags. A parent at 0.5 and a child at 2.0 radians are 1.5 apart,
    // under pi, so the small arc is taken, with sweep 1 towards the larger angle.
    const bool large = std::fabs(ac - ap) > std::numbers::pi;
    const bool sweep = ac > ap;
    put_hex(out, "<path fill=\"none\" stroke=\"", dendrogram_node_colour(spec, c));
    put_f2(out, "\" stroke-width=\"", spec.line_width);
    put_f2(out, "\" stroke-opacity=\"0.85\" d=\"M", p.x);
    put_f2(out, ",", p.y);
    put_f2(out, " A", rp);
    put_f2(out, ",", rp);
    out.append(large ? " 0 1," : " 0 0,");
    out.append(sweep ? "1" : "0");
    put_f2(out, " ", ex);
    put_f2(out, ",", ey);
    put_f2(out, " L", c.x);
    put_f2(out, ",", c.y);
    out.append("\"/>");
  }
  // Where a leaf's name stands: 10 px out from its dot, anchored outward,
  // within the svg on its side.
  struct Placed {
    // The text's anchor point, the width its name may fill, and the leaf's offset from the centre,
    // whose sign picks the anchor side.
    double x, y, room, dx;
  };
  const double name_px = older ? 9.5 : 9.0;
  auto place = [&](const DendrogramNode& n) {
    const double dx = n.x - cx, dy = n.y - cy;
    // The floor of 1 avoids dividing by zero for a node on the centre.
    const double d = std::max(std::sqrt(dx * dx + dy * dy), 1.0);
    const double tx = n.x + dx / d * 10.0;
    // Names on the right run to the right edge and those on the left to the left edge, less 2 px.
    // A middle-anchored name grows both ways, so it gets twice the nearer distance: tx 410 on an
    // 820 page leaves 816.
    const double room = dx > 1.0 ? w - tx - 2.0 : dx < -1.0 ? tx - 2.0 : 2.0 * std::min(tx, w - tx) - 4.0;
    return Placed{tx, n.y + dy / d * 10.0 + 3.5, room, dx};
  };
  // Every k-th leaf around the ring is named where neighbours' names would
  // meet; the rest name their leaf on its card.
  std::vector<char> named(nodes.size(), 1);
  if (spec.show_labels) {
    const RingLabels ring = least_clear_ring_step(leaves.size(), [&](std::size_t i, double* b) {
      const DendrogramNode& n = nodes[leaves[i]];
      const Placed p = place(n);
      const double tw = name_text_width(fitted_name(n.label, name_px, p.room), name_px);
      // The box is left, top, right, bottom, measured on the name as cut to its room. It must
      // follow the same 1 px anchor thresholds as the text written below, or the spacing test
      // would judge other positions.
      b[0] = p.dx > 1.0 ? p.x : p.dx < -1.0 ? p.x - tw : p.x - tw / 2;
      b[2] = b[0] + tw;
      b[1] = p.y - 0.905 * name_px;
      b[3] = p.y + 0.212 * name_px;
    });
    // The ring step counts positions around the circle, while named is indexed by node.
    for (std::size_t i = 0; i < leaves.size(); ++i) named[leaves[i]] = ring.shown(i);
  }
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const auto& n = nodes[k];
    const bool leaf = n.children.empty();
    const std::uint32_t col = dendrogram_node_colour(spec, n);
    put_f2(out, "<circle cx=\"", n.x);
    put_f2(out, "\" cy=\"", n.y);
    out.append(leaf ? "\" r=\"3.20\"" : "\" r=\"2.40\"");
    put_hex(out, " fill=\"", col);
    put_i(out, older ? "\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\""
                     : "\" stroke=\"#fff\" stroke-width=\"1\" data-idx=\"",
          static_cast<std::int64_t>(k));
    out.push_back('"');
    append_node_card(out, nodes, counts, k);
    out.append("/>");
    if (!leaf || !spec.show_labels || !named[k]) continue;
    const Placed p = place(n);
    const double dx = p.dx;
    // Taken before the text element begins, so that write_node_name can remove the whole element
    // when no part of the name fits; the closing tag then has to be left out too.
    const std::size_t at = out.size();
    put_f2(out, "<text x=\"", p.x);
    put_f2(out, "\" y=\"", p.y);
    out.append(dx > 1.0 ? "\" text-anchor=\"start\"" : dx < -1.0 ? "\" text-anchor=\"end\"" : "\" text-anchor=\"middle\"");
    if (older) out.append(" font-family=\"Arial,sans-serif\" font-size=\"9.5\" fill=\"#374151\">");
    else {
      // the cluster's colour where it reads on the page, else that colour moved toward the ink rule's
      put_hex(out, " font-family=\"Arial,sans-serif\" font-size=\"9\" fill=\"", hued_ink_on_page(col));
      out.append("\">");
    }
    if (write_node_name(out, at, n.label, name_px, p.room)) out.append("</text>");
  }
  finish_dendrogram_page(out, spec, id, *tree);
  return out;
}

}  // namespace korv::plot
