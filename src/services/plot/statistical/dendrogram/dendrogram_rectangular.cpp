// Vertical, horizontal and compact variants: right-angled elbow links.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

namespace {

// Root at the left, leaves spread top to bottom at the right.
void layout_horizontal(DendrogramTree& tree, double width, double height, double left, double right, double top,
                       double bottom) {
  // Leaves are spread in y first, then each merge takes the mean y of its children, while x comes
  // from height alone.
  auto& nodes = tree.nodes;
  double g = 0.0;
  for (const auto& n : nodes)
    if (!std::isnan(n.height)) g = std::max(g, n.height);
  const auto leaves = ordered_leaves(nodes);
  if (leaves.size() >= 2) {
    // The first leaf sits on the top margin and the last on the bottom one, which needs at least
    // two leaves. With height 480 and margins 32 and 48, five leaves stand 100 px apart, from 32
    // to 432.
    const double s = (height - top - bottom) / static_cast<double>(leaves.size() - 1);
    for (std::size_t i = 0; i < leaves.size(); ++i) nodes[leaves[i]].y = static_cast<double>(i) * s + top;
  } else if (leaves.size() == 1) {
    nodes[leaves[0]].y = top;
  }
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Children are deeper than their parent, so this order has their y ready before the parent
  // averages them.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return nodes[a].depth > nodes[b].depth; });
  const double gm = axis_span(0.0, g);
  for (std::size_t i : order) {
    auto& n = nodes[i];
    if (!n.children.empty()) {
      double s = -0.0;
      for (std::size_t c : n.children) s += nodes[c].y;
      n.y = s / static_cast<double>(n.children.size());
    }
    // Leaves are placed by height too, so a folded leaf stands left of those at height 0. With
    // width 820 and margins 20 and 40, half the greatest height gives x = 20 + 0.5 * 760 = 400.
    n.x = left + (1.0 - n.height / gm) * (width - left - right);
  }
}

}  // namespace

// Serves three variants with one drawing pass. The layout writes positions into the tree, and
// everything after reads them: links first, then the compact form's group triangles, then dots and
// names on top. Returns an empty string when no tree can be built.
std::string render_dendrogram_rectangular(const DendrogramSpec& spec, bool horizontal, bool compact) {
  std::string out;
  auto tree = build_dendrogram_tree(spec);
  if (!tree) return out;
  // The horizontal form's names run right of the leaves: its right margin
  // holds the widest, up to a third of the page (a longer one is cut).
  double right = 40.0;
  if (horizontal && spec.show_labels) {
    double widest = 0.0;
    for (const auto& n : tree->nodes)
      if (n.children.empty()) widest = std::max(widest, name_text_width(n.label, 10.0));
    // A widest name of 60 px gives a margin of 69; on an 820 page the cap is about 273. The inner
    // max keeps the upper bound from falling under 40 on narrow pages, since std::clamp requires
    // its bounds in order.
    right = std::clamp(widest + 9.0, right, std::max(right, spec.width / 3.0));
  }
  if (horizontal) layout_horizontal(*tree, spec.width, spec.height, 20.0, right, 32.0, 48.0);
  else if (compact) layout_dendrogram(*tree, spec.width, spec.height, 16.0, 16.0, 28.0, 36.0);
  else layout_dendrogram(*tree, spec.width, spec.height, 20.0, 40.0, 32.0, 48.0);
  const auto& nodes = tree->nodes;
  const std::vector<std::size_t> counts = leaf_counts(nodes);

  // The earlier compact form only tightens the margins: nothing collapses.
  const bool groups_drawn = compact && !spec.earlier_form;
  std::vector<std::size_t> groups;
  std::unordered_set<std::size_t> hidden;
  if (groups_drawn) {
    // From each root the groups are the nodes at depth 2, or a leaf met sooner.
    for (std::size_t r : tree->roots) collect_second_level_nodes(nodes, r, groups);
    std::vector<std::size_t> below;
    // The group node itself is not among its descendants, so its own link and dot are still drawn
    // and only what lies below it is hidden.
    for (std::size_t g : groups) collect_descendants(nodes, g, below);
    hidden.insert(below.begin(), below.end());
  }
  const auto is_hidden = [&](std::size_t i) { return !hidden.empty() && hidden.count(i) != 0; };

  const std::uint64_t id = next_chart_id();
  out.reserve(dendrogram_reserve(nodes.size(), 180));
  write_dendrogram_frame(out, spec, id, spec.width * 0.5, !spec.earlier_form);
  const char* link_opacity = spec.earlier_form ? "\" stroke-opacity=\"0.7\" d=\"M" : "\" stroke-opacity=\"0.8\" d=\"M";

  for (std::size_t ci = 0; ci < nodes.size(); ++ci) {
    const auto& c = nodes[ci];
    if (!c.parent || is_hidden(ci)) continue;
    const auto& p = nodes[*c.parent];
    put_hex(out, "<path fill=\"none\" stroke=\"", dendrogram_node_colour(spec, c));
    put_f2(out, "\" stroke-width=\"", spec.line_width);
    put_f2(out, link_opacity, p.x);
    put_f2(out, ",", p.y);
    // The elbow turns halfway between the two nodes. From a parent at (100, 50) to a child at
    // (300, 90) the horizontal form writes H200, V90, H300; the other forms swap the axes.
    if (horizontal) {
      put_f2(out, "H", (p.x + c.x) * 0.5);
      put_f2(out, "V", c.y);
      put_f2(out, "H", c.x);
    } else {
      put_f2(out, "V", (p.y + c.y) * 0.5);
      put_f2(out, "H", c.x);
      put_f2(out, "V", c.y);
    }
    out.append("\"/>");
  }

  if (groups_drawn) {
    std::vector<std::size_t> leaves;
    for (std::size_t r : groups) {
      const auto& g = nodes[r];
      // A group that is a leaf has nothing to collapse and is shown by its ordinary dot.
      if (g.children.empty()) continue;
      leaves.clear();
      collect_subtree_leaves(nodes, r, leaves);
      if (leaves.empty()) continue;
      double x0 = nodes[leaves[0]].x, x1 = x0;
      // Hidden leaves were still given positions by the layout, so the triangle spans the width
      // they would have taken.
      for (std::size_t l : leaves) {
        x0 = std::fmin(x0, nodes[l].x);
        x1 = std::fmax(x1, nodes[l].x);
      }
      // The base is level: both of its corners take the y of the first leaf collected.
      const double b = nodes[leaves[0]].y;
      const std::uint32_t col = dendrogram_node_colour(spec, g);
      put_f2(out, "<path d=\"M", g.x);
      put_f2(out, ",", g.y);
      put_f2(out, "L", x0);
      put_f2(out, ",", b);
      put_f2(out, "L", x1);
      put_f2(out, ",", b);
      put_hex(out, "Z\" fill=\"", col);
      put_hex(out, "\" fill-opacity=\"0.28\" stroke=\"", col);
      // The triangle carries the group node's own index, the same one its dot carries below, so
      // both point at one node.
      put_i(out, "\" stroke-width=\"1.2\" data-idx=\"", static_cast<std::int64_t>(r));
      out.push_back('"');
      append_node_card(out, nodes, counts, r);
      out.append("/>");
      put_f2(out, "<text x=\"", (x0 + x1) * 0.5);
      put_f2(out, "\" y=\"", b + 14.0);
      put_i(out,
            "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"9\" font-weight=\"700\" "
            "fill=\"#374151\">(",
            static_cast<std::int64_t>(leaves.size()));
      out.append(")</text>");
    }
  }

  // Names are measured and cut at this size, so it must agree with the font-size values written
  // into the text elements below.
  const double name_px = compact ? 8.5 : 10.0;
  std::vector<double> rooms;
  std::vector<char> named(nodes.size(), 1);
  if (spec.show_labels) {
    std::vector<std::size_t> shown;
    for (std::size_t k = 0; k < nodes.size(); ++k)
      if (nodes[k].children.empty() && !is_hidden(k)) shown.push_back(k);
    named = named_leaves(nodes, shown, name_px, horizontal);
    // Thinning comes first, so that each room is measured to the nearest name that is kept. The
    // horizontal form leaves rooms empty and takes its room from the page edge instead.
    if (!horizontal) rooms = centred_name_rooms(nodes, kept_leaves(shown, named), spec.width);
  }
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (is_hidden(k)) continue;
    const auto& n = nodes[k];
    const bool leaf = n.children.empty();
    put_f2(out, "<circle cx=\"", n.x);
    put_f2(out, "\" cy=\"", n.y);
    out.append(leaf ? "\" r=\"3.50\"" : "\" r=\"3.00\"");
    put_hex(out, " fill=\"", dendrogram_node_colour(spec, n));
    put_i(out, "\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"", static_cast<std::int64_t>(k));
    out.push_back('"');
    append_node_card(out, nodes, counts, k);
    out.append("/>");
    if (!leaf || !spec.show_labels || !named[k]) continue;
    // Marks where the text element starts, so it can be taken back out if the name has no room at
    // all.
    const std::size_t at = out.size();
    if (horizontal) {
      put_f2(out, "<text x=\"", n.x + 7.0);
      put_f2(out, "\" y=\"", n.y + 3.5);
      out.append("\" text-anchor=\"start\" font-family=\"Arial,sans-serif\" font-size=\"10.00\"");
    } else {
      put_f2(out, "<text x=\"", n.x);
      put_f2(out, "\" y=\"", n.y + 14.0);
      out.append(compact ? "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"8.50\""
                         : "\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10.00\"");
    }
    out.append(" fill=\"#374151\">");
    // The 9 px are the 7 px offset from the dot plus 2 px clear of the page edge, matching the 9
    // added to the right margin above: a leaf at height 0 has exactly the widest name's width
    // unless the margin was capped or held at 40. The rooms vector is read only in the other
    // forms, where it was filled.
    if (write_node_name(out, at, n.label, name_px, horizontal ? spec.width - n.x - 9.0 : rooms[k]))
      out.append("</text>");
  }
  finish_dendrogram_page(out, spec, id, *tree);
  return out;
}

}  // namespace korv::plot
