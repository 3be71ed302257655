#include "services/plot/statistical/icicle/common/icicle_tree.hpp"
#include "services/plot/statistical/common/missing.hpp"
#include "platform/diag.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/label_index.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace korv::plot {
namespace {
constexpr std::array<std::uint32_t, 20> kFallback{
    0x636efa, 0xef553b, 0x00cc96, 0xab63fa, 0xffa15a, 0x19d3f3, 0xff6692, 0xb6e880, 0xff97ff, 0xfecb52,
    0x818cf8, 0xfb7185, 0x34d399, 0xfbbf24, 0xa78bfa, 0x22d3ee, 0xf472b6, 0xa3e635, 0xf87171, 0x2dd4bf};

// NaN and a sum of nothing divide by 1e-12 instead: shares are relative, so
// a tree of tiny values draws like any other.
double floor_sum(double s) { return s > 0.0 ? s : 1e-12; }

// Below this a sum of subnormal values keeps too few digits for its shares.
constexpr double kSmallestShared = 0x1p-960;
// Past the page's allowance the smallest cells fold among their siblings
// into one grey "Other (N items)" cell of their sum, after the kept ones:
// every kept cell keeps its span and share of the whole.
void fold_cells(IcicleTree& t, std::vector<std::vector<std::size_t>>& children) {
  const std::size_t reached = t.order.size(), keep = draw_allowance();
  if (reached <= keep) {
    note_thinned(reached, reached, "cells", kFoldForm);
    return;
  }
  std::vector<std::size_t> nodes(t.order);
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::size_t> at(t.nodes.size(), kRootGroup);
  for (std::size_t k = 0; k < reached; ++k) at[nodes[k]] = k;
  std::vector<std::size_t> parent(reached, kRootGroup);
  std::vector<double> values(reached);
  for (std::size_t k = 0; k < reached; ++k) {
    const IcicleNode& node = t.nodes[nodes[k]];
    if (node.has_parent()) parent[k] = at[node.parent];
    values[k] = node.value;
  }
  const TreeFold plan = plan_tree_fold(parent, std::vector<char>(reached, 1), values, keep);
  IcicleTree f;
  std::vector<std::size_t> to(reached, kRootGroup);
  for (std::size_t k = 0; k < reached; ++k) {
    if (!plan.kept[k]) continue;
    to[k] = f.nodes.size();
    f.nodes.push_back(std::move(t.nodes[nodes[k]]));
    f.source.push_back(nodes[k]);
  }
  std::vector<std::vector<std::size_t>> kids(f.nodes.size());
  for (std::size_t k = 0; k < reached; ++k) {
    if (!plan.kept[k]) continue;
    IcicleNode& node = f.nodes[to[k]];
    node.parent = parent[k] == kRootGroup ? ICICLE_NO_PARENT : to[parent[k]];
    if (node.has_parent()) kids[node.parent].push_back(to[k]);
    else f.roots.push_back(to[k]);
  }
  for (const TreeFold::Group& g : plan.groups) {
    IcicleNode node;
    node.label = other_label(g.count);
    node.value = g.sum;
    node.merged = true;
    node.parent = g.parent == kRootGroup ? ICICLE_NO_PARENT : to[g.parent];
    const std::size_t at_node = f.nodes.size();
    if (node.has_parent()) {
      node.color_index = f.nodes[node.parent].color_index;
      kids[node.parent].push_back(at_node);
    } else {
      f.roots.push_back(at_node);
    }
    f.nodes.push_back(std::move(node));
    kids.emplace_back();
  }
  f.order = f.roots;
  for (IcicleNode& node : f.nodes) node.depth = 0;
  for (std::size_t k = 0; k < f.order.size(); ++k) {
    const std::size_t p = f.order[k];
    for (const std::size_t c : kids[p]) {
      f.nodes[c].depth = f.nodes[p].depth + 1;
      f.order.push_back(c);
    }
  }
  f.max_depth = 0;
  for (const std::size_t p : f.order) {
    IcicleNode& node = f.nodes[p];
    f.max_depth = std::max(f.max_depth, node.depth);
    node.path_top = node.depth < ICICLE_PATH_DEPTH ? p : f.nodes[node.parent].path_top;
  }
  t.nodes = std::move(f.nodes);
  t.roots = std::move(f.roots);
  t.order = std::move(f.order);
  t.max_depth = f.max_depth;
  t.source = std::move(f.source);
  children = std::move(kids);
  note_thinned(plan.drawn, reached, "cells", kFoldForm);
}

}  // namespace

std::uint32_t icicle_branch_colour(const IcicleTree& tree, std::size_t p) noexcept {
  const IcicleNode& node = tree.nodes[p];
  return node.merged ? kMergedMarkColour : tree.palette[node.color_index % tree.palette.size()];
}

std::span<const std::uint32_t> icicle_fallback_palette() { return kFallback; }

std::optional<IcicleTree> build_icicle_tree(std::string_view title, std::span<const std::string> labels,
                                            std::span<const std::string> parents, std::span<const double> values,
                                            std::span<const std::uint32_t> palette, std::int32_t width,
                                            std::int32_t height) {
  const std::size_t n = std::min({labels.size(), values.size(), parents.size()});
  if (n == 0) return std::nullopt;

  const LabelIndex index(labels.first(n));  // the last position wins

  IcicleTree t;
  t.nodes.resize(n);
  std::vector<std::vector<std::size_t>> children(n);
  for (std::size_t m = 0; m < n; ++m) {
    t.nodes[m].label = labels[m];
    // A missing value adds nothing: a parent without one takes its children's
    // sum and a leaf without one gets no width, so it is not drawn.
    t.nodes[m].value = present_or(values[m], 0.0);
    if (parents[m].empty()) {
      t.roots.push_back(m);
      continue;
    }
    const std::size_t at = index.find(parents[m]);
    if (at == LabelIndex::npos) continue;
    children[at].push_back(m);
    t.nodes[m].parent = at;
  }
  if (t.roots.empty()) return std::nullopt;

  // Breadth first from the roots; self-parents and cycles are never reached,
  // and every reachable node is visited once, so the walk ends.
  t.order = t.roots;
  for (std::size_t k = 0; k < t.order.size(); ++k) {
    const std::size_t p = t.order[k];
    for (const std::size_t c : children[p]) {
      t.nodes[c].depth = t.nodes[p].depth + 1;
      t.order.push_back(c);
    }
  }
  for (const std::size_t p : t.order) {
    IcicleNode& node = t.nodes[p];
    t.max_depth = std::max(t.max_depth, node.depth);
    // Parents come first in breadth-first order.
    node.path_top = node.depth < ICICLE_PATH_DEPTH ? p : t.nodes[node.parent].path_top;
  }

  // Children before parents: the breadth-first order read backwards. Sums
  // are compensated, as they are written to fifteen digits. Sums past the
  // largest double (values near 1e308), or among the subnormals, are taken
  // in units of a power of two that holds them; the layout needs only shares.
  const auto children_sum = [&](std::size_t p) {
    CompensatedSum s(-0.0);
    for (const std::size_t c : children[p]) s += t.nodes[c].value;
    return s.value();
  };
  const auto roots_sum = [&] {
    CompensatedSum s(-0.0);
    for (const std::size_t r : t.roots) s += t.nodes[r].value;
    return s.value();
  };
  const auto sum_up = [&] {
    bool fits = true;
    for (auto it = t.order.rbegin(); it != t.order.rend(); ++it) {
      IcicleNode& node = t.nodes[*it];
      const double s = children_sum(*it);
      if (s > node.value) node.value = s;
      fits = fits && std::isfinite(node.value);
    }
    return fits;
  };
  const bool fits = sum_up();
  if (!fits || (roots_sum() > 0.0 && roots_sum() < kSmallestShared)) {
    double top = 0.0;
    for (std::size_t m = 0; m < n; ++m) top = std::max(top, std::fabs(present_or(values[m], 0.0)));
    t.unit = sum_unit(top, n);
    for (std::size_t m = 0; m < n; ++m) t.nodes[m].value = std::ldexp(present_or(values[m], 0.0), -t.unit);
    sum_up();
    if (!fits)
      diag::write_line("korvanth: icicle: values that sum past 1.8e308, the largest number a chart can hold, are "
                       "drawn to scale, and the sums read 1.8e308 in their tooltips\n");
  }

  // Colours by branch, of the whole tree.
  std::uint64_t colour = 0;
  for (const std::size_t p : t.order) {
    IcicleNode& node = t.nodes[p];
    node.color_index = node.depth <= 1 ? colour++ : t.nodes[node.parent].color_index;
  }
  fold_cells(t, children);

  const double k_div = floor_sum(roots_sum());
  double c = 0;
  for (const std::size_t r : t.roots) {
    t.nodes[r].start = c;
    c = t.nodes[r].value / k_div + c;
    t.nodes[r].end = c;
  }
  for (const std::size_t p : t.order) {
    if (children[p].empty()) continue;
    const double l_div = floor_sum(children_sum(p));
    const double w = t.nodes[p].end - t.nodes[p].start;
    double run = t.nodes[p].start;
    for (const std::size_t ch : children[p]) {
      t.nodes[ch].start = run;
      run = t.nodes[ch].value * w / l_div + run;
      t.nodes[ch].end = run;
    }
  }

  const bool titled = !title.empty();
  t.left = 4;
  t.top = titled ? 38 : 8;
  // 64-bit arithmetic: the chart size may be any 32-bit value.
  const std::int64_t pw = static_cast<std::int64_t>(width) - 8;
  const std::int64_t ph = static_cast<std::int64_t>(height) - (titled ? 42 : 12);
  t.width = static_cast<std::int32_t>(std::max<std::int64_t>(pw, 1));
  t.height = static_cast<std::int32_t>(std::max<std::int64_t>(ph, 1));
  t.level_height = static_cast<double>(t.height) / (static_cast<double>(t.max_depth) + 1.0);

  if (palette.empty()) t.palette.assign(kFallback.begin(), kFallback.end());
  else t.palette.assign(palette.begin(), palette.end());
  t.total = k_div;
  return t;
}

}  // namespace korv::plot
