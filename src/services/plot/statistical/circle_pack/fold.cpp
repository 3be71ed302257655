/*
 * When a circle pack holds more circles than draw_allowance(), replaces the surplus with merged
 * circles that carry its sum. The flat form rewrites the spec in place, and flat_circle_colour
 * then reads the fields it set. The hierarchy form leaves the spec alone and builds a renumbered
 * forest whose labels and parents are views, so the spec must outlive it.
 */
#include "services/plot/statistical/circle_pack/fold.hpp"

#include <algorithm>
#include <utility>

#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

void fold_flat_circles(CirclePackSpec& spec) {
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  const std::size_t keep = draw_allowance();
  if (n <= keep) {
    note_thinned(n, n, "circles", kFoldForm);
    return;
  }
  FoldPlan plan = plan_fold(std::span<const double>(spec.values).first(n), keep);
  spec.labels.resize(n);
  spec.values.resize(n);
  spec.labels = gather_kept(plan.kept, std::move(spec.labels));
  spec.values = gather_kept(plan.kept, std::move(spec.values));
  spec.parents = gather_kept(plan.kept, std::move(spec.parents));
  spec.hover = gather_kept(plan.kept, std::move(spec.hover));
  // Taken before the push below, so it is the merged item's index: with 9 kept items it is 9, and
  // labels ends with 10.
  spec.folded = spec.labels.size();
  spec.labels.push_back(other_label(plan.folded.size()));
  spec.values.push_back(plan.sum);
  spec.source = std::move(plan.kept);
  note_thinned(spec.source.size(), n, "circles", kFoldForm);
}

std::uint32_t flat_circle_colour(const CirclePackSpec& spec, std::size_t i) noexcept {
  // Without a fold, folded keeps its largest size_t default and source is empty, so item i takes
  // colour i; with source {0, 3, 7}, item 1 takes colour 3.
  if (i == spec.folded) return kMergedMarkColour;
  return series_colour(spec.palette, i < spec.source.size() ? spec.source[i] : i);
}

std::optional<PackNodes> fold_pack_nodes(const CirclePackSpec& spec, std::size_t n,
                                         std::span<const std::vector<std::size_t>> children,
                                         std::span<const std::size_t> roots, std::span<const double> agg,
                                         std::span<const char> reached) {
  const std::size_t keep = draw_allowance();
  if (n <= keep) {
    note_thinned(n, n, "circles", kFoldForm);
    return std::nullopt;
  }
  std::vector<std::size_t> parent(n, kRootGroup);
  for (std::size_t i = 0; i < n; ++i)
    if (reached[i])
      for (const std::size_t c : children[i]) parent[c] = i;
  const TreeFold plan = plan_tree_fold(parent, reached, agg, keep);
  PackNodes out;
  // Old index to new: if nodes 0, 2 and 5 are kept, at[5] is 2. Children are linked in a second
  // pass, since one may come later than its parent.
  std::vector<std::size_t> at(n, kRootGroup);
  for (std::size_t i = 0; i < n; ++i)
    if (plan.kept[i]) {
      at[i] = out.labels.size();
      out.labels.emplace_back(spec.labels[i]);
      out.parents.emplace_back(spec.parents[i]);
      out.values.push_back(spec.values[i]);
      out.agg.push_back(agg[i]);
      if (i < spec.hover.size()) out.hover.push_back(spec.hover[i]);
    }
  out.merged.assign(out.labels.size(), 0);
  out.children.resize(out.labels.size());
  for (std::size_t i = 0; i < n; ++i)
    if (plan.kept[i])
      for (const std::size_t c : children[i])
        if (plan.kept[c]) out.children[at[i]].push_back(at[c]);
  for (const std::size_t r : roots)
    if (plan.kept[r]) out.roots.push_back(at[r]);
  // each group's fold: a leaf of their subtrees' sum after its kept siblings
  for (const TreeFold::Group& g : plan.groups) {
    const std::size_t node = out.labels.size();
    const bool under = g.parent != kRootGroup && g.parent != kUnplacedGroup;
    // names is a deque because growing it at the end leaves its strings in place; a vector could
    // move them and break these views.
    out.labels.emplace_back(out.names.emplace_back(other_label(g.count)));
    out.parents.emplace_back(under ? std::string_view(spec.labels[g.parent]) : std::string_view());
    out.values.push_back(g.sum);
    out.agg.push_back(g.sum);
    out.children.emplace_back();
    out.merged.push_back(1);
    // An unplaced group matches neither branch, so its node is in the arrays but no list leads to
    // it.
    if (under) out.children[at[g.parent]].push_back(node);
    else if (g.parent == kRootGroup) out.roots.push_back(node);
  }
  note_thinned(plan.drawn, n, "circles", kFoldForm);
  return out;
}

}  // namespace korv::plot
