#pragma once
// Naive Bayes classifiers: multinomial, Gaussian and Bernoulli. Labels map to
// their class by a search in the sorted classes, so any label range and any
// number of classes cost only the classes present.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

struct MultinomialNB {
  std::vector<std::int32_t> classes;
  double alpha = 1.0;
  std::vector<double> class_log_prior, feature_log_prob;
  std::uint64_t n_features = 0;

  // too_few_targets when labels are fewer than rows (record untouched).
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  double score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept;
  std::int32_t predict_row(MatrixView x, std::uint64_t r) const noexcept;
  // Empty when the record has no classes.
  std::vector<std::int32_t> predict(MatrixView x, std::uint64_t m) const;
};

struct GaussianNB {
  std::vector<std::int32_t> classes;
  // Added to every variance as a share of the largest feature variance.
  double var_smoothing = 1e-9;
  std::vector<double> theta, var, class_prior, class_log_prior, log_norm, neg_half_inv_var;
  std::uint64_t n_features = 0;

  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  double score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept;
  std::int32_t predict_row(MatrixView x, std::uint64_t r) const noexcept;
  std::vector<std::int32_t> predict(MatrixView x, std::uint64_t m) const;
};

struct BernoulliNB {
  std::vector<std::int32_t> classes;
  double alpha = 1.0;
  double binarize = 0.0;
  std::vector<double> class_log_prior, feature_log_prob, neg_feature_log_prob;
  std::uint64_t n_features = 0;

  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  double score_row(const double* row, std::uint64_t cols, std::size_t c) const noexcept;
  std::int32_t predict_row(MatrixView x, std::uint64_t r) const noexcept;
  std::vector<std::int32_t> predict(MatrixView x, std::uint64_t m) const;
};

namespace nb_detail {
// Class positions of the first n labels in classes built from all labels.
std::vector<std::uint32_t> label_positions(std::span<const std::int32_t> labels, std::uint64_t n,
                                           std::vector<std::int32_t>& classes);
// Index of the strictly greatest score, the first on ties; 0 when none beats -inf.
template <class Score>
std::size_t best_class(std::size_t k, Score&& score) {
  double best = -__builtin_inf();
  std::size_t pos = 0;
  for (std::size_t c = 0; c < k; ++c) {
    const double s = score(c);
    if (s > best) {
      best = s;
      pos = c;
    }
  }
  return pos;
}
// Rows [0, m) predicted into slots, on the pool from the threshold.
std::vector<std::int32_t> predict_rows(std::uint64_t m, std::uint64_t threshold,
                                       const std::function<std::int32_t(std::uint64_t)>& one);
}  // namespace nb_detail

}  // namespace korv::ml
