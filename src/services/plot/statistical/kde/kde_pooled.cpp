// Density charts past their page's allowance: the series of fewest values
// pool into one "Other (N items)" series of all of theirs, so every curve,
// pile and map is of the whole data.
#include <algorithm>

#include "services/plot/statistical/common/missing.hpp"
#include "services/plot/statistical/common/page_budget.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/kde/kde_catalog.hpp"
#include "services/plot/statistical/kde/kde_command.hpp"
#include "services/plot/statistical/kde/kde_map.hpp"

namespace korv::plot {
namespace {

bool map_variant(std::uint8_t v) noexcept { return v == KDE_CONTOUR || v == KDE_LEVELS; }

// A map's card slots are its points', counted over the layers in their
// order: the points of the kept layers, then those of the pooled ones.
std::vector<HoverSlot> point_slots(const DensitySpec& spec, const FoldPlan& plan) {
  if (spec.hover.empty()) return {};
  std::vector<std::size_t> start(spec.series.size() + 1, 0);
  for (std::size_t i = 0; i < spec.series.size(); ++i)
    start[i + 1] = start[i] + std::min(spec.series[i].values.size(), spec.y_series[i].size());
  std::vector<HoverSlot> out;
  std::size_t held = 0;  // past the last point that had a slot
  const auto take = [&](std::size_t i) {
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) {
      out.push_back(k < spec.hover.size() ? spec.hover[k] : HoverSlot{});
      if (k < spec.hover.size()) held = out.size();
    }
  };
  for (std::size_t i : plan.kept) take(i);
  for (std::size_t i : plan.folded) take(i);
  out.resize(held);
  return out;
}

}  // namespace

void pool_density_series(DensitySpec& spec) {
  if (draw_allowance() == kNoAllowance) return;
  // the maps pair x with y series by series; one series over the y list is no layers to pool
  const bool maps = map_variant(spec.variant);
  if (maps && (spec.series.size() < 2 || spec.y_series.size() != spec.series.size())) return;
  std::vector<double> counts(spec.series.size());
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = double(count_present(spec.series[i].values));
  // each map takes a few hundred kilobytes: a thinned page holds as many as
  // a third of its budget does, where the whole page drew its leading ones
  const std::uint64_t per_map = spec.variant == KDE_CONTOUR ? kContourMapBytes : kLevelsMapBytes;
  const std::size_t maps_held = std::max<std::size_t>(page_budget(spec.request_bytes) / 3 / per_map, 2);
  const std::optional<FoldPlan> plan =
      plan_pooled_groups(counts, maps ? "layers" : "series", maps ? maps_held : kNoAllowance);
  if (!plan) return;
  std::vector<HoverSlot> hover =
      maps ? point_slots(spec, *plan) : copies_kept(plan->kept, std::span<const HoverSlot>(spec.hover));
  std::vector<DensitySeries> series;
  std::vector<std::vector<double>> ys;
  series.reserve(plan->kept.size() + 1);
  for (std::size_t i : plan->kept) {
    series.push_back(std::move(spec.series[i]));
    if (maps) ys.push_back(std::move(spec.y_series[i]));
  }
  DensitySeries& other = series.emplace_back();
  other.name = other_label(plan->folded.size());
  // a map's layer pools its points' pairs, each series cut to its own pairs
  const auto pairs = [&](std::size_t i) {
    return maps ? std::min(spec.series[i].values.size(), spec.y_series[i].size()) : spec.series[i].values.size();
  };
  other.values = pooled_values(plan->folded, [&](std::size_t i) {
    return std::span<const double>(spec.series[i].values).first(pairs(i));
  });
  if (maps) {
    ys.push_back(pooled_values(plan->folded, [&](std::size_t i) {
      return std::span<const double>(spec.y_series[i]).first(pairs(i));
    }));
    spec.y_series = std::move(ys);
  } else {
    spec.y_series.clear();
    // the piled charts sum the densities of the series pooled, each its own
    if (spec.variant == KDE_STACK || spec.variant == KDE_FILL) {
      spec.pooled_parts.reserve(plan->folded.size());
      for (std::size_t i : plan->folded) spec.pooled_parts.push_back(std::move(spec.series[i].values));
    }
  }
  spec.series = std::move(series);
  spec.pooled = spec.series.size() - 1;
  spec.hover = std::move(hover);
}

}  // namespace korv::plot
