#pragma once
// Trend-curve fits of the regression and residual charts. The data are
// centred (and for the parabola scaled) before the sums, so large offsets
// such as timestamps keep their precision; "not determined" is judged
// relative to the spread of x, not by an absolute threshold.
#include <cmath>
#include <optional>
#include <span>

namespace korv::plot {

struct LinearFit {
  double slope;
  double intercept;
  double r_squared;
  // The intercept's half: finite where the intercept passes the largest
  // double (a line through points near +-1e308 that crosses x = 0 beyond it).
  double intercept_half;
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

// A fitted curve's value at x: the plain sum wherever it is finite, else
// NaN; the same halved (each term halved), which stays finite where the
// value passes the largest double, for a map through halves.
double fit_at(const LinearFit& f, double x) noexcept;
double fit_at(const QuadraticFit& f, double x) noexcept;
double fit_half_at(const LinearFit& f, double x) noexcept;
double fit_half_at(const QuadraticFit& f, double x) noexcept;
// y less the fit at x, through halves where the fit's value or the
// difference passes the largest double (NaN where even those do).
template <class Fit>
double fit_residual(const Fit& f, double x, double y) noexcept {
  const double r = y - fit_at(f, x);
  if (std::isfinite(r)) return r;
  return (y * 0.5 - fit_half_at(f, x)) * 2.0;
}

// xs and ys hold the same number of values; NaN reaches the coefficients.
std::optional<LinearFit> linear_fit(std::span<const double> xs, std::span<const double> ys) noexcept;
std::optional<QuadraticFit> quadratic_fit(std::span<const double> xs, std::span<const double> ys) noexcept;
std::optional<LogisticFit> logistic_fit(std::span<const double> xs, std::span<const double> ys) noexcept;

}  // namespace korv::plot
