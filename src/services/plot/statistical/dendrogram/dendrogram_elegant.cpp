// Elegant variant: one cubic curve per link, leaving and entering vertically.
#include <algorithm>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Writes the links first, then the dots and names, since SVG paints later elements over earlier
// ones and the dots have to cover the curve ends. Returns an empty text when no tree can be built.
std::string render_dendrogram_elegant(const DendrogramSpec& spec) {
  std::string out;
  auto tree = build_dendrogram_tree(spec);
  if (!tree) return out;
  // Node positions are read by everything below, so the layout has to run first.
  layout_dendrogram(*tree, spec.width, spec.height, 20.0, 40.0, 32.0, 48.0);
  const auto& nodes = tree->nodes;
  const std::vector<std::size_t> counts = leaf_counts(nodes);
  const std::uint64_t id = next_chart_id();
  out.reserve(dendrogram_reserve(nodes.size(), 200));
  write_dendrogram_frame(out, spec, id, spec.width * 0.5);
  for (const auto& c : nodes) {
    // A root has no parent and therefore no link.
    if (!c.parent) continue;
    const auto& p = nodes[*c.parent];
    // Both control points lie at the height halfway between the two nodes, one at the parent's x
    // and one at the child's, which makes the curve vertical at both ends. Parent (100,40) and
    // child (60,120) give M100,40 C100,80 60,80 60,120.
    const double m = (p.y + c.y) * 0.5;
    put_hex(out, "<path fill=\"none\" stroke=\"", dendrogram_node_colour(spec, c));
    put_f2(out, "\" stroke-width=\"", spec.line_width);
    put_f2(out, spec.earlier_form ? "\" stroke-opacity=\"0.75\" d=\"M" : "\" stroke-opacity=\"0.8\" d=\"M", p.x);
    put_f2(out, ",", p.y);
    put_f2(out, "C", p.x);
    put_f2(out, ",", m);
    put_f2(out, " ", c.x);
    put_f2(out, ",", m);
    put_f2(out, " ", c.x);
    put_f2(out, ",", c.y);
    out.append("\"/>");
  }
  std::vector<std::size_t> leaves;
  for (std::size_t k = 0; k < nodes.size(); ++k)
    if (nodes[k].children.empty()) leaves.push_back(k);
  const std::vector<char> named = named_leaves(nodes, leaves, 10.0, false);
  // Room is measured between the leaves that keep their name, so a skipped leaf leaves its space
  // to its neighbours.
  const std::vector<double> rooms = centred_name_rooms(nodes, kept_leaves(leaves, named), spec.width);
  // The title's box, which an inner node's name keeps clear of.
  const double title_half = spec.title.empty() ? 0.0 : name_text_width(spec.title, 13.0, true) * 0.5;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const auto& n = nodes[k];
    const bool leaf = n.children.empty();
    put_f2(out, "<circle cx=\"", n.x);
    put_f2(out, "\" cy=\"", n.y);
    out.append(leaf ? "\" r=\"3.50\"" : spec.earlier_form ? "\" r=\"4.50\"" : "\" r=\"3.00\"");
    put_hex(out, " fill=\"", dendrogram_node_colour(spec, n));
    // The index is the node's place in the tree, the same order in which finish_dendrogram_page
    // arranges the slots when the tree has a source list.
    put_i(out, "\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"", static_cast<std::int64_t>(k));
    out.push_back('"');
    append_node_card(out, nodes, counts, k);
    out.append("/>");
    if (!spec.show_labels || (leaf && !named[k])) continue;
    double room = 0.0;
    // Marks where the text element starts, so that write_node_name can take the whole element back
    // if no part of the name fits.
    const std::size_t at = out.size();
    if (leaf) {
      put_f2(out, "<text x=\"", n.x);
      put_f2(out, "\" y=\"", n.y + 14.0);
      out.append("\" text-anchor=\"middle\"");
      room = rooms[k];
    } else if (spec.earlier_form) {
      // The earlier build names the inner nodes too, up and right of the
      // dot; beside it where that would meet the title.
      const double x = n.x + 6.0;
      room = spec.width - x - 2.0;
      const double wide = std::min(name_text_width(n.label, 10.0), room);
      // The name would meet the title if its baseline came above y 22 and its span overlapped the
      // title's. With width 800 and a title half of 60 the title spans 340 to 460; a node at
      // (380,30) would start its name at 386, so it is written beside the dot at (388,33.5).
      // Without a title the half is 0 and the test is off.
      const bool under_title = title_half > 0.0 && n.y - 14.0 < 22.0 && x < spec.width * 0.5 + title_half &&
                               x + wide > spec.width * 0.5 - title_half;
      put_f2(out, "<text x=\"", under_title ? x + 2.0 : x);
      put_f2(out, "\" y=\"", under_title ? n.y + 3.5 : n.y - 6.0);
      out.append("\" text-anchor=\"start\"");
      // The start moved 2 px to the right, so the room to the page's edge shrinks by as much.
      if (under_title) room -= 2.0;
    } else {
      continue;
    }
    out.append(" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
    // On false the opening tag is already gone, so a closing tag here would break the SVG.
    if (write_node_name(out, at, n.label, 10.0, room)) out.append("</text>");
  }
  finish_dendrogram_page(out, spec, id, *tree);
  return out;
}

}  // namespace korv::plot
