#include "services/plot/statistical/circle_pack/fold.hpp"

#include <algorithm>
#include <queue>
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
  spec.folded = spec.labels.size();
  spec.labels.push_back(other_label(plan.folded.size()));
  spec.values.push_back(plan.sum);
  spec.source = std::move(plan.kept);
  note_thinned(spec.source.size(), n, "circles", kFoldForm);
}

std::uint32_t flat_circle_colour(const CirclePackSpec& spec, std::size_t i) noexcept {
  if (i == spec.folded) return kMergedMarkColour;
  return series_colour(spec.palette, i < spec.source.size() ? spec.source[i] : i);
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Whether a is drawn before b: the greater aggregated value, the earlier node of the same.
struct Smaller {
  std::span<const double> agg;
  bool operator()(std::size_t a, std::size_t b) const noexcept {
    return agg[a] < agg[b] || (agg[a] == agg[b] && a > b);
  }
};

}  // namespace

std::optional<PackNodes> fold_pack_nodes(const CirclePackSpec& spec, std::size_t n,
                                         std::span<const std::vector<std::size_t>> children,
                                         std::span<const std::size_t> roots, std::span<const double> agg,
                                         std::span<const char> reached) {
  const std::size_t keep = draw_allowance();
  if (n <= keep) {
    note_thinned(n, n, "circles", kFoldForm);
    return std::nullopt;
  }
  // Siblings make a group: a reached node's children, the roots, and the
  // nodes no root reaches (drawn apart from the tree, as one group).
  std::vector<std::size_t> parent(n, kNone);
  std::vector<std::size_t> orphans;
  for (std::size_t i = 0; i < n; ++i) {
    if (!reached[i]) orphans.push_back(i);
    else
      for (const std::size_t c : children[i]) parent[c] = i;
  }
  // The largest circles are kept first, a child only after its parent;
  // each group with siblings left takes one circle more, for their fold.
  std::vector<std::size_t> left(n, 0);
  std::size_t roots_left = roots.size(), orphans_left = orphans.size();
  std::size_t drawn = (roots_left > 0) + (orphans_left > 0);
  std::vector<char> kept(n, 0);
  std::priority_queue<std::size_t, std::vector<std::size_t>, Smaller> next(Smaller{agg});
  for (const std::size_t r : roots) next.push(r);
  for (const std::size_t o : orphans) next.push(o);
  while (!next.empty()) {
    const std::size_t x = next.top();
    std::size_t& group_left = !reached[x] ? orphans_left : parent[x] == kNone ? roots_left : left[parent[x]];
    const bool kids = reached[x] && !children[x].empty();
    const std::size_t more = 1 + (kids ? 1 : 0) - (group_left == 1 ? 1 : 0);
    if (drawn + more > keep) break;
    next.pop();
    kept[x] = 1;
    drawn += more;
    --group_left;
    if (kids) {
      left[x] = children[x].size();
      for (const std::size_t c : children[x]) next.push(c);
    }
  }
  // Each reached node's subtree size, children before their parents.
  std::vector<std::size_t> order(roots.begin(), roots.end()), size(n, 1);
  for (std::size_t k = 0; k < order.size(); ++k)
    for (const std::size_t c : children[order[k]]) order.push_back(c);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (parent[*it] != kNone) size[parent[*it]] += size[*it];
  // A group of siblings left out holds their subtrees; a single leaf left
  // out takes its fold's place as itself.
  auto rest_of = [&](std::span<const std::size_t> members) {
    std::vector<std::size_t> rest;
    for (const std::size_t m : members)
      if (!kept[m]) rest.push_back(m);
    if (rest.size() == 1 && (!reached[rest[0]] || size[rest[0]] == 1)) {
      kept[rest[0]] = 1;
      rest.clear();
    }
    return rest;
  };
  std::vector<std::vector<std::size_t>> rests(n);
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i] && reached[i]) rests[i] = rest_of(children[i]);
  const std::vector<std::size_t> root_rest = rest_of(roots), orphan_rest = rest_of(orphans);

  PackNodes out;
  std::vector<std::size_t> at(n, kNone);
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i]) {
      at[i] = out.labels.size();
      out.labels.emplace_back(spec.labels[i]);
      out.parents.emplace_back(spec.parents[i]);
      out.values.push_back(spec.values[i]);
      out.agg.push_back(agg[i]);
      if (i < spec.hover.size()) out.hover.push_back(spec.hover[i]);
    }
  const std::size_t drawn_apart = out.labels.size();
  out.merged.assign(drawn_apart, 0);
  out.children.resize(drawn_apart);
  // one node of the rest's subtrees' sum
  auto fold = [&](std::span<const std::size_t> rest, std::string_view parent_label) -> std::size_t {
    if (rest.empty()) return kNone;
    std::size_t count = 0;
    CompensatedSum sum;
    for (const std::size_t m : rest) {
      count += reached[m] ? size[m] : 1;
      sum += agg[m];
    }
    out.labels.emplace_back(out.names.emplace_back(other_label(count)));
    out.parents.emplace_back(parent_label);
    out.values.push_back(sum.value());
    out.agg.push_back(sum.value());
    out.children.emplace_back();
    out.merged.push_back(1);
    return out.labels.size() - 1;
  };
  for (const std::size_t r : roots)
    if (kept[r]) out.roots.push_back(at[r]);
  if (const std::size_t f = fold(root_rest, {}); f != kNone) out.roots.push_back(f);
  for (std::size_t i = 0; i < n; ++i) {
    if (!kept[i]) continue;
    for (const std::size_t c : children[i])
      if (kept[c]) out.children[at[i]].push_back(at[c]);
    if (const std::size_t f = fold(rests[i], spec.labels[i]); f != kNone) out.children[at[i]].push_back(f);
  }
  fold(orphan_rest, {});
  note_thinned(drawn_apart, n, "circles", kFoldForm);
  return out;
}

}  // namespace korv::plot
