#pragma once
// Linear models by stochastic gradient descent: the classifier visits rows
// in reshuffled blocks of 1024, the regressor row by row or, from 100,000
// rows, by full-batch descent on the same penalised loss, each step's
// gradient summed in parallel.
#include <cstdint>
#include <span>
#include <vector>

#include "services/ml/common.hpp"

namespace korv::ml {

enum class SGDLoss : std::uint8_t { hinge, log, modified_huber, squared_hinge };
enum class SGDRegLoss : std::uint8_t { squared_error, huber, epsilon_insensitive };

struct SgdBinaryResult {
  std::vector<double> w;
  double b = 0;
  std::uint64_t epochs = 0;
};

// Rows must be at least one (the block size would be zero).
SgdBinaryResult sgd_fit_binary(MatrixView x, std::span<const double> y, SGDLoss loss, double alpha,
                               std::uint64_t max_iter, double tol, double eta0, bool fit_intercept, std::uint64_t seed);

struct SGDClassifier {
  std::vector<double> coef;
  double intercept = 0;
  std::vector<std::vector<double>> multi_coef;
  std::vector<double> multi_intercept;
  double alpha = 1e-4;
  std::uint64_t max_iter = 1000;
  double tol = 1e-3;
  SGDLoss loss = SGDLoss::hinge;
  double learning_rate = 1.0;
  bool fit_intercept = true;
  std::uint64_t n_iter = 0;
  std::vector<std::int32_t> classes;

  // too_few_targets for fewer labels than rows, no_rows without rows (no classes either way).
  FitStatus fit(MatrixView x, std::span<const std::int32_t> labels);
  // Empty when the model has no class.
  std::vector<std::int32_t> predict(MatrixView x) const;
};

struct SgdGradient {
  std::vector<double> gw;
  double gb = 0, loss = 0;
};
// One full-batch epoch at (w, b): the sums over every row of g*x, g and the
// loss, g the loss's slope at the residual w.x + b - y (the dot over the
// first min(len(w), cols) values), in blocks of 1,024 rows added in order.
// Four-wide registers are used where the processor has them unless `wide`
// is false; the bits are the same either way. Throws std::invalid_argument
// for fewer targets than rows.
SgdGradient sgd_regressor_gradient_par(MatrixView x, std::span<const double> y, std::span<const double> w, double b,
                                       SGDRegLoss loss, double epsilon, bool wide = true);

struct SGDRegressor {
  std::vector<double> coef;
  double intercept = 0;
  double alpha = 1e-4;
  std::uint64_t max_iter = 1000;
  double tol = 1e-3;
  double learning_rate = 0.01;
  bool fit_intercept = true;
  std::uint64_t n_iter = 0;
  SGDRegLoss loss = SGDRegLoss::squared_error;
  double epsilon = 0.1;

  FitStatus fit(MatrixView x, std::span<const double> y);
  std::vector<double> predict(MatrixView x) const;

 private:
  void fit_batch(MatrixView x, std::span<const double> y);
};

}  // namespace korv::ml
