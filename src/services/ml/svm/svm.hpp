#pragma once
// Linear support vector classifier: the squared hinge loss with an L2
// penalty, minimised by Newton steps, one-vs-rest over several classes.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "services/ml/linalg/centred.hpp"

namespace korv::ml {

struct LinearSVC {
  double c = 1.0;
  std::uint64_t max_iter = 1000;
  double tol = 1e-4;
  bool fit_intercept = true;
  std::vector<std::int32_t> classes;
  std::vector<std::vector<double>> coefs;
  std::vector<double> intercepts;
  // When set, the rows the weights were fitted on were centred on it (the
  // same optimum, as the intercept is not penalised; the Newton steps on rows
  // far from zero are not), the intercepts belong to the centred rows, and
  // predict_row centres each row first.
  ColumnCentre x_centre;

  using Fitted = std::pair<std::vector<double>, double>;
  // Rows past the targets are not read.
  static Fitted fit_binary(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols,
                           std::span<const double> y, double c, std::uint64_t max_iter, double tol, bool fit_intercept,
                           bool allow_parallel);
  static std::vector<Fitted> fit_ovr_par(std::span<const double> x, std::uint64_t n_rows, std::uint64_t n_cols,
                                         std::span<const std::int32_t> labels, std::span<const std::int32_t> class_list,
                                         double c, std::uint64_t max_iter, double tol, bool fit_intercept);
  // classes[0] when there are no weight rows; 0 without classes.
  std::int32_t predict_row(std::span<const double> row) const noexcept;
};

}  // namespace korv::ml
