#pragma once
// AdaBoost: SAMME over weighted stumps or weighted trees for classes, and
// R2 with the linear loss over resampled regression trees. Labels find their
// class by a search in the sorted classes, so any label range works, and the
// weighted trees take any number of classes.
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "services/ml/common.hpp"
#include "services/ml/tree/decision_tree.hpp"

namespace korv::ml {

struct Stump {
  std::uint64_t feature = 0;
  double threshold = 0;
  std::int32_t left_label = 0, right_label = 0;
  // A NaN goes right.
  std::int32_t label(const double* row) const noexcept { return threshold >= row[feature] ? left_label : right_label; }
};

struct StumpCandidate {
  double gain = -1;
  double threshold = __builtin_inf();
  std::uint64_t left_class = 0, right_class = 0;
};

using AdaBoostEstimator = std::variant<Stump, DecisionTreeClassifier>;

// Row indices ascending by the feature's value, equal values in row order,
// NaN after every number.
std::vector<std::uint32_t> presort_feature_indices(MatrixView x, std::uint64_t feature);

// Best stump cut of every feature, in feature order (features in parallel).
// Runs of equal values move together; a NaN run is never cut off, so NaN
// rows stay on the right as they do in prediction.
std::vector<StumpCandidate> weighted_gini_split_search_par(const std::vector<std::vector<std::uint32_t>>& presorted,
                                                           MatrixView x, std::span<const double> weights,
                                                           std::span<const std::uint32_t> codes,
                                                           std::span<const double> class_weights, double total,
                                                           double parent);

struct AdaBoostClassifier {
  std::uint64_t n_estimators = 50;
  double learning_rate = 1.0;
  std::uint64_t max_depth = 1;
  std::vector<std::int32_t> classes;
  std::vector<AdaBoostEstimator> estimators;
  std::vector<double> estimator_weights;

  // too_few_targets when labels are fewer than rows (nothing fitted).
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  // Largest vote, the later class on ties; a lone class answers itself.
  std::int32_t predict_row(std::span<const double> x, std::uint64_t n_features, std::uint64_t row) const;
  // Empty without classes; rows in parallel from 64.
  std::vector<std::int32_t> predict(MatrixView x) const;
};

struct AdaBoostRegressor {
  std::uint64_t n_estimators = 50;
  double learning_rate = 1.0;
  std::uint64_t max_depth = 3;
  std::vector<DecisionTreeRegressor> trees;
  std::vector<double> estimator_weights;

  FitStatus fit(MatrixView x, std::span<const double> y);
  // Weighted mean of the trees; 0.0 per row with no tree kept.
  std::vector<double> predict(MatrixView x) const;
};

// Per row: (Σ weight_k · prediction_k[row], from 0.0 in estimator order) · factor.
std::vector<double> adaboost_regressor_combine_par(const std::vector<std::vector<double>>& per_estimator,
                                                   std::span<const double> weights, double factor);

// n indices drawn by the alias method over the weights.
std::vector<std::uint32_t> weighted_resample(std::span<const double> weights, SplitMix64& gen);

}  // namespace korv::ml
