#pragma once
// Isolation forest: random isolation trees on samples drawn with
// replacement, scores from the mean path length, and a threshold at the
// k-th smallest training score.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

struct IsolationNode {
  double threshold = 0.0;
  std::int32_t feature = -1;
  std::int32_t left = -1, right = -1;
  std::uint32_t n_samples = 0;
  std::uint16_t depth = 0;
};

struct IsolationTree {
  std::vector<IsolationNode> nodes;
  std::uint16_t height_limit = 0;
};

// Average path length of an unsuccessful search among m entries.
double isolation_path_c(double m) noexcept;

IsolationTree build_isolation_tree(std::uint64_t t, std::span<const double> x, std::uint64_t n_rows,
                                   std::uint64_t n_cols, std::uint64_t psi, std::uint16_t height_limit,
                                   std::uint64_t seed);

struct IsolationForest {
  std::uint64_t n_estimators = 100;
  std::uint64_t max_samples = 256;
  double contamination = 0.1;
  std::uint64_t seed = 42;
  double threshold_ = 0;
  std::vector<IsolationTree> trees;
  std::uint64_t sample_size = 0;

  // no_rows for a matrix without rows or columns; the model is left empty
  // (no trees: every score NaN, every label 1).
  FitStatus fit(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols);
  std::vector<double> score_samples(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols) const;
  std::vector<std::int32_t> predict(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols) const;
};

}  // namespace korv::ml
