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

}  // namespace korv::ml
