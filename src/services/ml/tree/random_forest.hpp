#pragma once
// Per-tree and per-row cores of the random forests: tree i depends only on i,
// the settings and the data, so trees build in parallel in any order.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "services/ml/tree/decision_tree.hpp"

namespace korv::ml {

struct ForestTreeSettings {
  std::uint64_t max_depth = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t min_samples_split = 2;
  std::uint64_t min_samples_leaf = 1;
  std::optional<std::uint64_t> max_features;
};

// 0x0123456789ABCDEF + i * 0x9E3779B97F4A7C15, wrapping.
constexpr std::uint64_t forest_tree_seed(std::uint64_t i) noexcept {
  return 0x0123456789ABCDEFULL + i * 0x9E3779B97F4A7C15ULL;
}

// n_rows indices drawn with replacement, and the binned matrix gathered through them.
std::vector<std::uint32_t> forest_bootstrap_sample(std::uint64_t i, std::uint64_t n_rows);
BinnedFeatures gather_binned(const BinnedFeatures& b, std::span<const std::uint32_t> sample);

DecisionTreeRegressor build_forest_regression_tree(std::uint64_t i, std::span<const double> y, const BinnedFeatures& b,
                                                   const ForestTreeSettings& s);
DecisionTreeClassifier build_forest_class_tree(std::uint64_t i, std::span<const std::int32_t> y, const BinnedFeatures& b,
                                               const ForestTreeSettings& s);

// Per row: the trees' predictions summed in tree order, times factor.
std::vector<double> forest_mean_prediction_par(const std::vector<std::vector<double>>& per_tree, double factor);
// Most votes over the forest's classes, the lowest class index on ties; a
// label outside the classes casts no vote.
std::int32_t forest_class_vote(const std::vector<std::vector<std::int32_t>>& per_tree,
                               std::span<const std::int32_t> classes, std::uint64_t row);

}  // namespace korv::ml
