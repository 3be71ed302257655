#include "services/plot/statistical/treemap/common/treemap_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>

#include "services/common/compensated_sum.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/sorting.hpp"

namespace korv::plot {
namespace {

constexpr std::uint32_t kFallbackPalette[] = {0x636efa, 0xef553b, 0x00cc96, 0xab63fa, 0xffa15a,
                                              0x19d3f3, 0xff6692, 0xb6e880, 0xff97ff, 0xfecb52,
                                              0x818cf8, 0xfb7185, 0x34d399, 0xfbbf24, 0xa78bfa};

// Rows in a loop, not by recursion, so a long run of thin rows cannot exhaust the stack.
void squarify_rows(std::span<const double> areas, TreemapRect r, std::vector<TreemapRect>& out, std::size_t a,
                   std::size_t n) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The area still to place before each item, summed once from the end:
  // summing the rest again for every row is quadratic in the item count.
  const std::size_t first = a;
  std::vector<double> rest(n - first + 1, 0.0);
  for (std::size_t i = n; i > first; --i) rest[i - 1 - first] = rest[i - first] + areas[i - 1];
  while (a < n) {
    if (n - a == 1) {
      out[a] = r;
      return;
    }
    double d = rest[a - first];
    if (!(d > 0)) return;
    const double s = r.h <= r.w ? r.h : r.w;
    double prev = inf, S = 0, big = 0, small = inf;
    std::size_t j = a, end = a + 1;
    while (j < n) {
      do {
        S += areas[j];
        big = std::max(big, areas[j]);
        small = std::min(small, areas[j]);
        ++j;
      } while (j < n && S / s <= 0);
      const double worst =
          big <= 0 ? inf : std::max(big * s * s / (S * S), (S * S) / (std::max(small, 1e-12) * s * s));
      if (prev >= worst) {
        end = j;
        prev = worst;
      } else {
        break;
      }
    }
    // The row's own total in the order the rows are filled; the last row
    // takes the whole rest exactly.
    double U = 0;
    for (std::size_t i = a; i < end; ++i) U += areas[i];
    if (end == n) d = U;
    if (r.w >= r.h) {
      const double B = (U / d) * r.w;
      double y = r.y;
      for (std::size_t i = a; i < end; ++i) {
        const double h = U > 0 ? (areas[i] / U) * r.h : 0;
        out[i] = {r.x, y, B, h};
        y += h;
      }
      r = {r.x + B, r.y, r.w - B, r.h};
    } else {
      const double B = (U / d) * r.h;
      double x = r.x;
      for (std::size_t i = a; i < end; ++i) {
        const double w = U > 0 ? (areas[i] / U) * r.w : 0;
        out[i] = {x, r.y, w, B};
        x += w;
      }
      r = {r.x, r.y + B, r.w, r.h - B};
    }
    a = end;
  }
}

// A tile standing for `plan`'s folded tiles (kept positions k of L.kept),
// placed in the group `parent`: its display position.
std::size_t add_folded_tile(TreemapLayout& L, const TreemapSpec& spec, std::span<const std::size_t> folded,
                            double value, std::string_view parent) {
  FoldedTile f;
  f.count = folded.size();
  CompensatedSum prior;
  bool priors = true;
  for (std::size_t k : folded) {
    const std::size_t item = L.order[L.kept[k]];
    const double c = item < spec.comparisons.size() ? spec.comparisons[item] : std::numeric_limits<double>::quiet_NaN();
    priors = priors && std::isfinite(c);
    prior += c;
  }
  if (priors && std::isfinite(prior.value())) f.prior = prior.value();
  const std::string& label = L.folded_names.emplace_back(other_label(f.count));
  const std::size_t at = L.labels.size();
  L.labels.emplace_back(label);
  L.values.push_back(value);
  L.parents.emplace_back(parent);
  L.order.push_back(kFoldedTile);
  L.folded.emplace(at, f);
  return at;
}

// Past the draw's allowance the smallest tiles fold into one "Other" tile
// carrying their sum, so every share is the whole's; grouped, the smallest
// groups fold into one group, and each group's smallest tiles into a tile
// of its own, so every group keeps its area.
void fold_tiles(TreemapLayout& L, const TreemapSpec& spec, std::size_t keep) {
  const std::size_t tiles = L.kept.size();
  std::vector<std::size_t> kept;
  std::vector<double> kept_values;
  auto keep_tile = [&](std::size_t k) {
    kept.push_back(L.kept[k]);
    kept_values.push_back(L.kept_values[k]);
  };
  auto fold_into = [&](std::span<const std::size_t> folded, double sum, std::string_view parent) {
    kept.push_back(add_folded_tile(L, spec, folded, sum, parent));
    kept_values.push_back(sum);
  };
  std::size_t drawn = 0;
  if (!L.grouped) {
    const FoldPlan plan = plan_fold(L.kept_values, keep);
    for (std::size_t k : plan.kept) keep_tile(k);
    drawn = plan.kept.size();
    if (plan.folds()) fold_into(plan.folded, plan.sum, {});
  } else {
    // the groups in order of first appearance, each its tiles and sum
    std::vector<std::string_view> names;
    std::vector<std::vector<std::size_t>> members;
    std::vector<double> sums;
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t k = 0; k < tiles; ++k) {
      const auto [it, fresh] = index.emplace(L.parents[L.kept[k]], names.size());
      if (fresh) {
        names.push_back(it->first);
        members.emplace_back();
      }
      members[it->second].push_back(k);
    }
    for (const std::vector<std::size_t>& m : members) {
      CompensatedSum s;
      for (std::size_t k : m) s += L.kept_values[k];
      sums.push_back(s.value());
    }
    const FoldPlan groups = plan_fold(sums, keep);
    std::vector<std::size_t> sizes;
    for (std::size_t g : groups.kept) sizes.push_back(members[g].size());
    const std::vector<std::size_t> quota = split_allowance(sizes, keep - (groups.folds() ? 1 : 0));
    for (std::size_t j = 0; j < groups.kept.size(); ++j) {
      const std::vector<std::size_t>& m = members[groups.kept[j]];
      std::vector<double> values;
      values.reserve(m.size());
      for (std::size_t k : m) values.push_back(L.kept_values[k]);
      const FoldPlan plan = plan_fold(values, quota[j]);
      for (std::size_t i : plan.kept) keep_tile(m[i]);
      drawn += plan.kept.size();
      if (!plan.folds()) continue;
      std::vector<std::size_t> folded;
      for (std::size_t i : plan.folded) folded.push_back(m[i]);
      fold_into(folded, plan.sum, names[groups.kept[j]]);
    }
    if (groups.folds()) {
      std::vector<std::size_t> folded;
      for (std::size_t g : groups.folded) folded.insert(folded.end(), members[g].begin(), members[g].end());
      const std::string& group = L.folded_names.emplace_back(other_label(groups.folded.size()));
      fold_into(folded, groups.sum, group);
      note_thinned(groups.kept.size(), names.size(), "groups", kFoldForm);
    }
  }
  L.kept = std::move(kept);
  L.kept_values = std::move(kept_values);
  note_thinned(drawn, tiles, "tiles", kFoldForm);
}

}  // namespace

std::vector<TreemapRect> squarify(std::span<const double> values, TreemapRect rect) {
  const std::size_t n = values.size();
  if (n == 0) return {};
  if (n == 1) return {rect};
  // Areas are shares of the sum, which may pass the largest double.
  const ScaledSum total = scaled_sum(values, [](double) { return true; });
  if (!total.positive()) return std::vector<TreemapRect>(n, TreemapRect{rect.x, rect.y, 0, 0});
  std::vector<double> areas(n);
  for (std::size_t i = 0; i < n; ++i) areas[i] = (total.share(values[i]) * rect.w) * rect.h;
  std::vector<TreemapRect> out(n);
  squarify_rows(areas, rect, out, 0, n);
  return out;
}

std::optional<TreemapLayout> treemap_layout(const TreemapSpec& spec, double group_padding) {
  TreemapLayout L;
  L.count = std::min(spec.labels.size(), spec.values.size());
  if (L.count == 0) return std::nullopt;
  const std::string_view mode = spec.sort_mode;
  const bool unsorted = mode.empty() || mode == "none";
  if (unsorted) {
    L.order.resize(L.count);
    std::iota(L.order.begin(), L.order.end(), std::size_t{0});
  } else {
    L.order = sort_order(L.count, spec.values, spec.labels, mode);
  }
  // The texts stay in the chart record: the layout holds them in display order.
  L.labels.reserve(L.count);
  L.values.reserve(L.count);
  for (const std::size_t i : L.order) {
    L.labels.emplace_back(spec.labels[i]);
    L.values.push_back(spec.values[i]);
  }

  const std::size_t m = spec.parents.size();
  if (m < L.count) {
    L.parents.assign(L.count, std::string_view());
  } else {
    L.grouped = std::any_of(spec.parents.begin(), spec.parents.end(), [](const std::string& p) { return !p.empty(); });
    L.parents.reserve(L.count);
    for (std::size_t k = 0; k < L.count; ++k) L.parents.emplace_back(spec.parents[L.order[k]]);
  }

  for (std::size_t l = 0; l < L.count; ++l) {
    const double v = L.values[l];
    // An infinite value has no proportional area and would turn every tile into NaN.
    if (!(v > 0) || !std::isfinite(v)) continue;
    if (L.grouped && L.parents[l].empty()) continue;
    L.kept.push_back(l);
    L.kept_values.push_back(v);
  }
  if (L.kept.empty()) return std::nullopt;
  L.total = scaled_sum(L.kept_values, [](double) { return true; });
  const auto [lo, hi] = std::minmax_element(L.kept_values.begin(), L.kept_values.end());
  L.value_lo = *lo;
  L.value_hi = *hi;
  if (L.kept.size() > draw_allowance()) fold_tiles(L, spec, draw_allowance());
  else note_thinned(L.kept.size(), L.kept.size(), "tiles", kFoldForm);

  const double top = spec.title.empty() ? 8.0 : 38.0;
  L.area = {4.0, top, double(spec.width) - 8.0, double(spec.height) - top - 4.0};
  if (!spec.palette.empty()) L.palette = spec.palette;
  else L.palette.assign(std::begin(kFallbackPalette), std::end(kFallbackPalette));

  if (!L.grouped) {
    L.tiles = squarify(L.kept_values, L.area);
    return L;
  }

  struct Members {
    std::vector<std::size_t> tiles;
    std::vector<double> values;
  };
  std::vector<std::string_view> names;
  std::vector<Members> members;
  std::unordered_map<std::string_view, std::size_t> index;  // same result as a linear search, without its cost
  for (std::size_t k = 0; k < L.kept.size(); ++k) {
    const std::string_view name = L.parents[L.kept[k]];
    auto it = index.find(name);
    std::size_t g;
    if (it == index.end()) {
      g = names.size();
      names.push_back(name);
      members.emplace_back();
      index.emplace(name, g);
    } else {
      g = it->second;
    }
    members[g].tiles.push_back(k);
    members[g].values.push_back(L.kept_values[k]);
  }
  std::vector<double> sizes;
  sizes.reserve(names.size());
  for (const Members& mb : members) {
    // in the total's units, so that group sums past the largest double stay finite
    double s = 0;
    for (double v : mb.values) s += std::ldexp(v, -L.total.unit);
    sizes.push_back(s);
  }
  const std::vector<TreemapRect> grects = squarify(sizes, L.area);
  L.tiles.assign(L.kept.size(), TreemapRect{});
  const double p = group_padding;
  for (std::size_t g = 0; g < names.size(); ++g) {
    TreemapRect r = grects[g];
    if (p > 0 && r.w > 2 * p + 2 && r.h > 2 * p + 2) r = {r.x + p, r.y + p, r.w - 2 * p, r.h - 2 * p};
    L.groups.push_back({names[g], r});
    const std::vector<TreemapRect> inner = squarify(members[g].values, r);
    for (std::size_t i = 0; i < inner.size(); ++i) L.tiles[members[g].tiles[i]] = inner[i];
    if (!L.group_colors.contains(names[g]))
      L.group_colors.emplace(names[g], L.palette[L.group_colors.size() % L.palette.size()]);
  }
  // Looked up once per group rather than once per tile.
  L.kept_colors.assign(L.kept.size(), L.palette[0]);
  for (std::size_t g = 0; g < names.size(); ++g) {
    const auto it = L.group_colors.find(names[g]);
    const std::uint32_t c = it == L.group_colors.end() ? L.palette[0] : it->second;
    for (std::size_t t : members[g].tiles) L.kept_colors[t] = c;
  }
  return L;
}

}  // namespace korv::plot
