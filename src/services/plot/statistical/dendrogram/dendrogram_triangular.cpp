// Triangular variant: straight lines from each parent's dot to its child's.
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_hex;
using text::put_i;

// Draws a dendrogram page into one string: the tree is built and laid out, then lines, dots and
// leaf names are written from the nodes' x and y. SVG paints in document order, so the lines go
// first and the dots cover their ends. If no tree is built, the result is an empty string.
std::string render_dendrogram_triangular(const DendrogramSpec& spec) {
  std::string out;
  auto tree = build_dendrogram_tree(spec);
  if (!tree) return out;
  layout_dendrogram(*tree, spec.width, spec.height, 20.0, 40.0, 32.0, 48.0);
  const auto& nodes = tree->nodes;
  const std::vector<std::size_t> counts = leaf_counts(nodes);
  const std::uint64_t id = next_chart_id();
  out.reserve(dendrogram_reserve(nodes.size(), 180));
  write_dendrogram_frame(out, spec, id, spec.width * 0.5);
  for (const auto& c : nodes) {
    // A root has no parent, so it gets a dot below but no line.
    if (!c.parent) continue;
    const auto& p = nodes[*c.parent];
    put_f2(out, "<line x1=\"", p.x);
    put_f2(out, "\" y1=\"", p.y);
    put_f2(out, "\" x2=\"", c.x);
    put_f2(out, "\" y2=\"", c.y);
    put_hex(out, "\" stroke=\"", dendrogram_node_colour(spec, c));
    out.append("\" stroke-width=\"1.50\" stroke-opacity=\"0.8\" stroke-linecap=\"round\"/>");
  }
  std::vector<std::size_t> leaves;
  for (std::size_t k = 0; k < nodes.size(); ++k)
    if (nodes[k].children.empty()) leaves.push_back(k);
  // Both results are read below by node index k, not by position in leaves.
  const std::vector<char> named = named_leaves(nodes, leaves, 10.0, false);
  const std::vector<double> rooms = centred_name_rooms(nodes, kept_leaves(leaves, named), spec.width);
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const auto& n = nodes[k];
    const bool leaf = n.children.empty();
    put_f2(out, "<circle cx=\"", n.x);
    put_f2(out, "\" cy=\"", n.y);
    out.append(leaf ? "\" r=\"3.50\"" : "\" r=\"3.00\"");
    put_hex(out, " fill=\"", dendrogram_node_colour(spec, n));
    // The index k is the node's place in the tree, the same one append_node_card gets, so dot and
    // card agree.
    put_i(out, "\" stroke=\"#fff\" stroke-width=\"1.2\" data-idx=\"", static_cast<std::int64_t>(k));
    out.push_back('"');
    append_node_card(out, nodes, counts, k);
    out.append("/>");
    if (!leaf || !named[k]) continue;
    // Offset where this text element begins, taken before anything of it is written.
    // write_node_name gets it, and the closing tag follows only if that call returns true.
    const std::size_t at = out.size();
    put_f2(out, "<text x=\"", n.x);
    put_f2(out, "\" y=\"", n.y + 14.0);
    out.append("\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"10\" fill=\"#374151\">");
    if (write_node_name(out, at, n.label, 10.0, rooms[k])) out.append("</text>");
  }
  finish_dendrogram_page(out, spec, id, *tree);
  return out;
}

}  // namespace korv::plot
