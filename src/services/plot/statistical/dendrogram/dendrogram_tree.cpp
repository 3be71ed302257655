// The dendrogram tree: average-linkage clustering of matrix rows or parent
// links, the leaf order, the layout and the subtree walkers.
#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <optional>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "services/plot/statistical/common/card_name.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/common/linkage.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/dendrogram/dendrogram_record.hpp"

namespace korv::plot {

namespace {

using Nodes = std::vector<DendrogramNode>;

// Walkers run with explicit stacks (deep parent chains must not exhaust the
// call stack) and visit at most one node per tree node, so a cycle of parent
// links cannot keep them going.
template <class Visit>
void depth_first(const Nodes& nodes, std::size_t start, Visit visit) {
  if (start >= nodes.size()) return;
  std::vector<std::size_t> stack{start};
  std::size_t budget = nodes.size();
  while (!stack.empty() && budget-- > 0) {
    const std::size_t i = stack.back();
    stack.pop_back();
    if (!visit(i)) continue;
    const auto& ch = nodes[i].children;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if (*it < nodes.size()) stack.push_back(*it);
  }
}

std::optional<DendrogramTree> build_clustered(const DendrogramSpec& spec) {
  const std::size_t n = std::min(spec.matrix.size(), spec.labels.size());
  if (n == 0) return std::nullopt;
  DendrogramTree tree;
  tree.nodes = collect_leaf_nodes(spec.labels, 0, n);
  if (n == 1) {
    tree.roots = {0};
    return tree;
  }
  const std::vector<double> d = row_distances(spec.matrix, n);
  const std::vector<LinkageMerge> merges = average_linkage(d, n);
  for (const LinkageMerge& m : merges) {
    DendrogramNode node;
    node.height = m.height;
    node.unclustered = true;
    node.children = {m.first, m.second};
    const std::size_t id = tree.nodes.size();
    tree.nodes[m.first].parent = id;
    tree.nodes[m.second].parent = id;
    tree.nodes.push_back(std::move(node));
  }
  const std::size_t root = 2 * n - 2;
  assign_depths(tree.nodes, root, 0);

  const std::uint64_t c = std::min<std::uint64_t>(std::max<std::uint64_t>(spec.k, 1), n);
  std::vector<std::size_t> cut{root};
  for (std::uint64_t step = 1; step < c; ++step) {
    std::size_t pick = cut.size();
    for (std::size_t j = 0; j < cut.size(); ++j) {
      if (cut[j] < n) continue;
      if (pick == cut.size() || tree.nodes[cut[j]].height >= tree.nodes[cut[pick]].height) pick = j;
    }
    if (pick == cut.size()) break;  // more clusters requested than mergeable internal nodes
    const std::size_t split = cut[pick];
    cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(pick));
    cut.push_back(tree.nodes[split].children[0]);
    cut.push_back(tree.nodes[split].children[1]);
  }
  for (std::size_t j = 0; j < cut.size(); ++j) assign_cluster(tree.nodes, cut[j], j);
  tree.roots = {root};
  return tree;
}

std::optional<DendrogramTree> build_linked(const DendrogramSpec& spec) {
  const std::size_t n = std::min(spec.labels.size(), spec.parents.size());
  if (n == 0) return std::nullopt;
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(n);
  for (std::size_t i = 0; i < n; ++i) index[spec.labels[i]] = i;
  DendrogramTree tree;
  tree.nodes = collect_leaf_nodes(spec.labels, 0, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& p = spec.parents[i];
    const auto it = p.empty() ? index.end() : index.find(p);
    if (it != index.end()) {
      tree.nodes[it->second].children.push_back(i);
      tree.nodes[i].parent = it->second;
    } else {
      tree.roots.push_back(i);
    }
  }
  // Only nodes reachable from a root are walked; nodes on a cycle of parent
  // links keep depth 0 and root number 0.
  std::vector<std::pair<std::size_t, std::uint64_t>> stack;
  for (std::size_t r = 0; r < tree.roots.size(); ++r) {
    stack.push_back({tree.roots[r], 0});
    while (!stack.empty()) {
      const auto [i, depth] = stack.back();
      stack.pop_back();
      tree.nodes[i].depth = depth;
      tree.nodes[i].cluster = r;
      for (std::size_t c : tree.nodes[i].children) stack.push_back({c, depth + 1});
    }
  }
  std::uint64_t dmax = 0;
  for (const auto& node : tree.nodes) dmax = std::max(dmax, node.depth);
  dmax = std::max<std::uint64_t>(dmax, 1);
  for (auto& node : tree.nodes) node.height = static_cast<double>(dmax - node.depth);
  return tree;
}

// The node's root path; at most one entry per node, so a cycle ends it.
std::vector<std::size_t> root_path(const Nodes& nodes, std::size_t i) {
  std::vector<std::size_t> path;
  std::size_t cur = i;
  while (path.size() < nodes.size()) {
    path.push_back(cur);
    const auto& p = nodes[cur].parent;
    if (!p || *p >= nodes.size()) break;
    cur = *p;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

std::vector<DendrogramNode> collect_leaf_nodes(std::span<const std::string> labels, std::size_t begin,
                                               std::size_t end) {
  std::vector<DendrogramNode> out;
  end = std::min(end, labels.size());
  if (begin >= end) return out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    DendrogramNode node;
    node.label = labels[i];
    out.push_back(std::move(node));
  }
  return out;
}

namespace {

// Past `keep` leaves the tree is cut where its subtrees fit: from its roots
// down, the subtree of most leaves opens into its children while the
// leaves drawn fit, and each subtree left closed is drawn as one leaf of
// its own height, holding its leaves. Nodes no root reaches (a cycle of
// parent links) are left out with them.
void fold_tree(DendrogramTree& tree, std::size_t keep) {
  const Nodes& nodes = tree.nodes;
  const std::size_t n = nodes.size();
  const std::vector<std::size_t> counts = leaf_counts(nodes);
  std::size_t leaves = 0;
  for (std::size_t r : tree.roots) leaves += counts[r];
  if (leaves <= keep) return note_thinned(leaves, leaves, "leaves", kFoldForm);
  // Past `keep` trees, those of fewest leaves fold into one "Other (N
  // items)" leaf after them, as high as the highest of them.
  std::vector<double> sizes;
  for (std::size_t r : tree.roots) sizes.push_back(double(counts[r]));
  const FoldPlan roots = plan_fold(sizes, keep);
  // the open subtrees, by most leaves
  const auto fewer = [&](std::size_t a, std::size_t b) { return counts[a] < counts[b] || (counts[a] == counts[b] && a > b); };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(fewer)> closed(fewer);
  std::vector<char> kept(n, 0), open(n, 0);
  for (std::size_t k : roots.kept) {
    kept[tree.roots[k]] = 1;
    closed.push(tree.roots[k]);
  }
  std::size_t drawn = roots.kept.size() + (roots.folds() ? 1 : 0);
  while (!closed.empty()) {
    const std::size_t k = closed.top();
    std::size_t kids = 0;
    for (std::size_t c : nodes[k].children) kids += c < n && nodes[c].parent == k;
    if (kids == 0) {
      closed.pop();
      continue;
    }
    if (drawn - 1 + kids > keep) break;
    closed.pop();
    open[k] = 1;
    drawn += kids - 1;
    for (std::size_t c : nodes[k].children)
      if (c < n && nodes[c].parent == k && !kept[c]) {
        kept[c] = 1;
        closed.push(c);
      }
  }
  std::vector<std::size_t> index(n, n);
  DendrogramTree cut;
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i]) {
      index[i] = cut.source.size();
      cut.source.push_back(i);
    }
  cut.nodes.reserve(cut.source.size());
  std::size_t shown = 0;
  for (std::size_t i : cut.source) {
    DendrogramNode node = nodes[i];
    node.parent = node.parent && *node.parent < n && kept[*node.parent] ? std::optional(index[*node.parent])
                                                                          : std::nullopt;
    node.children.clear();
    if (open[i]) {
      for (std::size_t c : nodes[i].children)
        if (c < n && kept[c] && nodes[c].parent == i) node.children.push_back(index[c]);
    } else if (!nodes[i].children.empty()) {
      // a closed subtree: named by its own name, else by its end leaves
      node.folded = counts[i];
      if (node.label.empty()) span_name(node.label, nodes[end_leaf(nodes, i, false)].label,
                                           nodes[end_leaf(nodes, i, true)].label);
    } else {
      ++shown;
    }
    cut.nodes.push_back(std::move(node));
  }
  for (std::size_t k : roots.kept) cut.roots.push_back(index[tree.roots[k]]);
  if (roots.folds()) {
    DendrogramNode other;
    other.height = -std::numeric_limits<double>::infinity();
    for (std::size_t k : roots.folded) {
      other.folded += counts[tree.roots[k]];
      if (is_present(nodes[tree.roots[k]].height)) other.height = std::max(other.height, nodes[tree.roots[k]].height);
    }
    if (!std::isfinite(other.height)) other.height = 0.0;
    other.label = other_label(other.folded);
    other.unclustered = true;
    cut.roots.push_back(cut.nodes.size());
    cut.source.push_back(n);
    cut.nodes.push_back(std::move(other));
  }
  note_thinned(shown, leaves, "leaves", kFoldForm);
  tree = std::move(cut);
}

}  // namespace

std::optional<DendrogramTree> build_dendrogram_tree(const DendrogramSpec& spec) {
  std::optional<DendrogramTree> tree = !spec.matrix.empty() ? build_clustered(spec) : build_linked(spec);
  const std::size_t keep = draw_allowance();
  if (tree && keep != kNoAllowance) fold_tree(*tree, keep);
  return tree;
}

bool root_path_less(const std::vector<DendrogramNode>& nodes, std::size_t a, std::size_t b) {
  const auto pa = root_path(nodes, a);
  const auto pb = root_path(nodes, b);
  return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

namespace {

bool has_parent(const Nodes& nodes, std::size_t i) {
  const auto& p = nodes[i].parent;
  return p && *p < nodes.size();
}

// Leaves whose parent links never reach a root (a cycle above them), each
// with the first node of its root path, in root-path order. Their paths all
// have nodes.size() entries, the leaf last, so two of them first differ where
// their ancestors at one distance last differ: jumps by powers of two find
// that pair without keeping any path.
std::vector<std::pair<std::size_t, std::size_t>> order_unrooted_leaves(const Nodes& nodes,
                                                                        std::span<const std::size_t> leaves) {
  const std::size_t n = nodes.size();
  std::vector<std::vector<std::size_t>> up(1, std::vector<std::size_t>(n));
  for (std::size_t i = 0; i < n; ++i) up[0][i] = has_parent(nodes, i) ? *nodes[i].parent : i;
  for (std::size_t b = 1; (std::size_t{1} << b) < n; ++b) {
    std::vector<std::size_t> next(n);
    for (std::size_t i = 0; i < n; ++i) next[i] = up[b - 1][up[b - 1][i]];
    up.push_back(std::move(next));
  }
  const auto ancestor = [&](std::size_t i, std::size_t k) {
    for (std::size_t b = 0; k != 0; ++b, k >>= 1)
      if (k & 1) i = up[b][i];
    return i;
  };
  std::vector<std::pair<std::size_t, std::size_t>> keyed;  // (first node of the path, leaf)
  keyed.reserve(leaves.size());
  for (std::size_t i : leaves) keyed.push_back({ancestor(i, n - 1), i});
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    std::size_t a = x.second, c = y.second;
    for (std::size_t b = up.size(); b-- > 0;)
      if (up[b][a] != up[b][c]) {
        a = up[b][a];
        c = up[b][c];
      }
    return a < c;
  });
  return keyed;
}

}  // namespace

std::vector<std::size_t> ordered_leaves(const std::vector<DendrogramNode>& nodes) {
  // Root-path order is the depth-first order from the roots, lowest index
  // first, children by index: one walk with a stack, no path kept.
  const std::size_t n = nodes.size();
  std::vector<std::size_t> leaves;
  std::vector<std::size_t> root_of_leaf;
  std::vector<char> reached(n, 0);
  std::vector<std::size_t> stack, kids;
  for (std::size_t root = 0; root < n; ++root) {
    if (has_parent(nodes, root)) continue;
    stack.assign(1, root);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      if (reached[i]) continue;
      reached[i] = 1;
      if (nodes[i].children.empty()) {
        leaves.push_back(i);
        root_of_leaf.push_back(root);
        continue;
      }
      kids.clear();
      for (std::size_t c : nodes[i].children)
        if (c < n && !reached[c] && nodes[c].parent == i) kids.push_back(c);
      std::sort(kids.begin(), kids.end(), std::greater<>());
      stack.insert(stack.end(), kids.begin(), kids.end());
    }
  }
  std::vector<std::size_t> unrooted;
  for (std::size_t i = 0; i < n; ++i)
    if (!reached[i] && nodes[i].children.empty()) unrooted.push_back(i);
  if (unrooted.empty()) return leaves;
  // A path that starts at a node which is no root goes before the trees of
  // the roots past that node.
  const auto keyed = order_unrooted_leaves(nodes, unrooted);
  std::vector<std::size_t> merged;
  merged.reserve(leaves.size() + keyed.size());
  std::size_t li = 0;
  for (const auto& [first, leaf] : keyed) {
    while (li < leaves.size() && root_of_leaf[li] < first) merged.push_back(leaves[li++]);
    merged.push_back(leaf);
  }
  merged.insert(merged.end(), leaves.begin() + static_cast<std::ptrdiff_t>(li), leaves.end());
  return merged;
}

void layout_dendrogram(DendrogramTree& tree, double width, double height, double left, double right, double top,
                       double bottom) {
  auto& nodes = tree.nodes;
  double m = 0.0;
  for (const auto& node : nodes)
    if (!std::isnan(node.height)) m = std::max(m, node.height);
  // (heights of any size fill the plot; only all-zero heights take a unit)
  m = axis_span(0.0, m);
  const auto leaves = ordered_leaves(nodes);
  if (leaves.size() >= 2) {
    const double span = width - left - right;
    const double steps = static_cast<double>(leaves.size() - 1);
    for (std::size_t i = 0; i < leaves.size(); ++i) nodes[leaves[i]].x = left + static_cast<double>(i) * span / steps;
  } else if (leaves.size() == 1) {
    nodes[leaves[0]].x = left;
  }
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return nodes[a].depth > nodes[b].depth; });
  for (std::size_t i : order) {
    auto& node = nodes[i];
    if (!node.children.empty()) {
      double s = 0.0;
      for (std::size_t c : node.children) s += nodes[c].x;
      node.x = s / static_cast<double>(node.children.size());
    }
    node.y = top + (1.0 - node.height / m) * (height - top - bottom);
  }
}

void collect_subtree_leaves(const std::vector<DendrogramNode>& nodes, std::size_t start,
                            std::vector<std::size_t>& out) {
  depth_first(nodes, start, [&](std::size_t i) {
    if (nodes[i].children.empty()) out.push_back(i);
    return true;
  });
}

void collect_second_level_nodes(const std::vector<DendrogramNode>& nodes, std::size_t start,
                                std::vector<std::size_t>& out) {
  depth_first(nodes, start, [&](std::size_t i) {
    if (!nodes[i].children.empty() && nodes[i].depth < 2) return true;
    out.push_back(i);
    return false;
  });
}

void collect_descendants(const std::vector<DendrogramNode>& nodes, std::size_t start, std::vector<std::size_t>& out) {
  depth_first(nodes, start, [&](std::size_t i) {
    if (i != start) out.push_back(i);
    return true;
  });
}

void assign_depths(std::vector<DendrogramNode>& nodes, std::size_t start, std::uint64_t depth) {
  if (start >= nodes.size()) return;
  std::vector<std::pair<std::size_t, std::uint64_t>> stack{{start, depth}};
  std::size_t budget = nodes.size();
  while (!stack.empty() && budget-- > 0) {
    const auto [i, d] = stack.back();
    stack.pop_back();
    nodes[i].depth = d;
    for (std::size_t c : nodes[i].children)
      if (c < nodes.size()) stack.push_back({c, d + 1});
  }
}

void assign_cluster(std::vector<DendrogramNode>& nodes, std::size_t start, std::uint64_t cluster) {
  if (start >= nodes.size()) return;
  std::vector<std::size_t> stack{start};
  std::size_t budget = nodes.size();
  while (!stack.empty() && budget-- > 0) {
    const std::size_t i = stack.back();
    stack.pop_back();
    nodes[i].cluster = cluster;
    nodes[i].unclustered = false;
    for (std::size_t c : nodes[i].children)
      if (c < nodes.size()) stack.push_back(c);
  }
}

}  // namespace korv::plot
