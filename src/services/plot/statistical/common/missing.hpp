#pragma once
// Missing values, one rule for every chart: a number of a data list that is
// not finite (NaN, an infinity, or a null the chart input read as NaN) is
// missing. Its mark is not drawn (its slot and label stay), statistics and
// axis ranges leave it out, and it never reaches a coordinate, a number text
// or an integer conversion.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/text/numtext.hpp"

namespace korv::plot {

inline bool is_missing(double v) noexcept { return !std::isfinite(v); }
inline bool is_present(double v) noexcept { return std::isfinite(v); }
// v, or `fallback` when v is missing.
inline double present_or(double v, double fallback) noexcept { return std::isfinite(v) ? v : fallback; }
// Element i of a list, or `fallback` when i is past its end or the value is missing.
inline double present_at(std::span<const double> v, std::size_t i, double fallback) noexcept {
  return i < v.size() ? present_or(v[i], fallback) : fallback;
}

// Smallest and largest present value; count is how many were present (lo
// and hi are 0 when none was).
struct PresentRange {
  double lo = 0.0;
  double hi = 0.0;
  std::size_t count = 0;
  bool empty() const noexcept { return count == 0; }
  void add(double v) noexcept {
    if (!std::isfinite(v)) return;
    if (count == 0 || v < lo) lo = v;
    if (count == 0 || v > hi) hi = v;
    ++count;
  }
  void add(std::span<const double> values) noexcept {
    for (double v : values) add(v);
  }
};
PresentRange present_range(std::span<const double> values) noexcept;
PresentRange present_range(std::span<const std::vector<double>> rows) noexcept;
// The present values' lowest and highest, 0 and 1 where none is present
// (a colour scale's default span).
void present_span_or_unit(std::span<const double> values, double& lo, double& hi) noexcept;

std::size_t count_present(std::span<const double> values) noexcept;
bool any_missing(std::span<const double> values) noexcept;
// Sum of the present values (0 when none), compensated.
double present_sum(std::span<const double> values) noexcept;
// The present values in their order, for statistics.
std::vector<double> present_values(std::span<const double> values);
// Indices of the present values, for lists that run beside them.
std::vector<std::size_t> present_indices(std::span<const double> values);

// Points (x[i], y[i]) for statistics over pairs (clustering, fits): when a
// pair below both lengths misses a coordinate, both lists are cut to their
// common length and keep only the complete pairs; otherwise they stay as
// they are. Returns whether anything was dropped.
bool keep_present_pairs(std::vector<double>& x, std::vector<double>& y);
// Whether some pair (x[i], y[i]) below both lengths has both coordinates:
// a chart of points placed by x and y has a point to draw.
bool any_present_pair(std::span<const double> x, std::span<const double> y) noexcept;

// Runs of neighbouring positions that hold a value, among 0..n-1:
// run(start, end), end exclusive, in order. A line breaks at a missing value,
// so each run is one piece of line; `present(j)` tells whether position j
// holds a value.
template <class Present, class Run>
void for_each_run(std::size_t n, Present&& present, Run&& run) {
  std::size_t k = 0;
  while (k < n) {
    if (!present(k)) {
      ++k;
      continue;
    }
    std::size_t e = k + 1;
    while (e < n && present(e)) ++e;
    run(k, e);
    k = e;
  }
}
// The runs of present values of a list.
template <class Run>
void for_each_present_run(std::span<const double> values, Run&& run) {
  for_each_run(
      values.size(), [&](std::size_t j) { return std::isfinite(values[j]); }, run);
}

// Integer conversions: truncation toward zero, saturating, NaN as 0 (the
// 32-bit and 64-bit forms are text::to_px and text::to_i64_sat).
using text::to_i64_sat;
using text::to_px;
// A count or size from a number: NaN and negatives give 0, values at or
// above `cap` give `cap`.
inline std::size_t to_count_sat(double v, std::size_t cap = std::numeric_limits<std::size_t>::max()) noexcept {
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(cap)) return cap;
  return static_cast<std::size_t>(v);
}

}  // namespace korv::plot
