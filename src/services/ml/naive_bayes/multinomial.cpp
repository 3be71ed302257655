/*
 * Fits smoothed per-class feature probabilities from summed feature values, and scores a row as
 * the log prior plus the dot product of the row with the class's log probabilities. fit stores
 * only logarithms; predict_row compares score_row across the classes, and predict repeats that for
 * many rows.
 */
#include <cmath>

#include "services/ml/naive_bayes/counting.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

namespace korv::ml {
using nb_detail::Counts;

namespace nb_detail {
static Counts count_multinomial(MatrixView x, std::span<const std::uint32_t> pos, std::size_t k) {
  return count_rows(x, pos, k, [](double* fc, const double* row, std::uint64_t p) {
    for (std::uint64_t j = 0; j < p; ++j) fc[j] += row[j];
  });
}
}  // namespace nb_detail

FitStatus MultinomialNB::fit(MatrixView x, std::span<const std::int32_t> labels) {
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  const auto pos = nb_detail::label_positions(labels, x.rows, classes);
  const std::size_t k = classes.size();
  const std::uint64_t p = x.cols;
  Counts cnt = nb_detail::count_multinomial(x, pos, k);
  class_log_prior.assign(k, 0.0);
  feature_log_prob.assign(k * p, 0.0);
  const double n = double(x.rows);
  for (std::size_t c = 0; c < k; ++c) {
    // A class found only in labels past the last row has count 0 and a prior of -inf.
    class_log_prior[c] = std::log(cnt.class_count[c] / n);
    double total = -0.0;
    for (std::uint64_t j = 0; j < p; ++j) total += cnt.feature_count[c * p + j];
    // alpha enters once per feature, so the probabilities of a class sum to 1: totals 3 and 1 with
    // alpha 1 give denom 6 and shares 4/6 and 2/6.
    const double denom = double(p) * alpha + total;
    for (std::uint64_t j = 0; j < p; ++j)
      feature_log_prob[c * p + j] = std::log((cnt.feature_count[c * p + j] + alpha) / denom);
  }
  n_features = p;
  return FitStatus::ok;
}

double MultinomialNB::score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept {
  // Only columns known to both row and fit count; the offset into the table keeps the fitted
  // width.
  const std::uint64_t p = std::min(cols, n_features);
  double s = class_log_prior[c];
  const double* f = feature_log_prob.data() + c * n_features;
  for (std::uint64_t j = 0; j < p; ++j) s += row[j] * f[j];
  return s;
}

std::int32_t MultinomialNB::predict_row(MatrixView x, std::uint64_t r) const noexcept {
  // Needs a non-empty classes, which predict ensures.
  return classes[nb_detail::best_class(classes.size(), [&](std::size_t c) { return score_row(x.row(r), x.cols, c); })];
}

std::vector<std::int32_t> MultinomialNB::predict(MatrixView x, std::uint64_t m) const {
  if (classes.empty()) return {};
  return nb_detail::predict_rows(std::min(m, x.rows), 512, [&](std::uint64_t r) { return predict_row(x, r); });
}

}  // namespace korv::ml
