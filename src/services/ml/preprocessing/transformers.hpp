#pragma once
// Power, polynomial and quantile feature transformers.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korv::ml {

struct PowerTransformer {
  std::string method = "yeo-johnson";
  std::vector<double> lambdas;

  explicit PowerTransformer(std::string m = "yeo-johnson") : method(std::move(m)) {}
  // Per column the grid exponent of smallest population variance.
  void fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols);
  // Columns past the fitted ones pass through unchanged.
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
  double apply(double x, double lambda) const noexcept;
};

struct PolynomialFeatures {
  std::uint64_t degree = 2;
  bool interaction_only = false;
  bool include_bias = true;
  std::uint64_t n_input_features = 0;
  std::vector<std::vector<std::uint64_t>> powers;

  using Term = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // (feature, exponent), non-zero only
  // The bias term, then every degree from 1 up, in order.
  void build_powers(std::uint64_t n_features);
  std::vector<Term> terms() const;
  static void transform_row(std::span<const double> values, std::uint64_t cols, std::uint64_t row,
                            std::span<const Term> terms, std::span<double> out) noexcept;
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
};

// Terms of degree exactly d over n features, lexicographic over non-decreasing index sequences.
void polynomial_powers(PolynomialFeatures& model, std::uint64_t n_features, std::uint64_t d);

// Nearest order statistics at n evenly spaced positions; empty for a column without rows.
std::vector<double> quantile_fit_column(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                                        std::uint64_t column, std::uint64_t n_quantiles);
// Share of quantiles at or below x, or its inverse normal under "normal".
double quantile_value(std::span<const double> q, bool normal, double x) noexcept;
void quantile_transform_par(const std::vector<std::vector<double>>& quantiles, const std::string& output_distribution,
                            std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                            std::span<double> out);
// Acklam's rational approximation of the inverse standard normal distribution.
double inverse_normal(double p) noexcept;

}  // namespace korv::ml
