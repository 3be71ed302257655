#pragma once
// Per-column scalers. Transforms multiply by per-column factors computed once;
// a column whose values are all equal gets scale 1.0 in the standard and
// robust scalers, so it comes out as x - centre instead of round-off × 1e15.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace korv::ml {

struct StandardScaler {
  std::vector<double> mean, scale, m2, inv_scale;
  // The fit's centre in two parts, the plain rounded mean and the mean
  // deviation from it; transform subtracts them in turn, which keeps the
  // digits of data far from zero (one rounded mean would not).
  std::vector<double> centre, centre_residual;
  bool with_mean = true;
  bool with_std = true;
  std::uint64_t n_samples_seen = 0;
  std::uint64_t n_features = 0;

  void fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols);
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
  // transform, written to out[0, rows * cols), which may start unset.
  void transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols, double* out) const;
};

struct MinMaxScaler {
  std::vector<double> min, range, max;
  std::pair<double, double> feature_range{0.0, 1.0};
  std::uint64_t n_samples_seen = 0;
  std::uint64_t n_features = 0;

  void fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols);
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
  // transform, written to out[0, rows * cols), which may start unset.
  void transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols, double* out) const;
};

struct MaxAbsScaler {
  std::vector<double> max_abs;
  std::uint64_t n_samples_seen = 0;
  std::uint64_t n_features = 0;

  void fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols);
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
  // transform, written to out[0, rows * cols), which may start unset.
  void transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols, double* out) const;
};

struct RobustScaler {
  std::vector<double> center, scale;
  // The centre in two parts as the fit found it (a data value and an offset
  // from it), subtracted in turn by transform.
  std::vector<double> center_base, center_residual;
  bool with_centering = true;
  bool with_scaling = true;
  std::pair<double, double> quantile_range{25.0, 75.0};
  std::uint64_t n_features = 0;

  void fit(std::span<const double> values, std::uint64_t rows, std::uint64_t cols);
  std::vector<double> transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const;
  // transform, written to out[0, rows * cols), which may start unset.
  void transform_to(std::span<const double> values, std::uint64_t rows, std::uint64_t cols, double* out) const;
};

// Linear interpolation between order statistics of ascending s at position p;
// an index past the end sticks to the last value.
double sorted_quantile(std::span<const double> s, double p) noexcept;
// The same quantile less base, formed from differences of neighbouring values.
double sorted_quantile_from(std::span<const double> s, double p, double base) noexcept;

}  // namespace korv::ml
