/*
 * Turns data rows into component scores and does row centring and sums of squares for fitting.
 * Both transforms settle the fitted width w and the component count k, then project, which takes
 * plain dot products for small work and one matrix product for large. PCA centres the rows before
 * projecting when its mean has the fitted width, and otherwise corrects the scores afterwards.
 * Nothing here changes the fitted fields, so a transform depends on the model as it stands at the
 * call.
 */
#include "services/ml/decomposition/decomposition.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sync/parallel.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

// Work is rows x common columns x k: 1000 rows, 20 columns and 10 components make 200000 and take
// the matrix product, 1000 x 19 x 10 does not.
constexpr std::uint64_t kKernelWork = 199999;

// Projection of rows onto k component rows of width w (the fitted width);
// a test matrix of another width is read over the common columns.
std::vector<double> project(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                            std::span<const double> comp, std::uint64_t k, std::uint64_t w) {
  // Counts whole rows held by the span: 10 values at 4 columns give 2 rows, whatever the caller
  // asked for. With no columns the row count stands and the scores are zeros.
  rows = cols == 0 ? rows : std::min<std::uint64_t>(rows, values.size() / cols);
  std::vector<double> out(rows * k, 0.0);
  if (rows == 0 || k == 0 || cols == 0) return out;
  const std::uint64_t common = std::min(cols, w);
  if (sat_mul(sat_mul(rows, common), k) > kKernelWork) {
    // The row step stays cols though just `common` columns are multiplied, so extra input columns
    // are stepped over. The components are read transposed: steps 1 and w make component j the
    // j-th column.
    kernel_multiply(StridedOperand{values.data(), rows, common, std::int64_t(cols), 1},
                    StridedOperand{comp.data(), common, k, 1, std::int64_t(w)}, out.data());
    return out;
  }
  for (std::uint64_t i = 0; i < rows; ++i)
    for (std::uint64_t j = 0; j < k; ++j) out[i * k + j] = dot(values.data() + i * cols, comp.data() + j * w, common);
  return out;
}

// Ranges of up to 16 rows are summed directly and longer ones split at the midpoint: 40 rows
// become 20 + 20, then four leaves of 10. An empty range gives 0.
double sum_sq_rows(const double* v, std::uint64_t b, std::uint64_t e, std::uint64_t len) {
  if (e - b <= 16) {
    double s = 0;
    for (std::uint64_t r = b; r < e; ++r) {
      double t = 0;
      for (std::uint64_t j = 0; j < len; ++j) t += v[r * len + j] * v[r * len + j];
      s += t;
    }
    return s;
  }
  const std::uint64_t m = b + (e - b) / 2;
  double lo = 0, hi = 0;
  // Both branches split at the same m and add lo + hi in the same order, so going parallel from
  // 1024 rows changes the timing and not the sum.
  if (e - b >= 1024) par::parallel_invoke([&] { lo = sum_sq_rows(v, b, m, len); }, [&] { hi = sum_sq_rows(v, m, e, len); });
  else {
    lo = sum_sq_rows(v, b, m, len);
    hi = sum_sq_rows(v, m, e, len);
  }
  return lo + hi;
}

}  // namespace

std::vector<double> PCA::transform(std::span<const double> values, std::uint64_t rows, std::uint64_t cols) const {
  const std::uint64_t w = n_features ? n_features : cols;
  // The smallest count that the fitted fields can serve: 12 component values at w = 4 hold 3 rows,
  // and with n_components = 2 the result has 2 columns. A zero width gives k = 0.
  const std::uint64_t k = std::min<std::uint64_t>({singular_values.size(), n_components, w ? components.size() / w : 0});
  if (mean.size() == w && w > 0 && cols > 0) {
    // Rows centred first, less the rounded mean and then its residual: the
    // projection of raw rows less that of the mean would cancel the digits of
    // data far from zero.
    rows = std::min<std::uint64_t>(rows, values.size() / cols);
    const std::uint64_t common = std::min(cols, w);
    std::vector<double> z(rows * cols);
    for (std::uint64_t i = 0; i < rows; ++i)
      for (std::uint64_t j = 0; j < cols; ++j) {
        const double v = values[i * cols + j];
        // Columns past the common width are copied raw, since project does not read them. A column
        // the input lacks adds nothing to the score, as if it lay at the mean.
        z[i * cols + j] = j < common ? (v - mean[j]) - (j < mean_residual.size() ? mean_residual[j] : 0.0) : v;
      }
    std::vector<double> out = project(z, rows, cols, components, k, w);
    if (whiten && !out.empty())
      for (std::uint64_t j = 0; j < k; ++j) {
        const double v = explained_variance.size() > j ? explained_variance[j] : 0.0;
        // Whitening divides by the standard deviation: a variance of 4 scales by 0.5. A missing,
        // tiny or NaN variance counts as 1e-15, which keeps the factor finite.
        const double s = 1.0 / std::sqrt(v > 1e-15 ? v : 1e-15);
        for (std::uint64_t i = 0; i < rows; ++i) out[i * k + j] *= s;
      }
    return out;
  }
  std::vector<double> out = project(values, rows, cols, components, k, w);
  // Must come before the division by k below, as k = 0 yields an empty result.
  if (out.empty()) return out;
  // project may have cut the row count to what the span holds, so it is read back from the result.
  rows = out.size() / k;
  std::vector<double> s(k, 1.0), mp(k, 0.0);
  for (std::uint64_t j = 0; j < k; ++j) {
    if (whiten) {
      const double v = explained_variance.size() > j ? explained_variance[j] : 0.0;
      s[j] = 1.0 / std::sqrt(v > 1e-15 ? v : 1e-15);
    }
    if (j < mean_projection.size()) mp[j] = mean_projection[j];
  }
  // The same measure as in project, on the same reduced row count, so it tells which route
  // produced the scores.
  const bool exact = sat_mul(sat_mul(rows, std::min(cols, w)), k) > kKernelWork;
  // Without whitening and with zero offsets, fix would compute (v - 0) * 1, so the pass over a
  // large result is skipped.
  if (exact && !whiten && std::all_of(mp.begin(), mp.end(), [](double v) { return v == 0.0; })) return out;
  auto fix = [&](std::uint64_t i) {
    for (std::uint64_t j = 0; j < k; ++j) out[i * k + j] = (out[i * k + j] - mp[j]) * s[j];
  };
  if (exact) par::parallel_for(std::uint64_t(0), rows, fix);
  else
    for (std::uint64_t i = 0; i < rows; ++i) fix(i);
  return out;
}

std::vector<double> TruncatedSVD::transform(std::span<const double> values, std::uint64_t rows,
                                            std::uint64_t cols) const {
  const std::uint64_t k0 = std::min<std::uint64_t>(singular_values.size(), n_components);
  // The width is derived, not stored: 8 component values with k0 = 2 give w = 4. Without
  // components to count, the input's own width stands in.
  const std::uint64_t w = k0 ? components.size() / k0 : cols;
  const std::uint64_t k = w ? std::min<std::uint64_t>(k0, components.size() / w) : 0;
  // Keeps the row count for input without columns, and guards the division by cols that follows.
  if (cols == 0) return std::vector<double>(rows * k0, 0.0);
  // Column order from 0, left to right.
  rows = std::min<std::uint64_t>(rows, values.size() / cols);
  const std::uint64_t common = std::min(cols, w);
  if (sat_mul(sat_mul(rows, k), common) > kKernelWork) return project(values, rows, cols, components, k, w);
  std::vector<double> out(rows * k, 0.0);
  for (std::uint64_t i = 0; i < rows; ++i)
    for (std::uint64_t j = 0; j < k; ++j) {
      double acc = 0;
      for (std::uint64_t l = 0; l < common; ++l) acc += values[i * cols + l] * components[j * w + l];
      out[i * k + j] = acc;
    }
  return out;
}

// Needs cols means and room for rows x cols results. Each row writes its own part of out, so rows
// can run in any order.
void center_rows_par(std::span<const double> values, std::uint64_t rows, std::uint64_t cols,
                     std::span<const double> mean, std::span<double> out) {
  auto one = [&](std::uint64_t i) {
    for (std::uint64_t j = 0; j < cols; ++j) out[i * cols + j] = values[i * cols + j] - mean[j];
  };
  if (sat_mul(rows, cols) >= 100000) par::parallel_for(std::uint64_t(0), rows, one);
  else
    for (std::uint64_t i = 0; i < rows; ++i) one(i);
}

// Squares the values as given, with no mean taken off. A trailing partial row is left out: 10
// values with row_len 4 sum the first 8.
double pca_total_sum_of_squares_par(std::span<const double> values, std::uint64_t row_len) {
  if (row_len == 0) return 0.0;
  return sum_sq_rows(values.data(), 0, values.size() / row_len, row_len);
}

double svd_total_sum_of_squares_par(std::span<const double> values, std::uint64_t row_len) {
  return pca_total_sum_of_squares_par(values, row_len);
}

}  // namespace korv::ml
