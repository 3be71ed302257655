#pragma once
// Largest-triangle-three-buckets thinning of long series, and the plan that
// carries the kept indices to every list that runs beside the values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/plot/statistical/bar/bar_series.hpp"

namespace korv::plot {

struct DecimationPlan {
  // Absent: every point stays. Present: strictly increasing, 0 first,
  // source_len - 1 last.
  std::optional<std::vector<std::size_t>> indices;
  std::size_t source_len = 0;
};

// All of 0..len-1 when n >= len or n <= 2; else exactly n indices.
std::vector<std::size_t> lttb_indices(const std::vector<double>& values, std::size_t n);

// The plan of a one-series chart: indices only when max_points is present,
// non-zero and below the series length.
DecimationPlan plan_decimation(std::optional<std::uint64_t> max_points, const std::vector<double>& values);
// Several series: the same rule against the longest, over the per-index sums
// of absolute values.
DecimationPlan plan_multi_series_decimation(std::optional<std::uint64_t> max_points,
                                            const std::vector<NamedSeries>& series);

// A list at least source_len long keeps its entries at the plan's indices
// (entries past source_len go with them); a shorter list comes back whole.
std::vector<double> decimate_values(const DecimationPlan& plan, std::vector<double> values);
std::vector<std::string> decimate_labels(const DecimationPlan& plan, std::vector<std::string> labels);
// Any other per-point list (sizes, colours, symbols, hover slots).
template <class T>
std::vector<T> decimate_list(const DecimationPlan& plan, std::vector<T> list) {
  if (!plan.indices || list.size() < plan.source_len) return list;
  std::vector<T> out;
  out.reserve(plan.indices->size());
  for (std::size_t i : *plan.indices) out.push_back(std::move(list[i]));
  return out;
}
std::vector<NamedSeries> decimate_series_list(const DecimationPlan& plan, std::vector<NamedSeries> series);

}  // namespace korv::plot
