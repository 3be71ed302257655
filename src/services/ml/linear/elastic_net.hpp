#pragma once
// Elastic net (and the lasso at l1_ratio 1) by cyclic coordinate descent on
// column-stored, optionally standardised data.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/common.hpp"
#include "services/ml/linalg/centred.hpp"

namespace korv::ml {

struct ElasticNet {
  std::vector<double> coef;
  double intercept = 0;
  double alpha = 1.0;
  double l1_ratio = 0.5;
  std::uint64_t max_iter = 1000;
  double tol = 1e-4;
  bool fit_intercept = true;
  std::uint64_t n_iter = 0;
  // The means the fit centred on (empty without an intercept); predict
  // forms ȳ + (x − m)·coef from them.
  ColumnCentre x_centre;
  double y_mean = 0;

  // too_few_targets when y is shorter than the rows, no_rows for an empty
  // matrix; the record is untouched in both cases.
  FitStatus fit(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols, std::span<const double> y);
  std::vector<double> predict(MatrixView x) const;
};

// Whether a fit of this shape takes the Gram solver (else the residual solver).
bool elastic_net_uses_gram(std::uint64_t n_rows, std::uint64_t n_cols) noexcept;

}  // namespace korv::ml
