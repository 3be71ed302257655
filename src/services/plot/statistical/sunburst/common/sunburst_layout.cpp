#include "services/plot/statistical/sunburst/common/sunburst_layout.hpp"
#include "services/plot/statistical/common/missing.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "platform/text/numtext.hpp"
#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/label_index.hpp"
#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

constexpr double kTop = -1.5707963267948966;
constexpr double kTurn = 6.283185307179586;

// Only a sum of nothing (or NaN) is floored: shares are relative, so a tree
// of tiny values draws like any other.
double floor_total(double t) { return t > 0.0 ? t : 1e-12; }

// Below this a sum of subnormal values keeps too few digits for its shares.
constexpr double kSmallestShared = 0x1p-960;


// Past the page's allowance the smallest segments fold among their
// siblings into one grey "Other (N items)" segment of their sum, after the
// kept ones: every kept segment keeps its angle and share of the whole.
void fold_segments(SunburstLayout& L, const SunburstSpec& spec) {
  const std::size_t reached = L.order.size(), keep = draw_allowance();
  if (reached <= keep) {
    note_thinned(reached, reached, "segments", kFoldForm);
    return;
  }
  // the reached nodes in input order, their parents among them
  std::vector<std::size_t> nodes(L.order);
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::size_t> at(L.labels.size(), kRootGroup);
  for (std::size_t k = 0; k < nodes.size(); ++k) at[nodes[k]] = k;
  std::vector<std::size_t> parent(reached, kRootGroup);
  for (const std::size_t u : L.order)
    for (std::size_t c = L.child_begin[u]; c < L.child_begin[u + 1]; ++c) parent[at[L.child_list[c]]] = at[u];
  std::vector<double> values(reached);
  for (std::size_t k = 0; k < reached; ++k) values[k] = L.values[nodes[k]];
  const TreeFold plan = plan_tree_fold(parent, std::vector<char>(reached, 1), values, keep);

  SunburstLayout F;
  std::vector<std::size_t> to(reached, kRootGroup);
  std::vector<HoverSlot> hover;
  for (std::size_t k = 0; k < reached; ++k) {
    if (!plan.kept[k]) continue;
    const std::size_t i = nodes[k];
    to[k] = F.labels.size();
    F.labels.push_back(std::move(L.labels[i]));
    F.values.push_back(L.values[i]);
    F.colour_group.push_back(L.colour_group[i]);
    if (i < spec.hover.size()) hover.push_back(spec.hover[i]);
  }
  F.merged.assign(F.labels.size(), 0);
  // each kept node's children: the kept ones, then their fold
  std::vector<std::vector<std::size_t>> kids(F.labels.size());
  for (std::size_t k = 0; k < reached; ++k)
    if (plan.kept[k] && parent[k] != kRootGroup) kids[to[parent[k]]].push_back(to[k]);
  for (std::size_t k = 0; k < reached; ++k)
    if (plan.kept[k] && parent[k] == kRootGroup) F.roots.push_back(to[k]);
  for (const TreeFold::Group& g : plan.groups) {
    const std::size_t node = F.labels.size();
    F.labels.push_back(other_label(g.count));
    F.values.push_back(g.sum);
    F.colour_group.push_back(g.parent == kRootGroup ? F.roots.size() : F.colour_group[to[g.parent]]);
    F.merged.push_back(1);
    kids.emplace_back();
    if (g.parent == kRootGroup) F.roots.push_back(node);
    else kids[to[g.parent]].push_back(node);
  }
  const std::size_t m = F.labels.size();
  F.child_begin.assign(m + 1, 0);
  for (std::size_t i = 0; i < m; ++i) F.child_begin[i + 1] = F.child_begin[i] + kids[i].size();
  for (const std::vector<std::size_t>& c : kids) F.child_list.insert(F.child_list.end(), c.begin(), c.end());
  F.depth.assign(m, 0);
  F.order = F.roots;
  for (std::size_t k = 0; k < F.order.size(); ++k) {
    const std::size_t u = F.order[k];
    for (std::size_t c = F.child_begin[u]; c < F.child_begin[u + 1]; ++c) {
      F.depth[F.child_list[c]] = F.depth[u] + 1;
      F.order.push_back(F.child_list[c]);
    }
  }
  for (const std::size_t u : F.order) F.max_depth = std::max(F.max_depth, F.depth[u]);
  L.labels = std::move(F.labels);
  L.values = std::move(F.values);
  L.colour_group = std::move(F.colour_group);
  L.merged = std::move(F.merged);
  L.roots = std::move(F.roots);
  L.child_begin = std::move(F.child_begin);
  L.child_list = std::move(F.child_list);
  L.depth = std::move(F.depth);
  L.order = std::move(F.order);
  L.max_depth = F.max_depth;
  L.node_count = m;
  L.hover = std::move(hover);
  note_thinned(plan.drawn, reached, "segments", kFoldForm);
}

}  // namespace

std::uint32_t SunburstLayout::colour(std::size_t i) const {
  return folded(i) ? kMergedMarkColour : palette[colour_group[i] % palette.size()];
}

std::optional<SunburstLayout> sunburst_partition(const SunburstSpec& spec, double hole_fraction) {
  const std::size_t n = std::min({spec.labels.size(), spec.parents.size(), spec.values.size()});
  if (n == 0) return std::nullopt;

  SunburstLayout L;
  L.node_count = n;
  L.labels.assign(spec.labels.begin(), spec.labels.begin() + static_cast<std::ptrdiff_t>(n));

  const LabelIndex index(L.labels);

  // Parent of each node, or n for roots and unlinked nodes; children kept in
  // input order through a counting pass.
  std::vector<std::size_t> parent(n, n);
  std::vector<std::size_t> count(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& p = spec.parents[i];
    if (p.empty()) {
      L.roots.push_back(i);
      continue;
    }
    const std::size_t at = index.find(p);
    if (at == LabelIndex::npos) continue;
    parent[i] = at;
    ++count[at];
  }
  if (L.roots.empty()) return std::nullopt;
  L.child_begin.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) L.child_begin[i + 1] = L.child_begin[i] + count[i];
  L.child_list.resize(L.child_begin[n]);
  {
    std::vector<std::size_t> fill(L.child_begin.begin(), L.child_begin.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      if (parent[i] != n) L.child_list[fill[parent[i]]++] = i;
  }

  // Breadth-first order from the roots. A node enters at most once because
  // every node has one parent and parent rings are never reached from a root.
  L.depth.assign(n, 0);
  L.order = L.roots;
  L.order.reserve(n);
  for (std::size_t k = 0; k < L.order.size(); ++k) {
    const std::size_t u = L.order[k];
    for (std::size_t c = L.child_begin[u]; c < L.child_begin[u + 1]; ++c) {
      const std::size_t v = L.child_list[c];
      L.depth[v] = L.depth[u] + 1;
      L.order.push_back(v);
    }
  }
  for (std::size_t u : L.order) L.max_depth = std::max(L.max_depth, L.depth[u]);

  // Effective values: the reverse of the breadth-first order finishes every
  // child before its parent.
  // A missing value adds nothing: a node without one takes its children's
  // sum, and a leaf without one gets no angle, so it is not drawn.
  // Sums are compensated, as they are written to fifteen digits; where they
  // pass the largest double (or lie among the subnormals) the values are
  // taken in units of a power of two that holds them, exactly.
  const auto children_sum = [&](std::size_t u) {
    CompensatedSum s(-0.0);
    for (std::size_t c = L.child_begin[u]; c < L.child_begin[u + 1]; ++c) s += L.values[L.child_list[c]];
    return s.value();
  };
  const auto sum_up = [&] {
    L.values.assign(spec.values.begin(), spec.values.begin() + static_cast<std::ptrdiff_t>(n));
    for (double& v : L.values) v = std::ldexp(present_or(v, 0.0), -L.unit);
    bool fits = true;
    for (std::size_t k = L.order.size(); k-- > 0;) {
      const std::size_t u = L.order[k];
      if (L.has_children(u)) L.values[u] = std::max(L.values[u], children_sum(u));
      fits = fits && std::isfinite(L.values[u]);
    }
    CompensatedSum t(-0.0);
    for (std::size_t r : L.roots) t += L.values[r];
    return fits && std::isfinite(t.value()) && !(t.value() > 0.0 && t.value() < kSmallestShared) ? t.value()
                                                                                                  : NAN;
  };
  double t = sum_up();
  if (std::isnan(t)) {
    double top = 0.0;
    for (std::size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(present_or(spec.values[i], 0.0)));
    L.unit = sum_unit(top, n);
    t = sum_up();
  }

  L.colour_group.assign(n, 0);
  for (std::size_t k = 0; k < L.roots.size(); ++k) L.colour_group[L.roots[k]] = k;
  for (std::size_t u : L.order)
    for (std::size_t c = L.child_begin[u]; c < L.child_begin[u + 1]; ++c)
      L.colour_group[L.child_list[c]] = L.colour_group[u];
  fold_segments(L, spec);

  L.angles.assign(L.labels.size(), {});
  L.total = floor_total(t);
  double a = kTop;
  for (std::size_t r : L.roots) {
    L.angles[r].start = a;
    a = L.values[r] * kTurn / L.total + a;
    L.angles[r].end = a;
  }
  for (std::size_t u : L.order) {
    if (!L.has_children(u)) continue;
    const double s = floor_total(children_sum(u));
    const double span = L.angles[u].end - L.angles[u].start;
    double l = L.angles[u].start;
    for (std::size_t c = L.child_begin[u]; c < L.child_begin[u + 1]; ++c) {
      const std::size_t v = L.child_list[c];
      L.angles[v].start = l;
      l = L.values[v] * span / s + l;
      L.angles[v].end = l;
    }
  }

  const std::int32_t title_h = spec.title.empty() ? 0 : 28;
  const std::int64_t d = std::min<std::int64_t>(std::int64_t(spec.height) - title_h, spec.width);
  L.hole = text::to_px(hole_fraction * double(d));
  L.outer = text::to_px(0.46 * double(d));
  const std::uint64_t rings = L.max_depth + 1 == 0 ? L.max_depth : L.max_depth + 1;
  const std::int64_t band = std::int64_t(L.outer) - std::int64_t(L.hole);
  const std::int64_t ring = rings > std::uint64_t(INT64_MAX) ? 0 : band / std::int64_t(rings);
  L.ring = ring < 2 ? 1 : static_cast<std::int32_t>(ring);
  L.cx = spec.width / 2;
  L.cy = static_cast<std::int32_t>((std::int64_t(spec.height) + title_h) / 2);

  if (spec.palette.empty()) L.palette.assign(EXTENDED_PALETTE.begin(), EXTENDED_PALETTE.end());
  else L.palette = spec.palette;
  return L;
}

}  // namespace korv::plot
