#include "services/plot/default/decimate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/plot/statistical/common/missing.hpp"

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
  // Missing values take no part in the triangles: the anchor is the last
  // kept present point and the next bucket's average is over its present
  // values. A bucket without any present value keeps one missing index, so a
  // gap at least a bucket wide stays a gap in the thinned line.
  out.push_back(0);
  bool anchored = is_present(values[0]);
  std::size_t a = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const std::size_t ns = floor_index(static_cast<double>(i + 1) * c) + 1;
    const std::size_t ne = std::min(floor_index(static_cast<double>(i + 2) * c) + 1, len);
    double sx = 0.0, sy = 0.0;
    std::size_t k = 0;
    for (std::size_t j = ns; j < ne; ++j) {
      if (is_missing(values[j])) continue;
      sx += static_cast<double>(j);
      sy += values[j];
      ++k;
    }
    const double xa = static_cast<double>(a);
    const double ya = anchored ? values[a] : 0.0;
    // With nothing present ahead the triangles measure against the anchor's level.
    const double avg_x = k ? sx / static_cast<double>(k) : static_cast<double>(ns);
    const double avg_y = k ? sy / static_cast<double>(k) : ya;

    const std::size_t s = floor_index(static_cast<double>(i) * c) + 1;
    const std::size_t e = std::min(ns, len);
    std::size_t choice = std::min(s, len - 1);
    double best = -1.0;
    bool found = false;
    for (std::size_t b = s; b < e; ++b) {
      if (is_missing(values[b])) continue;
      if (!anchored) {  // nothing present kept yet: the first present point
        choice = b;
        found = true;
        break;
      }
      const double area =
          std::fabs((values[b] - ya) * (xa - avg_x) - (xa - static_cast<double>(b)) * (avg_y - ya)) * 0.5;
      if (!found || area > best) {
        best = area;
        choice = b;
        found = true;
      }
    }
    out.push_back(choice);
    if (found) {
      a = choice;
      anchored = true;
    }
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
  // An index is missing for the plan only when no series has a value there.
  std::vector<double> sums(len, 0.0);
  std::vector<char> any(len, 0);
  for (const NamedSeries& s : series)
    for (std::size_t j = 0; j < s.values.size(); ++j) {
      if (is_missing(s.values[j])) continue;
      sums[j] = std::fabs(s.values[j]) + sums[j];
      any[j] = 1;
    }
  for (std::size_t j = 0; j < len; ++j)
    if (!any[j]) sums[j] = std::numeric_limits<double>::quiet_NaN();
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
