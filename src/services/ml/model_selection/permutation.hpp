#pragma once
// Permutation importance of a fitted ridge model: each feature's column is
// shuffled n_repeats times with a seed fixed by (seed, repeat, feature), and
// the drop of the score from the baseline is summarised as mean and
// population deviation. Features run on the pool; results in feature order.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "services/ml/common.hpp"
#include "services/ml/linear/ridge.hpp"

namespace korv::ml {

using ImportancePair = std::pair<double, double>;  // (mean drop, std)

double accuracy_of(std::span<const std::int32_t> pred, std::span<const std::int32_t> labels) noexcept;
double r2_of(std::span<const double> pred, std::span<const double> y) noexcept;

// Column f of x (n rows) shuffled in place by the seeded splitmix64 draws.
void permute_column(std::span<double> x, std::uint64_t n, std::uint64_t cols, std::uint64_t f, std::uint64_t seed,
                    std::uint64_t repeat) noexcept;

std::vector<ImportancePair> permutation_importance_regression(const Ridge& m, MatrixView x, std::span<const double> y,
                                                              std::uint64_t n_repeats, std::uint64_t seed);
std::vector<ImportancePair> permutation_importance_classification(const RidgeClassifier& m, MatrixView x,
                                                                  std::span<const std::int32_t> labels,
                                                                  std::uint64_t n_repeats, std::uint64_t seed);

}  // namespace korv::ml
