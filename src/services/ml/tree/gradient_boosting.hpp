#pragma once
// Gradient-boosting cores: one class's tree of an iteration with Newton-step
// leaves, and the regressor's per-row prediction.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/tree/decision_tree.hpp"

namespace korv::ml {

struct BoostingClassState {
  std::span<const std::int32_t> labels;
  std::span<const std::int32_t> classes;
  std::span<const double> probabilities;  // rows x classes, row-major
  std::uint64_t max_depth = 3, min_samples_split = 2, min_samples_leaf = 1;
  const BinnedFeatures* binned = nullptr;
  MatrixView x;
};

struct BoostingClassTree {
  DecisionTreeRegressor tree;
  std::vector<double> predictions;  // one per training row
};

BoostingClassTree fit_boosting_class_tree(std::uint64_t k, const BoostingClassState& s);

struct GradientBoostingRegressor {
  static double predict_row(std::span<const DecisionTreeRegressor> trees, double initial, double learning_rate,
                            std::span<const double> x, std::uint64_t n_features, std::uint64_t row) noexcept;
};

}  // namespace korv::ml
