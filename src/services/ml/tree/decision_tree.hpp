#pragma once
// Histogram decision trees over at most 256 bins per feature. Candidate lists
// grow with the features, class histograms are sized bins × classes, and
// labels find their class by a search in the sorted classes, so there is no
// limit of 64 features or classes and no table spanning the label range.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

inline constexpr double kTopThreshold = std::numeric_limits<double>::max();

struct BinnedFeatures {
  std::vector<std::vector<double>> thresholds;  // per feature, ascending, ends with the largest finite double
  std::vector<std::uint64_t> n_bins;
  std::vector<std::uint8_t> codes;  // feature-major: codes[f * n_rows + r]
  std::uint64_t n_features = 0, n_rows = 0;
  std::uint8_t code(std::uint64_t f, std::uint64_t r) const noexcept { return codes[f * n_rows + r]; }
};

// Midpoints between distinct finite values (at most 255, at even ranks) and
// the largest finite double. NaN takes no part in the thresholds.
std::vector<double> feature_bin_thresholds(MatrixView x, std::uint64_t feature);
// Code of a value: thresholds strictly below it, capped at the last bin; a NaN
// takes the last bin, so it goes right at every split as in prediction.
std::uint8_t bin_code(std::span<const double> thresholds, double v) noexcept;
BinnedFeatures bin_features(MatrixView x);

enum class TreeCriterion : std::uint8_t { gini, entropy, mse };

struct RegressionNode {
  enum class Kind : std::uint8_t { leaf, split } kind = Kind::leaf;
  double value = 0;
  std::uint64_t feature = 0;
  double threshold = 0;
  std::uint64_t left = 0, right = 0;
  std::uint64_t n_samples = 0;
};

struct ClassificationNode {
  bool split = false;
  std::uint64_t feature = 0;
  double threshold = 0;
  std::uint64_t left = 0, right = 0;
  std::vector<double> distribution;
  double majority = 0;
  std::int32_t label = 0;
  std::uint64_t n_samples = 0;
};

struct SplitResult {
  std::uint64_t bin = 0;
  double gain = 0;
};

struct DecisionTreeRegressor {
  std::uint64_t max_depth = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t min_samples_split = 2;
  std::uint64_t min_samples_leaf = 1;
  std::optional<std::uint64_t> max_features;
  std::vector<double> feature_importances;
  std::vector<RegressionNode> nodes;

  // too_few_targets when y is shorter than the rows; no_rows for an empty matrix (no nodes).
  FitStatus fit(std::span<const double> y, const BinnedFeatures& binned);
  std::uint64_t build_regression_tree(const BinnedFeatures& b, std::span<const double> y, std::span<std::uint32_t> samples,
                                      std::uint64_t depth, Xorshift64& gen);
  double predict_row(std::span<const double> x, std::uint64_t n_features, std::uint64_t row) const noexcept;
  std::vector<double> predict(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_features) const;
};

struct DecisionTreeClassifier {
  std::uint64_t max_depth = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t min_samples_split = 2;
  std::uint64_t min_samples_leaf = 1;
  std::optional<std::uint64_t> max_features;
  TreeCriterion criterion = TreeCriterion::gini;  // every criterion trains as Gini
  std::uint64_t n_classes = 0;
  std::vector<std::int32_t> classes;
  std::vector<double> feature_importances;
  bool need_dist = false;
  std::vector<ClassificationNode> nodes;

  FitStatus fit(std::span<const std::int32_t> y, const BinnedFeatures& binned);
  std::uint64_t build_class_tree(const BinnedFeatures& b, std::span<const std::uint32_t> codes,
                                 std::span<std::uint32_t> samples, std::uint64_t depth, Xorshift64& gen);
  // Sample-weighted growth: leaves always carry the per-class weight sums,
  // and `majority` is the heaviest class's sum. Codes are class positions.
  std::uint64_t build_weighted_class_tree(const BinnedFeatures& b, std::span<const std::uint32_t> codes,
                                          std::span<const double> weights, std::span<std::uint32_t> samples,
                                          std::uint64_t depth, Xorshift64& gen);
  // Fits from the root over rows 0..n-1 with `classes` already set; the
  // settings are the caller's.
  void fit_weighted(std::span<const std::uint32_t> codes, std::span<const double> weights, const BinnedFeatures& binned);
  std::int32_t predict_row(std::span<const double> x, std::uint64_t n_features, std::uint64_t row) const noexcept;
  // Empty when the model has no nodes.
  std::vector<std::int32_t> predict(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_features) const;
};

// Split searches over the bins of one feature for the node's samples. The
// regression search reads the targets as deviations from `centre`; sum and
// sum_sq are those of the node's deviations.
SplitResult best_split_mse(const BinnedFeatures& b, std::uint64_t feature, std::span<const std::uint32_t> samples,
                           std::span<const double> y, double centre, double sum, double sum_sq, double parent,
                           std::uint64_t min_samples_leaf);
SplitResult best_split_gini(const BinnedFeatures& b, std::uint64_t feature, std::span<const std::uint32_t> samples,
                            std::span<const std::uint32_t> codes, std::span<const std::uint32_t> class_counts,
                            double parent, std::uint64_t min_samples_leaf);
// Per-bin class weight sums; a bin is a cut when it holds weight and both
// sides weigh at least 1e-15. min_samples_leaf does not apply.
SplitResult best_split_weighted_gini(const BinnedFeatures& b, std::uint64_t feature,
                                     std::span<const std::uint32_t> samples, std::span<const std::uint32_t> codes,
                                     std::span<const double> weights, std::span<const double> class_weights,
                                     double total, double parent);

// Candidate features of one node (all in order, or max_features drawn).
std::vector<std::uint64_t> draw_candidates(std::uint64_t n_features, std::optional<std::uint64_t> max_features,
                                           Xorshift64& gen);
// Partition by code <= bin to the front; returns the left count.
std::uint64_t partition_samples(const BinnedFeatures& b, std::uint64_t feature, std::uint64_t bin,
                                std::span<std::uint32_t> samples) noexcept;
void normalise_importances(std::vector<double>& imp) noexcept;

}  // namespace korv::ml
