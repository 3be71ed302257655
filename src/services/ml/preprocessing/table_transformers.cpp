/*
 * Rewrites a flat row-major matrix column by column, taking each column's parameters from the same
 * matrix. Imputing and binning gather a column's finite cells, derive a statistic or a list of
 * edges from them, then go over the column again to write the result. The quantile transform fits
 * the columns in parallel and hands their lists to a row-wise transform. No state is kept between
 * calls.
 */
#include "services/ml/preprocessing/table_transformers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/sync/parallel.hpp"
#include "services/ml/preprocessing/transformers.hpp"

namespace korv::ml {

namespace {

std::vector<double> finite_column(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                                  std::uint64_t c) {
  std::vector<double> v;
  v.reserve(rows);
  for (std::uint64_t r = 0; r < rows; ++r)
    if (std::isfinite(x[r * cols + c])) v.push_back(x[r * cols + c]);
  return v;
}

// Halves round away from zero, so 1.5 gives 2; a negative or NaN position fails the test and gives
// 0.
std::size_t round_index(double pos) noexcept { return pos > 0 ? std::size_t(std::round(pos)) : 0; }

}  // namespace

// Any strategy name other than the three tested uses fill_value. Under those three, a column with
// no finite cell gets the statistic 0.0. x must hold rows * cols values.
ImputeResult simple_impute(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                           std::string_view strategy, double fill_value) {
  ImputeResult res;
  res.data.assign(x.begin(), x.end());
  res.statistics.resize(cols);
  for (std::uint64_t c = 0; c < cols; ++c) {
    std::vector<double> v = finite_column(x, rows, cols, c);
    double stat = 0.0;
    if (strategy == "most_frequent") {
      // Keyed by bit pattern, so -0.0 and 0.0 are counted apart. As best starts at 0, the first
      // entry visited wins outright and the initial stat never enters a tie.
      std::unordered_map<std::uint64_t, std::uint64_t> count;
      count.reserve(v.size());
      for (double a : v) ++count[std::bit_cast<std::uint64_t>(a)];
      std::uint64_t best = 0;
      for (const auto& [bits, k] : count) {
        const double a = std::bit_cast<double>(bits);
        // Ties go to the smallest value (-0.0 before 0.0), so the answer is
        // the same on every run.
        if (k > best || (k == best && (a < stat || (a == stat && std::signbit(a))))) {
          best = k;
          stat = a;
        }
      }
    } else if (strategy == "median") {
      if (!v.empty()) {
        std::sort(v.begin(), v.end());
        const std::size_t k = v.size();
        stat = k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) * 0.5;
      }
    } else if (strategy == "mean") {
      if (!v.empty()) {
        double s = 0;
        for (double a : v) s += a;
        stat = s / double(v.size());
      }
    } else {
      stat = fill_value;
    }
    res.statistics[c] = stat;
    for (std::uint64_t r = 0; r < rows; ++r)
      if (!std::isfinite(res.data[r * cols + c])) res.data[r * cols + c] = stat;
  }
  return res;
}

std::vector<double> kbins_discretize(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                                     std::uint64_t n, std::string_view strategy) {
  std::vector<double> out(rows * cols, 0.0);
  if (n <= 1) return out;
  std::vector<double> e(n + 1);
  for (std::uint64_t c = 0; c < cols; ++c) {
    std::vector<double> v = finite_column(x, rows, cols, c);
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    const std::size_t k = v.size();
    if (strategy == "quantile") {
      // Edges are data values, not interpolated: with 4 values and 2 bins, i = 1 gives 0.5 * 3 =
      // 1.5, rounded to v[2].
      for (std::uint64_t i = 0; i < n; ++i)
        e[i] = v[std::min(k - 1, round_index(double(i) / double(n) * double(k - 1)))];
      e[n] = v[k - 1];
    } else {
      const double lo = v[0], hi = v[k - 1], w = (hi - lo) / double(n);
      for (std::uint64_t i = 0; i < n; ++i) e[i] = double(i) * w + lo;
      e[n] = lo + w * double(n);
    }
    // With edges 0, 2, 4, 6, 8, 10, the value 4 goes to bin 2, as 6 is the first inner edge above
    // it. Leaving e[0] and e[n] out of the search keeps results in 0..n-1: -inf lands in bin 0,
    // +inf and NaN in bin n-1.
    for (std::uint64_t r = 0; r < rows; ++r) {
      const double a = x[r * cols + c];
      // The largest inner edge at or below the value: a search over e[1..n-1].
      const auto it = std::upper_bound(e.begin() + 1, e.begin() + std::ptrdiff_t(n), a);
      out[r * cols + c] = double(it - (e.begin() + 1));
    }
  }
  return out;
}

std::vector<double> quantile_transform(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                                       std::uint64_t m, std::string_view output_distribution) {
  std::vector<std::vector<double>> q(cols);
  par::parallel_for(std::uint64_t(0), cols, [&](std::uint64_t c) { q[c] = quantile_fit_column(x, rows, cols, c, m); });
  // Fit and transform both cut rows to the whole rows x holds, so cells past those stay 0.0.
  std::vector<double> out(rows * cols);
  quantile_transform_par(q, std::string(output_distribution), x, rows, cols, out);
  return out;
}

}  // namespace korv::ml
