#include "services/plot/statistical/treemap/common/treemap_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>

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
