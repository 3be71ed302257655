/*
 * Naive Bayes over features reduced to present or absent by a threshold. Fitting turns per-class
 * counts into log tables, and prediction adds up the entries matching a row and picks the best
 * class.
 */
#include <cmath>

#include "services/ml/naive_bayes/counting.hpp"
#include "services/ml/naive_bayes/naive_bayes.hpp"

namespace korv::ml {

using nb_detail::Counts;

namespace nb_detail {
static Counts count_bernoulli(MatrixView x, std::span<const std::uint32_t> pos, std::size_t k, double threshold) {
  return count_rows(x, pos, k, [threshold](double* fc, const double* row, std::uint64_t p) {
    // A value equal to the threshold counts as absent, the same test score_row applies.
    for (std::uint64_t j = 0; j < p; ++j)
      if (row[j] > threshold) fc[j] += 1;
  });
}
}  // namespace nb_detail

FitStatus BernoulliNB::fit(MatrixView x, std::span<const std::int32_t> labels) {
  // Checked before any member changes, so a refused fit keeps the earlier model. Surplus labels
  // are allowed.
  if (labels.size() < x.rows) return FitStatus::too_few_targets;
  const auto pos = nb_detail::label_positions(labels, x.rows, classes);
  const std::size_t k = classes.size();
  const std::uint64_t p = x.cols;
  Counts cnt = nb_detail::count_bernoulli(x, pos, k, binarize);
  class_log_prior.assign(k, 0.0);
  feature_log_prob.assign(k * p, 0.0);
  neg_feature_log_prob.assign(k * p, 0.0);
  const double n = double(x.rows);
  for (std::size_t c = 0; c < k; ++c) {
    class_log_prior[c] = std::log(cnt.class_count[c] / n);
    for (std::uint64_t j = 0; j < p; ++j) {
      // alpha is added once for each of the two outcomes: 3 of 4 rows with alpha 1 give 4/6. A
      // positive alpha keeps q strictly between 0 and 1, so both logs stay finite.
      const double q = (cnt.feature_count[c * p + j] + alpha) / (cnt.class_count[c] + 2 * alpha);
      feature_log_prob[c * p + j] = std::log(q);
      neg_feature_log_prob[c * p + j] = std::log(1 - q);
    }
  }
  n_features = p;
  return FitStatus::ok;
}

double BernoulliNB::score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept {
  // Extra columns are ignored and missing ones add nothing, but the table offset still uses the
  // fitted width.
  const std::uint64_t p = std::min(cols, n_features);
  double s = class_log_prior[c];
  const double* f = feature_log_prob.data() + c * n_features;
  const double* g = neg_feature_log_prob.data() + c * n_features;
  for (std::uint64_t j = 0; j < p; ++j) s += row[j] > binarize ? f[j] : g[j];
  return s;
}

// Needs at least one class, which predict checks first.
std::int32_t BernoulliNB::predict_row(MatrixView x, std::uint64_t r) const noexcept {
  return classes[nb_detail::best_class(classes.size(), [&](std::size_t c) { return score_row(x.row(r), x.cols, c); })];
}

std::vector<std::int32_t> BernoulliNB::predict(MatrixView x, std::uint64_t m) const {
  if (classes.empty()) return {};
  return nb_detail::predict_rows(std::min(m, x.rows), 512, [&](std::uint64_t r) { return predict_row(x, r); });
}

}  // namespace korv::ml
