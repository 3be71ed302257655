#pragma once
// Closed-form linear models on the normal equations: ridge, the ridge
// classifier (one ±1 fit per class on one factorisation) and least squares.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

struct NormalEquations {
  std::vector<double> g;  // cols x cols, upper triangle filled
  std::vector<double> r;  // cols
};
// Raw (uncentred) upper triangle of X'X and X'y; chunked on the pool from 1024 rows.
NormalEquations accumulate_normal_equations(MatrixView x, std::span<const double> y);

struct Ridge {
  std::vector<double> coef;
  double intercept = 0;
  double alpha = 1.0;
  bool fit_intercept = true;

  // too_few_targets (model untouched) when y is shorter than the rows.
  FitStatus fit(MatrixView x, std::span<const double> y);
  std::vector<double> predict(MatrixView x) const;
};

struct RidgeClassifier {
  Ridge ridge;
  std::vector<std::int32_t> classes;
  std::vector<std::vector<double>> coefs;
  std::vector<double> intercepts;

  // too_few_targets when labels are shorter than the rows; no_classes without labels.
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  std::vector<std::int32_t> predict(MatrixView x) const;
};

struct LinearRegression {
  std::vector<double> coef;
  double intercept = 0;
  bool fit_intercept = true;

  FitStatus fit(MatrixView x, std::span<const double> y);
  std::vector<double> predict(MatrixView x) const;
};

// X·coef, plus the intercept unless it is exactly 0.
std::vector<double> predict_linear(MatrixView x, std::span<const double> coef, double intercept);

}  // namespace korv::ml
