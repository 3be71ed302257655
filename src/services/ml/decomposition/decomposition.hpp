#pragma once
// Projections of PCA and truncated SVD onto fitted components, and the
// parallel centring and sum of squares their fits use.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korv::ml {

struct PCA {
  std::uint64_t n_components = 2;
  std::vector<double> components;  // k rows of n_features
  std::vector<double> explained_variance, explained_variance_ratio, singular_values, mean;
  // The mean of the deviations from `mean` (the plain rounded mean): rows are
  // centred by both, in turn. With `mean` set, transform centres the rows;
  // without it, it subtracts `mean_projection` from their projections.
  std::vector<double> mean_residual;
  bool whiten = false;
  std::string svd_solver = "auto";
  std::vector<double> mean_projection;
  std::uint64_t n_features = 0;

  // rows x k; columns beyond the fitted width are not read, missing ones count as 0.
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
};

struct TruncatedSVD {
  std::uint64_t n_components = 2;
  std::vector<double> components;
  std::vector<double> singular_values, explained_variance, explained_variance_ratio;

  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
};

void center_rows_par(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                     std::span<const double> mean, std::span<double> out);
// Sum of squares, one row per chunk, halved recursively at fixed midpoints so
// the grouping never depends on the worker count.
double pca_total_sum_of_squares_par(std::span<const double> values, std::uint64_t row_len);
double svd_total_sum_of_squares_par(std::span<const double> values, std::uint64_t row_len);

}  // namespace korv::ml
