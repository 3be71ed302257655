// The part of every dendrogram page that the renderers share.
#include <algorithm>

#include "platform/alloc/page_buffer.hpp"
#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include <limits>

#include "services/plot/html/hover/background.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/hover_room.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/reserve.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {

using text::put_f2;
using text::put_i;

// Opens the page and its svg element, which finish_dendrogram_page closes; a renderer's marks go
// between the two calls. Text already in `out` is carried over to the front of the new buffer, and
// the capacity a renderer reserved beforehand counts as a lower bound for the drawing's size.
void write_dendrogram_frame(std::string& out, const DendrogramSpec& spec, std::uint64_t chart_id, double title_x,
                            bool role) {
  // A node with its links, tooltip attributes and leaf label takes up to
  // about 400 bytes, a join's card two leaves' names; n leaves make 2n - 1
  // nodes. The page is written in a page buffer with room for its tail, so
  // that it never moves.
  std::size_t label_bytes = 0;
  for (const std::string& l : spec.labels) label_bytes += l.size();
  const std::size_t n = spec.labels.size();
  // Two names of average length per join, each cut to the tooltip limit: 100 labels of 900 bytes
  // in all give 2 * 9 = 18, if the limit is not lower. The test on n avoids a division by zero
  // when there are no labels.
  const std::size_t ends = n ? 2 * std::min(label_bytes / n, kTipTextCut) : 0;
  const std::size_t svg = std::max(out.capacity(), sat_add(capped_reserve(4096 + 2 * label_bytes, 500, sat_mul(n, 2)),
                                                           capped_reserve(0, ends, n)));
  std::string room = alloc::take_page_buffer(html::page_frame_size(spec.title) + svg +
                                             html::page_tail_size(hover_upper_bytes(spec.hover)));
  room.append(out);
  out.swap(room);
  html::write_chart_page_head(out, spec.title, chart_id);
  html::take_planned_background(out, out.size());
  put_i(out,
        role ? "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"group\" width=\""
             : "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"",
        spec.width);
  put_i(out, "\" height=\"", spec.height);
  out.append("\">");
  out.append("<rect class=\"zk-bg\" width=\"100%\" height=\"100%\"/>");
  if (!spec.title.empty()) {
    put_f2(out, "<text x=\"", title_x);
    out.append(
        "\" y=\"18\" text-anchor=\"middle\" font-family=\"Arial,sans-serif\" font-size=\"13\" font-weight=\"700\" "
        "fill=\"#1a202c\" class=\"zk-ttl\">");
    text::push_xml_escaped(out, spec.title);
    out.append("</text>");
  }
}

// Cluster numbers wrap around the palette: with 6 colours, cluster 7 takes colour 1. An empty
// palette is replaced by the default one before the modulo, which would otherwise divide by zero.
std::uint32_t dendrogram_node_colour(const DendrogramSpec& spec, const DendrogramNode& node) {
  if (node.unclustered) return 0x64748Bu;
  if (spec.palette.empty()) return DEFAULT_PALETTE[node.cluster % DEFAULT_PALETTE.size()];
  return spec.palette[node.cluster % spec.palette.size()];
}

// The cap bounds the first allocation: 1,000,000 nodes at 200 bytes reserve 262,144 * 200 + 4096 =
// 52,432,896 bytes.
std::size_t dendrogram_reserve(std::size_t nodes, std::size_t per_node) {
  constexpr std::size_t kCapNodes = std::size_t{1} << 18;  // the buffer grows past this on demand
  return std::min(nodes, kCapNodes) * per_node + 4096;
}

// Gives the width each shown name may take when centred on its node; other nodes get 0. The limits
// are twice the distance to the nearer page edge less 4, and the distance to each neighbour less
// 2. Two neighbours may both use the full gap, as each puts only half its name into it. In a page
// 800 wide, nodes at x 30, 70 and 130 get 38, 38 and 58. Nodes sharing an x get -2.
std::vector<double> centred_name_rooms(const std::vector<DendrogramNode>& nodes, std::span<const std::size_t> shown,
                                       double width) {
  std::vector<double> room(nodes.size(), 0.0);
  std::vector<std::size_t> order(shown.begin(), shown.end());
  // The nodes may come in any order, while the neighbour distances need them from left to right.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return nodes[a].x < nodes[b].x; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    const double x = nodes[order[k]].x;
    double r = 2.0 * std::min(x, width - x) - 4.0;
    if (k > 0) r = std::min(r, x - nodes[order[k - 1]].x - 2.0);
    if (k + 1 < order.size()) r = std::min(r, nodes[order[k + 1]].x - x - 2.0);
    room[order[k]] = r;
  }
  return room;
}

// Picks which leaves are named so that names do not crowd: the smallest gap between neighbours,
// and along a row the widest name as well, set one step for the whole row. A step of 3 over 8
// leaves names positions 0, 3 and 6. The result is indexed by node, not by position.
std::vector<char> named_leaves(const std::vector<DendrogramNode>& nodes, std::span<const std::size_t> shown,
                               double font_px, bool across) {
  std::vector<char> named(nodes.size(), 0);
  std::vector<std::size_t> order(shown.begin(), shown.end());
  auto at = [&](std::size_t k) { return across ? nodes[k].y : nodes[k].x; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at(a) < at(b); });
  double slot = std::numeric_limits<double>::infinity(), widest = 0.0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) slot = std::min(slot, at(order[i]) - at(order[i - 1]));
    widest = std::max(widest, marked_name_width(nodes[order[i]].label, font_px, 12));
  }
  // A single leaf has no gap, so `slot` is still infinite and the step is fixed at 1. The loop
  // below ends only because the step is at least 1.
  const std::size_t every = order.size() < 2 ? 1 : across ? across_name_step(slot, font_px) : along_name_step(slot, widest);
  for (std::size_t i = 0; i < order.size(); i += every) named[order[i]] = 1;
  return named;
}

std::vector<std::size_t> kept_leaves(std::span<const std::size_t> shown, const std::vector<char>& named) {
  std::vector<std::size_t> out;
  for (std::size_t k : shown)
    if (named[k]) out.push_back(k);
  return out;
}

// Counts the leaves under each node, children before parents, with an explicit stack so that a
// deep tree cannot exhaust the call stack. A node is met twice: first it is opened and its unseen
// children go on top, then, when they are done, it is popped and summed.
std::vector<std::size_t> leaf_counts(const std::vector<DendrogramNode>& nodes) {
  const std::size_t n = nodes.size();
  std::vector<std::size_t> count(n, 0);
  // 0 unseen, 1 open, 2 counted; a child still open closes a cycle and adds nothing.
  std::vector<char> state(n, 0);
  std::vector<std::size_t> stack;
  for (std::size_t s = 0; s < n; ++s) {
    if (state[s]) continue;
    stack.push_back(s);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      if (state[i] == 0) {
        state[i] = 1;
        for (std::size_t c : nodes[i].children)
          if (c < n && state[c] == 0) stack.push_back(c);
        continue;
      }
      stack.pop_back();
      // A node pushed by two parents before it was opened lies on the stack twice; the second copy
      // is dropped here.
      if (state[i] == 2) continue;
      state[i] = 2;
      // A leaf counts as 1, or as the number folded into it: a join of a plain leaf and one with 5
      // folded gives 6.
      std::size_t sum = nodes[i].children.empty() ? std::max<std::size_t>(nodes[i].folded, 1) : 0;
      for (std::size_t c : nodes[i].children)
        if (c < n && state[c] == 2) sum = sat_add(sum, count[c]);
      count[i] = sum;
    }
  }
  return count;
}

// Walks down the first or last children to a leaf. The step limit ends the walk if the links form
// a cycle, and a child index out of range stops it at the node reached so far.
std::size_t end_leaf(const std::vector<DendrogramNode>& nodes, std::size_t k, bool last) {
  for (std::size_t steps = 0; steps < nodes.size() && !nodes[k].children.empty(); ++steps) {
    const std::size_t c = last ? nodes[k].children.back() : nodes[k].children.front();
    if (c >= nodes.size()) break;
    k = c;
  }
  return k;
}

// Writes attributes only, so it must be called while the mark's tag is still open. `counts` comes
// from leaf_counts over the same nodes. A join without a label is described by its first and last
// leaf, and a missing height writes no value.
void append_node_card(std::string& out, const std::vector<DendrogramNode>& nodes,
                      std::span<const std::size_t> counts, std::size_t k) {
  const DendrogramNode& node = nodes[k];
  if (!node.label.empty() || node.children.empty()) {
    append_card_label(out, node.label, {});
  } else {
    append_span_label(out, nodes[end_leaf(nodes, k, false)].label, nodes[end_leaf(nodes, k, true)].label);
  }
  if (!node.children.empty() || node.folded) {
    put_i(out, " data-kv-members=\"", static_cast<std::int64_t>(counts[k]));
    out.push_back('"');
  }
  if (!is_present(node.height)) return;
  text::put_derived(out, " data-v=\"", node.height);
  out.push_back('"');
}

// `text_at` must be the length of `out` before the text element was begun. A name that fits is
// written whole; a shortened one keeps its full form in a title element. If not even a start fits,
// `out` is cut back to `text_at` and the result is false. On true the caller closes the element.
bool write_node_name(std::string& out, std::size_t text_at, std::string_view name, double font_px, double room) {
  const NameFit fit = fit_name(name, font_px, room);
  if (fit.whole) {
    text::push_xml_escaped(out, name);
    return true;
  }
  if (fit.start.empty()) {
    out.resize(text_at);
    return false;
  }
  text::push_xml_escaped(out, fit.start);
  out.append(kEllipsis).append("<title>");
  text::push_xml_escaped(out, name);
  out.append("</title>");
  return true;
}

void finish_dendrogram_page(std::string& out, const DendrogramSpec& spec, std::uint64_t chart_id,
                            const DendrogramTree& tree) {
  out.append("</svg>");
  if (tree.source.empty() || spec.hover.empty()) {
    html::write_page_tail(out, chart_id, html::hover_data_json(spec.hover));
    return;
  }
  // Rearranges the slots from input order to node order, as `source` holds each node's input
  // index. With 3 slots and a source of {4, 0}, node 0 keeps a default slot and node 1 takes slot
  // 0.
  std::vector<HoverSlot> slots(tree.source.size());
  for (std::size_t k = 0; k < slots.size(); ++k)
    if (tree.source[k] < spec.hover.size()) slots[k] = spec.hover[tree.source[k]];
  html::write_page_tail(out, chart_id, html::hover_data_json(slots));
}

}  // namespace korv::plot
