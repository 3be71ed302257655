#pragma once
// Trend-curve fits of the regression and residual charts. The data are
// centred (and for the parabola scaled) before the sums, so large offsets
// such as timestamps keep their precision; "not determined" is judged
// relative to the spread of x, not by an absolute threshold.
#include <optional>
#include <span>

namespace korv::plot {

struct LinearFit {
  double slope;
  double intercept;
  double r_squared;
};
struct QuadraticFit {
  double c0;
  double c1;
  double c2;
};
struct LogisticFit {
  double slope;
  double intercept;
};

// xs and ys hold the same number of values; NaN reaches the coefficients.
std::optional<LinearFit> linear_fit(std::span<const double> xs, std::span<const double> ys) noexcept;
std::optional<QuadraticFit> quadratic_fit(std::span<const double> xs, std::span<const double> ys) noexcept;
std::optional<LogisticFit> logistic_fit(std::span<const double> xs, std::span<const double> ys) noexcept;

}  // namespace korv::plot
