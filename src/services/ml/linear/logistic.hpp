#pragma once
// L2-regularised logistic regression: the two-class log loss or the softmax
// loss, minimised by L-BFGS from zero weights.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "services/ml/common.hpp"
#include "services/ml/linear/lbfgs.hpp"
#include "services/ml/linalg/centred.hpp"

namespace korv::ml {

struct LogisticRegression {
  std::vector<double> coef;
  double intercept = 0;
  double c = 1.0;
  std::uint64_t max_iter = 100;
  double tol = 1e-4;
  bool fit_intercept = true;
  std::uint64_t n_iter = 0;
  // The minimiser's evaluation budget (none: max_iter alone bounds it), and
  // whether it cut the fit short.
  std::optional<LbfgsBudget> budget;
  bool cut = false;
  std::vector<std::int32_t> classes;
  std::vector<std::vector<double>> multi_coef;
  std::vector<double> multi_intercept;
  // The fit's centre and its intercepts on the centred rows (empty for a
  // model built from weights alone, which scores from the intercepts).
  ColumnCentre x_centre;
  double centred_intercept = 0;
  std::vector<double> multi_centred_intercept;

  // too_few_targets when labels are fewer than rows, no_classes without labels;
  // the record is left as it was in both cases.
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  std::int32_t predict_row(std::span<const double> values, std::uint64_t cols, std::uint64_t index) const noexcept;
};

// Numerically safe logistic function.
inline double sigmoid(double z) noexcept;

void unpack_class_weights(std::span<const double> w, std::uint64_t k, std::uint64_t p,
                          std::vector<std::vector<double>>& coef, std::vector<double>& intercept);

}  // namespace korv::ml

#include <cmath>

inline double korv::ml::sigmoid(double z) noexcept {
  if (z >= 0) return 1.0 / (std::exp(-z) + 1.0);
  const double e = std::exp(z);
  return e / (e + 1.0);
}
