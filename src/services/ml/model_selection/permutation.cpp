/*
 * Measures how much a fitted model's score falls when one feature column is scrambled. The public
 * functions score the untouched matrix first, then hand that baseline and a scoring callback to a
 * shared loop over features and repeats. Each feature's task works on its own copy of the matrix,
 * so the caller's data never changes, while the model and targets are read by several tasks at
 * once.
 */
#include "services/ml/model_selection/permutation.hpp"

#include <cmath>

#include "platform/sync/parallel.hpp"

namespace korv::ml {

// Only the common prefix is compared: 1, 0, 1 against 1, 1, 1, 0 gives 2/3.
double accuracy_of(std::span<const std::int32_t> p, std::span<const std::int32_t> l) noexcept {
  const std::size_t m = std::min(p.size(), l.size());
  if (m == 0) return 0;
  std::size_t hit = 0;
  for (std::size_t i = 0; i < m; ++i) hit += p[i] == l[i];
  return double(hit) / double(m);
}

double r2_of(std::span<const double> p, std::span<const double> y) noexcept {
  const std::size_t m = std::min(p.size(), y.size());
  if (m == 0) return 0;
  double sum = 0;
  for (double v : y) sum += v;
  const double mean = sum / double(m);
  double res = 0, tot = 0;
  for (std::size_t i = 0; i < m; ++i) {
    res += (y[i] - p[i]) * (y[i] - p[i]);
    tot += (y[i] - mean) * (y[i] - mean);
  }
  return tot < 1e-15 ? 0.0 : 1 - res / tot;
}

// Fisher-Yates from the last row down, over a row-major buffer. With n = 3, cols = 2 and f = 1 the
// first step swaps x[5] with x[1], x[3] or itself. Needs f < cols and n * cols values in x.
void permute_column(std::span<double> x, std::uint64_t n, std::uint64_t cols, std::uint64_t f, std::uint64_t seed,
                    std::uint64_t repeat) noexcept {
  // Also keeps n - 1 from wrapping around at n = 0.
  if (n < 2) return;
  SplitMix64 g(seed + repeat + f * 0x9E3779B97F4A7C15ULL);
  for (std::uint64_t u = n - 1; u >= 1; --u) {
    const std::uint64_t j = g.next() % (u + 1);
    std::swap(x[u * cols + f], x[j * cols + f]);
  }
}

namespace {

template <class Score>
std::vector<ImportancePair> run(MatrixView x, std::uint64_t n_repeats, std::uint64_t seed, double baseline,
                                Score&& score) {
  std::vector<ImportancePair> out(x.cols);
  const std::span<const double> flat(x.data, x.rows * x.cols);
  par::parallel_for(std::uint64_t(0), x.cols, [&](std::uint64_t f) {
    std::vector<double> drops(n_repeats);
    std::vector<double> copy;
    for (std::uint64_t r = 0; r < n_repeats; ++r) {
      // Restores the original order before each shuffle, so a repeat depends only on its own seed
      // and not on earlier repeats.
      copy.assign(flat.begin(), flat.end());
      permute_column(copy, x.rows, x.cols, f, seed, r);
      // Positive when shuffling hurt the score; it can be negative when the shuffled column
      // happens to score better.
      drops[r] = baseline - score(MatrixView{copy.data(), x.rows, x.cols});
    }
    double sum = 0;
    for (double d : drops) sum += d;
    const double mean = sum / double(n_repeats);
    double sq = 0;
    for (double d : drops) sq += (d - mean) * (d - mean);
    // Drops of 0.1 and 0.3 give (0.2, 0.1).
    out[f] = {mean, std::sqrt(sq / double(n_repeats))};
  });
  return out;
}

}  // namespace

std::vector<ImportancePair> permutation_importance_regression(const Ridge& m, MatrixView x, std::span<const double> y,
                                                              std::uint64_t n_repeats, std::uint64_t seed) {
  const double base = r2_of(m.predict(x), y);
  return run(x, n_repeats, seed, base, [&](MatrixView c) { return r2_of(m.predict(c), y); });
}

std::vector<ImportancePair> permutation_importance_classification(const RidgeClassifier& m, MatrixView x,
                                                                  std::span<const std::int32_t> labels,
                                                                  std::uint64_t n_repeats, std::uint64_t seed) {
  const double base = accuracy_of(m.predict(x), labels);
  return run(x, n_repeats, seed, base, [&](MatrixView c) { return accuracy_of(m.predict(c), labels); });
}

}  // namespace korv::ml
