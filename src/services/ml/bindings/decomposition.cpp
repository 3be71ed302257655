// PCA and truncated SVD: fit on the training rows, project the test rows
// (or the training rows when there are none) on the components.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "services/registry/call_registry.hpp"
#include "services/ml/bindings/helpers.hpp"
#include "services/ml/decomposition/decomposition.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

// Indices by eigenvalue, largest first; equal values (and NaN) keep index order.
std::vector<std::uint64_t> by_eigenvalue(const std::vector<double>& ev) {
  std::vector<std::uint64_t> idx(ev.size());
  std::iota(idx.begin(), idx.end(), 0);
  // Values 1, 5, 3 give the order 1, 2, 0.
  std::stable_sort(idx.begin(), idx.end(), [&](std::uint64_t a, std::uint64_t b) { return ev[a] > ev[b]; });
  return idx;
}

// Eigenvectors are the columns of e.vectors; here each becomes a row of comp, so component i
// starts at i * cols. k must not exceed the length of order.
void take_columns(const EigenResult& e, const std::vector<std::uint64_t>& order, std::uint64_t k, std::uint64_t cols,
                  std::vector<double>& comp) {
  comp.assign(k * cols, 0.0);
  for (std::uint64_t i = 0; i < k; ++i)
    for (std::uint64_t r = 0; r < cols; ++r) comp[i * cols + r] = e.vectors.at(r, order[i]);
}

// A view into the MlInput, not a copy, so the input must outlive it.
struct Projected {
  std::span<const double> values;
  std::uint64_t rows;
};
Projected target_rows(const MlInput& in) {
  if (in.n_test > 0) return {in.test, in.n_test};
  return {in.train, in.n_train};
}

// Works on the matrix of column products instead of the data: its eigenvectors are the right
// singular vectors, and its eigenvalues are the squared singular values. The columns are not
// centred, which is the difference from ml_pca.
void ml_truncated_svd(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  const std::uint64_t rows = in.n_train, cols = in.cols;
  TruncatedSVD m;
  m.n_components = opt_count(in.request, "n_components", std::min<std::uint64_t>(cols, 2));
  // No more components than rows or columns can carry, whatever was asked for.
  const std::uint64_t k = std::min({m.n_components, rows, cols});
  std::vector<double> g(cols * cols);
  gram_matrix(in.train_view(), g);
  const EigenResult e = jacobi_eigen_symmetric(g, cols);
  const auto order = by_eigenvalue(e.values);
  take_columns(e, order, k, cols, m.components);
  m.singular_values.resize(k);
  for (std::uint64_t i = 0; i < k; ++i) {
    const double l = e.values[order[i]];
    // Rounding can leave an eigenvalue slightly below zero, whose root would be NaN.
    m.singular_values[i] = l > 0 ? std::sqrt(l) : 0.0;
  }
  const Projected t = target_rows(in);
  const auto p = m.transform(t.values, t.rows, cols);
  const std::uint64_t kk = std::min<std::uint64_t>(m.singular_values.size(), m.n_components);
  out += "{\"components\":";
  matrix_to_rows(out, p, t.rows, kk);
  out += '}';
}

// Normal pairs from the chained generator; an odd count ends with u - 0.5.
std::vector<double> gaussian_sketch(std::uint64_t count) {
  // The constant seed makes the sketch, and with it the answer to a given request, repeatable.
  SplitMix64 g(0x9E3779B97F4A7C15ULL);
  // The top 53 bits, scaled to [0, 1).
  auto uniform = [&] { return double(g.next() >> 11) * 0x1p-53; };
  std::vector<double> o(count);
  std::uint64_t i = 0;
  for (; i + 1 < count; i += 2) {
    const double u1 = uniform(), u2 = uniform();
    // The Box-Muller transform: two uniform numbers give two independent normal ones. u1 can be 0,
    // whose logarithm is infinite, hence the floor.
    const double r = std::sqrt(-2 * std::log(std::max(u1, 1e-300))), th = 6.283185307179586 * u2;
    o[i] = r * std::cos(th);
    o[i + 1] = r * std::sin(th);
  }
  if (i < count) o[i] = uniform() - 0.5;
  return o;
}

// Keeps only the orthonormal factor, whose columns span the same space as those of a.
Matrix orthonormal(MatrixView a) { return qr_gram_schmidt(a).q; }

// Picks one of three routes by shape. For k = 2, 2000 x 300 takes the random sketch, 2000 x 50 the
// covariance matrix, and 100 x 50 a direct decomposition of the centred rows. Each one fills
// components, singular values and variances, so the projection at the end is shared.
void ml_pca(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  const std::uint64_t rows = in.n_train, cols = in.cols;
  const MatrixView x = in.train_view();
  PCA m;
  m.n_components = opt_count(in.request, "n_components", std::min<std::uint64_t>(cols, 2));
  m.n_features = cols;
  const std::uint64_t k = std::min({m.n_components, rows, cols});
  // Rows minus one, the divisor of the sample variance, but at least 1, so that a single row does
  // not divide by zero.
  const double a = double(std::max<std::uint64_t>(rows, 2) - 1);
  m.mean = rows ? column_means(x) : std::vector<double>(cols, 0.0);
  m.explained_variance.assign(k, 0.0);
  m.explained_variance_ratio.assign(k, 0.0);
  m.singular_values.assign(k, 0.0);
  if (k > 0) {
    if (rows >= 4 * cols && cols >= 200 && 3 * k < cols) {
      std::vector<double> z(rows * cols);
      if (rows * cols > 99999) center_rows_par(in.train, rows, cols, m.mean, z);
      else
        for (std::uint64_t i = 0; i < rows; ++i)
          for (std::uint64_t j = 0; j < cols; ++j) z[i * cols + j] = in.train[i * cols + j] - m.mean[j];
      const MatrixView zv{z.data(), rows, cols};
      // Up to 10 columns beyond k make the sketch more accurate: k = 2 with 300 columns gives 12.
      // k is at most cols, so the subtraction cannot wrap.
      const std::uint64_t l = std::min({cols, rows, k + std::min<std::uint64_t>(cols - k, 10)});
      // 2000 rows by 300 columns is below ten to one and gets 6 rounds; taller data gets 4.
      const int q = rows < 10 * cols ? 6 : 4;
      const std::vector<double> omega = gaussian_sketch(cols * l);
      Matrix y(rows, l);
      mat_mul(zv, MatrixView{omega.data(), cols, l}, y.data);
      Matrix w(cols, l);
      // Each round multiplies by the data and its transpose, which strengthens the leading
      // directions. Without making the columns orthonormal in between, they would all drift
      // towards the strongest one and lose the others to rounding.
      for (int it = 0; it < q; ++it) {
        const Matrix qy = orthonormal(y.view());
        mat_t_mul(zv, qy.view(), w.data);
        const Matrix q2 = orthonormal(w.view());
        mat_mul(zv, q2.view(), y.data);
      }
      const Matrix qy = orthonormal(y.view());
      // Only l rows high, so the decomposition runs on a small matrix, while its right singular
      // vectors still have the full column count.
      Matrix b(l, cols);
      mat_t_mul(qy.view(), zv, b.data);
      const SvdResult s = power_iteration_svd(b.view(), k);
      m.components = s.v.data;
      m.singular_values = s.s;
      // Summed over all the centred data, not over the k components kept, so the ratios are shares
      // of the whole variance.
      double total = 0;
      if (rows * cols < 200000)
        for (double v : z) total += v * v;
      else
        total = pca_total_sum_of_squares_par(z, cols);
      for (std::uint64_t i = 0; i < k; ++i) {
        m.explained_variance[i] = m.singular_values[i] * m.singular_values[i] / a;
        // The floor keeps constant data, with a total of 0, from giving 0 / 0.
        m.explained_variance_ratio[i] = m.explained_variance[i] / std::max(total / a, 1e-15);
      }
    } else if (rows >= 4 * cols) {
      std::vector<double> g(cols * cols);
      gram_matrix(x, g);
      const double inv_a = 1.0 / a;
      // Turns the column products into the covariance without a centred copy. A column 4, 0, 0, 0
      // has product 16 and mean 1: (16 - 4 * 1 * 1) / 3 = 4.
      for (std::uint64_t i = 0; i < cols; ++i)
        for (std::uint64_t j = 0; j < cols; ++j)
          g[i * cols + j] = (g[i * cols + j] - (m.mean[i] * double(rows)) * m.mean[j]) * inv_a;
      // The sum of the diagonal is the total variance, the same as the sum of all eigenvalues.
      double trace = 0;
      for (std::uint64_t i = 0; i < cols; ++i) trace += g[i * cols + i];
      const EigenResult e = jacobi_eigen_symmetric(g, cols);
      const auto order = by_eigenvalue(e.values);
      take_columns(e, order, k, cols, m.components);
      for (std::uint64_t i = 0; i < k; ++i) {
        // A covariance matrix has no negative eigenvalues except through rounding, so those count
        // as 0.
        const double ev = std::max(e.values[order[i]], 0.0);
        m.explained_variance[i] = ev;
        // Undoes the division by a, so singular values match the scale of the other two routes.
        m.singular_values[i] = std::sqrt(ev * a);
        m.explained_variance_ratio[i] = ev / std::max(trace, 1e-15);
      }
    } else {
      // With few rows per column, the centred data is decomposed as it is, without a product
      // matrix.
      std::vector<double> z(rows * cols);
      for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < cols; ++j) z[i * cols + j] = in.train[i * cols + j] - m.mean[j];
      const SvdResult s = power_iteration_svd(MatrixView{z.data(), rows, cols}, k);
      m.components = s.v.data;
      m.singular_values = s.s;
      double total = 0;
      for (double v : z) total += v * v;
      for (std::uint64_t i = 0; i < k; ++i) {
        m.explained_variance[i] = m.singular_values[i] * m.singular_values[i] / a;
        m.explained_variance_ratio[i] = m.explained_variance[i] / std::max(total / a, 1e-15);
      }
    }
  }
  // The mean's coordinate on each component. It needs the finished components and is set before
  // transform, which is handed the rows uncentred.
  m.mean_projection.assign(k, 0.0);
  for (std::uint64_t j = 0; j < k; ++j) m.mean_projection[j] = dot(m.components.data() + j * cols, m.mean.data(), cols);
  const Projected t = target_rows(in);
  const auto p = m.transform(t.values, t.rows, cols);
  out += "{\"components\":";
  matrix_to_rows(out, p, t.rows, k);
  out += ",\"explained_variance_ratio\":";
  put_f64_array(out, m.explained_variance_ratio);
  out += '}';
}

}  // namespace
}  // namespace korv::ml

KORV_REGISTER_ML(ml_truncated_svd, korv::ml::ml_truncated_svd)
KORV_REGISTER_ML(ml_pca, korv::ml::ml_pca)
