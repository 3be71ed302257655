#pragma once
// Imputer, bin discretizer and quantile transformer over a flat row-major
// matrix: the transformers the named transform operation computes itself.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korv::ml {

struct ImputeResult {
  std::vector<double> data;
  std::vector<double> statistics;  // one per column
};
// A non-finite cell is missing. "most_frequent" ties go to the smallest value.
ImputeResult simple_impute(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                           std::string_view strategy, double fill_value);
// Bin index of every cell over n_bins bins of "quantile" or uniform edges.
std::vector<double> kbins_discretize(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                                     std::uint64_t n_bins, std::string_view strategy);
// Share of the column's n_quantiles order statistics at or below each cell,
// or its inverse normal under "normal".
std::vector<double> quantile_transform(std::span<const double> x, std::uint64_t rows, std::uint64_t cols,
                                       std::uint64_t n_quantiles, std::string_view output_distribution);

}  // namespace korv::ml
