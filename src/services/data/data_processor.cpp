/*
 * Shortens long chart columns by cutting them into buckets of equal size, the last one possibly
 * shorter, and keeping one value of each. The bucket size comes first; a size of 0 means the
 * column stays as it is and must not be passed on, since the other functions divide by it. Rows
 * and values are cut at the same places, so their results line up index by index.
 */
#include "services/data/data_processor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/errors.hpp"
#include "platform/sync/parallel.hpp"

namespace korv {

BucketAgg bucket_agg_from_word(std::string_view w) {
  if (w == "mean") return BucketAgg::Mean;
  if (w == "sum") return BucketAgg::Sum;
  if (w == "min") return BucketAgg::Min;
  if (w == "max") return BucketAgg::Max;
  if (w == "first") return BucketAgg::First;
  if (w == "last") return BucketAgg::Last;
  if (w == "median") return BucketAgg::Median;
  throw ValueError("unknown agg '" + std::string(w) +
                   "'; expected one of 'mean', 'sum', 'min', 'max', 'first', 'last', 'median'");
}

double bucket_aggregate(const double* v, std::size_t len, BucketAgg agg) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  switch (agg) {
    case BucketAgg::First: return v[0];
    case BucketAgg::Last: return v[len - 1];
    case BucketAgg::Min:
    case BucketAgg::Max: {
      const bool mx = agg == BucketAgg::Max;
      double m = nan;
      for (std::size_t i = 0; i < len; ++i) {
        const double x = v[i];
        if (std::isnan(x)) continue;
        // m starts as NaN, so the first number replaces it whatever its size.
        if (std::isnan(m) || (mx ? x > m : x < m)) m = x;
      }
      return m;
    }
    case BucketAgg::Median: {
      std::vector<double> s(v, v + len);
      // NaN after every number: a total order.
      std::sort(s.begin(), s.end(), [](double a, double b) {
        // Plain a < b with NaN present would break the strict weak ordering std::sort relies on.
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
      });
      // NaN counts towards len: {1, 2, 3, 4} gives 3, {1, NaN, NaN} gives NaN.
      return s[len / 2];
    }
    case BucketAgg::Sum:
    case BucketAgg::Mean: {
      // -0.0 leaves every addend unchanged, so a bucket of only -0.0 keeps its sign.
      double sum = -0.0;
      for (std::size_t i = 0; i < len; ++i) sum += v[i];
      return agg == BucketAgg::Sum ? sum : sum / double(len);
    }
  }
  return nan;
}

std::uint64_t bucket_size(std::uint64_t n, std::uint64_t max_points) {
  if (n == 0 || max_points == 0 || n <= max_points) return 0;
  // Rounds up without forming n + max_points - 1, which could overflow: 10 values capped at 4
  // points give 2 + 1 = 3.
  return n / max_points + (n % max_points != 0);
}

std::vector<std::size_t> bucket_middle_rows(std::size_t n, std::uint64_t b) {
  std::vector<std::size_t> out;
  out.reserve(std::size_t(n / b + 1));
  for (std::size_t at = 0; at < n; at += std::size_t(b)) {
    const std::size_t len = std::min<std::size_t>(std::size_t(b), n - at);
    // For n = 10 and b = 4 the rows are 2, 6 and 9, the last from a bucket of two.
    out.push_back(at + len / 2);
  }
  return out;
}

std::vector<double> bucket_middles(const std::vector<double>& x, std::uint64_t b) {
  const std::vector<std::size_t> rows = bucket_middle_rows(x.size(), b);
  std::vector<double> out(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) out[k] = x[rows[k]];
  return out;
}

std::vector<double> bucket_values(const std::vector<double>& y, std::uint64_t b, BucketAgg agg) {
  const std::size_t n = y.size();
  const std::size_t bs = std::size_t(b);
  const std::size_t nb = (n + bs - 1) / bs;
  std::vector<double> out(nb);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t k) {
    const std::size_t at = k * bs;
    out[k] = bucket_aggregate(y.data() + at, std::min(bs, n - at), agg);
  });
  return out;
}

}  // namespace korv
