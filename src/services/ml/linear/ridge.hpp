#pragma once
// Closed-form linear models on the normal equations: ridge, the ridge
// classifier (one ±1 fit per class on one factorisation) and least squares.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/common.hpp"
#include "services/ml/linalg/centred.hpp"

namespace korv::ml {

// The fits solve the normal equations of the centred problem, formed from
// the deviations from the column means (two passes, chunked on the pool from
// 1024 rows), when they are well conditioned; otherwise, and for exactly
// dependent columns, the rank-revealing QR least squares of linalg, whose
// answer is the minimum-norm one.
struct Ridge {
  std::vector<double> coef;
  double intercept = 0;
  double alpha = 1.0;
  bool fit_intercept = true;
  // The means the fit centred on (empty without an intercept): predictions
  // are ȳ + (x − m)·coef, equal to x·coef + intercept without its cancellation.
  ColumnCentre x_centre;
  double y_offset = 0;

  // too_few_targets (model untouched) when y is shorter than the rows.
  FitStatus fit(MatrixView x, std::span<const double> y);
  std::vector<double> predict(MatrixView x) const;
};

struct RidgeClassifier {
  Ridge ridge;
  std::vector<std::int32_t> classes;
  std::vector<std::vector<double>> coefs;
  std::vector<double> intercepts;
  // As Ridge's, one target mean per coefficient list; empty for a model built
  // from coefficients alone, which then scores from its intercepts.
  ColumnCentre x_centre;
  std::vector<double> y_offsets;

  // too_few_targets when labels are shorter than the rows; no_classes without labels.
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  std::vector<std::int32_t> predict(MatrixView x) const;
};

struct LinearRegression {
  std::vector<double> coef;
  double intercept = 0;
  bool fit_intercept = true;
  ColumnCentre x_centre;  // as Ridge's
  double y_offset = 0;

  FitStatus fit(MatrixView x, std::span<const double> y);
  std::vector<double> predict(MatrixView x) const;
};

// X·coef, plus the intercept unless it is exactly 0.
std::vector<double> predict_linear(MatrixView x, std::span<const double> coef, double intercept);

}  // namespace korv::ml
