#include "services/plot/statistical/boxplot/box_stats.hpp"

#include <algorithm>
#include <cmath>

#include "services/plot/statistical/common/value_span.hpp"

namespace korv::plot {
namespace {

// Linear interpolation between neighbouring order statistics.
double quantile(const std::vector<double>& v, double p) {
  const std::size_t last = v.size() - 1;
  const double pos = p * static_cast<double>(last);
  const auto lo = static_cast<std::size_t>(std::floor(pos));
  const std::size_t hi = std::min(static_cast<std::size_t>(std::ceil(pos)), last);
  if (lo == hi) return v[lo];
  // (through halves where neighbours near +-1e308 differ past the largest double)
  return span_point(v[lo], v[hi], pos - static_cast<double>(lo));
}

}  // namespace

BoxStats box_stats(std::span<const double> values) {
  BoxStats s;
  std::vector<double> v;
  v.reserve(values.size());
  for (double x : values)
    if (std::isfinite(x)) v.push_back(x);
  if (v.empty()) return s;

  // Only finite values remain, so plain less-than is a strict weak order.
  if (v.size() <= 20) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      const double x = v[i];
      std::size_t j = i;
      for (; j > 0 && x < v[j - 1]; --j) v[j] = v[j - 1];
      v[j] = x;
    }
  } else {
    std::stable_sort(v.begin(), v.end());
  }

  s.q1 = quantile(v, 0.25);
  s.median = quantile(v, 0.5);
  s.q3 = quantile(v, 0.75);
  const double k = (s.q3 - s.q1) * 1.5;
  const double low_fence = s.q1 - k;
  const double high_fence = k + s.q3;

  s.whisker_low = s.q1;
  s.whisker_high = s.q3;
  s.outliers.reserve(4);
  double sum = 0.0;
  for (double x : v) {
    if (x >= low_fence) s.whisker_low = std::min(s.whisker_low, x);
    if (x <= high_fence) s.whisker_high = std::max(s.whisker_high, x);
    if (x < low_fence || x > high_fence) s.outliers.push_back(x);
    sum += x;
  }
  s.n = v.size();
  s.mean = sum / static_cast<double>(static_cast<std::int64_t>(v.size()));
  // (values near +-1e308 overflow the sum; their mean does not)
  if (!std::isfinite(sum)) s.mean = present_mean(v);
  return s;
}

}  // namespace korv::plot
