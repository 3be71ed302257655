// Grouping, order statistics, display order, bandwidth and density grid of
// the violin charts.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/common/pooled_groups.hpp"
#include "services/plot/statistical/common/sorting.hpp"
#include "services/plot/statistical/common/value_span.hpp"
#include "services/plot/statistical/violin/violin_record.hpp"

namespace korv::plot {

namespace {

// A group's order statistics, mean and count from its values.
void settle_group(ViolinGroup& g) {
  // Sorts a copy: the points variant draws its dots from `values` in input order, while the
  // quantiles and the density need the ascending list.
  g.sorted = g.values;
  std::sort(g.sorted.begin(), g.sorted.end());
  g.count = g.sorted.size();
  g.q1 = weighed_quantile(g.sorted, 0.25);
  g.median = weighed_quantile(g.sorted, 0.5);
  g.q3 = weighed_quantile(g.sorted, 0.75);
  // (values near +-1e308 overflow a plain sum; their mean does not)
  g.mean = present_mean(g.sorted);
  // Needs at least one value. build_violin_groups meets this by opening a group in the same step
  // that adds its first finite value.
  g.min = g.sorted.front();
  g.max = g.sorted.back();
}

}  // namespace

std::vector<ViolinGroup> build_violin_groups(std::span<const std::string> labels, std::span<const double> values) {
  std::vector<ViolinGroup> groups;
  // Labels and values pair up by position; the tail of the longer list is ignored.
  const std::size_t n = std::min(labels.size(), values.size());
  // The keys view the caller's labels, which stay put, and not the groups' own copies, which can
  // move as the vector grows.
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) {
    // Tested before the label is looked up, so a label with no finite value leaves no empty group
    // behind. A NaN would also break the ordering std::sort relies on.
    if (!std::isfinite(values[i])) continue;
    // The size before insertion is the new group's index. Labels a, b, a with values 1, 2, 3 give
    // a = {1, 3} at index 0 and b = {2} at index 1.
    auto [it, fresh] = index.try_emplace(labels[i], groups.size());
    if (fresh) {
      groups.emplace_back();
      groups.back().label = labels[i];
      groups.back().index = groups.size() - 1;
    }
    groups[it->second].values.push_back(values[i]);
  }
  for (ViolinGroup& g : groups) settle_group(g);
  return groups;
}

DrawnViolins drawn_violin_groups(const ViolinRenderRecord& r) {
  std::vector<ViolinGroup> groups = build_violin_groups(r.labels, r.values);
  std::vector<double> counts;
  if (draw_allowance() != kNoAllowance)
    for (const ViolinGroup& g : groups) counts.push_back(double(g.count));
  const std::optional<FoldPlan> plan = plan_pooled_groups(counts, "violins");
  if (!plan) return {sort_violin_groups(std::move(groups), r.sort_order), html::hover_data_json(r.hover)};
  std::vector<ViolinGroup> kept;
  kept.reserve(plan->kept.size() + 1);
  for (std::size_t i : plan->kept) {
    // The kept groups are moved out while the folded ones stay in `groups`, where the pooling
    // below still reads them. Indexes are renumbered to match the hover slots, which are picked by
    // the same kept list: with groups 0 and 3 kept, group 3 gets index 1.
    kept.push_back(std::move(groups[i]));
    kept.back().index = kept.size() - 1;
  }
  ViolinGroup& other = kept.emplace_back();
  other.label = other_label(plan->folded.size());
  other.index = kept.size() - 1;
  other.values = pooled_values(plan->folded, [&](std::size_t i) { return std::span<const double>(groups[i].values); });
  // The quartiles and the mean come from the pooled values themselves, not from the statistics of
  // the folded groups.
  settle_group(other);
  const std::vector<HoverSlot> hover = copies_kept(plan->kept, std::span<const HoverSlot>(r.hover));
  return {sort_violin_groups(std::move(kept), r.sort_order), html::hover_data_json(hover)};
}

std::vector<std::vector<double>> sampled_violin_dots(std::span<const ViolinGroup> groups, bool ascending) {
  if (draw_allowance() == kNoAllowance) return {};
  std::vector<std::span<const double>> lists;
  lists.reserve(groups.size());
  // The flag has to name the list the caller would otherwise draw, as the samples stand in for it:
  // strip draws `sorted`, points draws `values`.
  for (const ViolinGroup& g : groups) lists.push_back(ascending ? g.sorted : g.values);
  return sampled_dots(std::span<const std::span<const double>>(lists), "points", false);
}

std::vector<ViolinGroup> sort_violin_groups(std::vector<ViolinGroup> groups, std::string_view mode) {
  std::vector<std::string> labels;
  std::vector<double> medians;
  labels.reserve(groups.size());
  medians.reserve(groups.size());
  for (const ViolinGroup& g : groups) {
    labels.push_back(g.label);
    medians.push_back(g.median);
  }
  const std::vector<std::size_t> order = sort_order(groups.size(), medians, labels, mode);
  std::vector<ViolinGroup> out;
  out.reserve(groups.size());
  // Moves each group whole, its `index` included, so the card still finds its hover slot after
  // sorting.
  for (std::size_t i : order) out.push_back(std::move(groups[i]));
  return out;
}

// With 32 values, deviation 2, quartile spread 2.68 and factor 1, the spread is min(2, 2.68 /
// 1.34) = 2 and the result 0.5 * 1.8 = 0.9.
double violin_bandwidth(std::span<const double> sorted, double factor, double span) {
  const std::size_t n = sorted.size();
  if (n < 2) return 1.0;
  // NaN is caught first because std::max(NaN, 0.05) would return the NaN.
  const double f = std::isnan(factor) ? 0.05 : std::max(factor, 0.05);
  const double sd = deviation(sorted, 0);
  // Without spread the rule collapses to a needle that misses the grid.
  if (!(sd > 0.0)) return span > 0.0 ? span * 0.1 * f : 1e-6;
  const double iqr = saturated_span(weighed_quantile(sorted, 0.25), weighed_quantile(sorted, 0.75));
  // Mostly equal values have no quartile spread; the deviation still has one.
  const double spread = iqr > 0.0 ? std::min(sd, iqr / 1.34) : sd;
  const double h = std::pow(static_cast<double>(n), -0.2) * (0.9 * spread) * f;
  // (the values' own scale, however small)
  return h > 0.0 ? h : 1e-6;
}

std::vector<double> kde_density_grid(std::span<const double> values, double lo, double hi, std::uint32_t steps,
                                     double h) {
  // One more point than steps, so that both ends are on the grid: 32 steps give 33 sums. Without
  // values or a positive bandwidth they all stay zero.
  std::vector<double> d(static_cast<std::size_t>(steps) + 1, 0.0);
  if (values.empty() || !(h > 0.0)) return d;
  const double r = 1.0 / h;
  const double c = 0.3989422804014327 * r;
  // An ascending list (the renderers pass one) only needs the values within
  // four bandwidths of each point; the terms outside add nothing anyway.
  const bool ascending = std::is_sorted(values.begin(), values.end());
  for (std::uint32_t i = 0; i <= steps; ++i) {
    // (a span past the largest double, for values near +-1e308, through halves)
    const double x = span_point(lo, hi, static_cast<double>(i) / static_cast<double>(steps));
    double acc = 0.0;
    std::span<const double> window = values;
    if (ascending) {
      // The window is a little wider than the cut at four bandwidths below, so rounding at its
      // edges can't drop a value that the cut would count.
      const auto first = std::lower_bound(values.begin(), values.end(), x - 4.5 * h);
      const auto last = std::upper_bound(first, values.end(), x + 4.5 * h);
      window = std::span<const double>(first, last);
    }
    for (double v : window) {
      const double z = (x - v) * r;
      if (z * z < 16.0) acc += std::exp(-(z * z) / 2.0) * c;
    }
    d[i] = acc;
  }
  return d;
}

}  // namespace korv::plot
