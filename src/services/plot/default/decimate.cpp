#include "services/plot/default/decimate.hpp"

#include <algorithm>
#include <cmath>

namespace korv::plot {
namespace {

// Truncation of a non-negative product; negative and NaN give 0, huge values
// saturate.
std::size_t floor_index(double x) noexcept {
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551615.0) return SIZE_MAX;
  return static_cast<std::size_t>(x);
}

bool limits(std::optional<std::uint64_t> max_points, std::size_t len) {
  return max_points && *max_points != 0 && *max_points < len;
}

}  // namespace

std::vector<std::size_t> lttb_indices(const std::vector<double>& values, std::size_t n) {
  const std::size_t len = values.size();
  std::vector<std::size_t> out;
  if (n >= len || n <= 2) {
    out.resize(len);
    for (std::size_t i = 0; i < len; ++i) out[i] = i;
    return out;
  }
  out.reserve(n);
  const double c = static_cast<double>(len - 2) / static_cast<double>(n - 2);
  out.push_back(0);
  std::size_t a = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const std::size_t ns = floor_index(static_cast<double>(i + 1) * c) + 1;
    const std::size_t ne = std::min(floor_index(static_cast<double>(i + 2) * c) + 1, len);
    const std::size_t k = std::max<std::size_t>(ne > ns ? ne - ns : 0, 1);
    double sx = 0.0, sy = 0.0;
    for (std::size_t j = ns; j < ne; ++j) {
      sx += static_cast<double>(j);
      sy += values[j];
    }
    const double avg_x = sx / static_cast<double>(k);
    const double avg_y = sy / static_cast<double>(k);

    const std::size_t s = floor_index(static_cast<double>(i) * c) + 1;
    const std::size_t e = std::min(ns, len);
    std::size_t choice = std::min(s, len - 1);
    const double xa = static_cast<double>(a);
    const double ya = values[a];
    double best = -1.0;
    for (std::size_t b = s; b < e; ++b) {
      const double area =
          std::fabs((values[b] - ya) * (xa - avg_x) - (xa - static_cast<double>(b)) * (avg_y - ya)) * 0.5;
      // NaN compares false, so it never wins nor raises the best.
      if (area > best) {
        best = area;
        choice = b;
      }
    }
    out.push_back(choice);
    a = choice;
  }
  out.push_back(len - 1);
  return out;
}

DecimationPlan plan_decimation(std::optional<std::uint64_t> max_points, const std::vector<double>& values) {
  DecimationPlan plan;
  plan.source_len = values.size();
  if (limits(max_points, values.size())) plan.indices = lttb_indices(values, static_cast<std::size_t>(*max_points));
  return plan;
}

DecimationPlan plan_multi_series_decimation(std::optional<std::uint64_t> max_points,
                                            const std::vector<NamedSeries>& series) {
  DecimationPlan plan;
  std::size_t len = 0;
  for (const NamedSeries& s : series) len = std::max(len, s.values.size());
  plan.source_len = len;
  std::vector<double> sums(len, 0.0);
  for (const NamedSeries& s : series)
    for (std::size_t j = 0; j < s.values.size(); ++j) sums[j] = std::fabs(s.values[j]) + sums[j];
  if (limits(max_points, len)) plan.indices = lttb_indices(sums, static_cast<std::size_t>(*max_points));
  return plan;
}

std::vector<double> decimate_values(const DecimationPlan& plan, std::vector<double> values) {
  return decimate_list(plan, std::move(values));
}

std::vector<std::string> decimate_labels(const DecimationPlan& plan, std::vector<std::string> labels) {
  return decimate_list(plan, std::move(labels));
}

std::vector<NamedSeries> decimate_series_list(const DecimationPlan& plan, std::vector<NamedSeries> series) {
  if (!plan.indices) return series;
  for (NamedSeries& s : series) s.values = decimate_list(plan, std::move(s.values));
  return series;
}

}  // namespace korv::plot
