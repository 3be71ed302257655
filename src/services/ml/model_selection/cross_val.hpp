#pragma once
// Ridge and ridge-classifier cross-validation over given folds, folds in
// parallel, each score stored at its fold's position.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/model_selection/split.hpp"

namespace korv::ml {

// R² per fold. Rows of x are n_cols wide; y holds one target per row.
std::vector<double> cross_val_ridge_folds_par(const std::vector<Fold>& folds, std::span<const double> x,
                                              std::uint64_t n_cols, std::span<const double> y, double alpha);
std::vector<double> cross_val_ridge_classifier_folds_par(const std::vector<Fold>& folds, std::span<const double> x,
                                                         std::uint64_t n_cols, std::span<const std::int32_t> labels,
                                                         double alpha);

}  // namespace korv::ml
