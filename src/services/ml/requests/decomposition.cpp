// PCA and truncated SVD: fit on the training rows, project the test rows
// (or the training rows when there are none) on the components.
#include <algorithm>
#include <cmath>

#include "platform/sync/parallel.hpp"
#include "platform/text/numtext.hpp"
#include "services/registry/call_registry.hpp"
#include "services/ml/requests/helpers.hpp"
#include "services/ml/decomposition/decomposition.hpp"
#include "services/ml/linalg/centred.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

struct Projected {
  std::span<const double> values;
  std::uint64_t rows;
};
// "n_components 5 is above the 2 columns: ...": more components than the
// rows or columns span, which the peers refuse.
std::string components_error(std::uint64_t asked, std::uint64_t most, std::string_view of) {
  std::string e = "n_components ";
  text::append_uint(e, asked);
  e += " is above the ";
  text::append_uint(e, most);
  e += ' ';
  e += of;
  e += ": the rows span no more components than that";
  return e;
}

Projected target_rows(const MlInput& in) {
  if (in.n_test > 0) return {in.test, in.n_test};
  return {in.train, in.n_train};
}

void ml_truncated_svd(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  const std::uint64_t rows = in.n_train, cols = in.cols;
  TruncatedSVD m;
  m.n_components = opt_count(in.request, "n_components", std::min<std::uint64_t>(cols, 2), 1);
  // The peer's randomized solver takes as many components as columns, also
  // past the rows (the components past the rank are 0 there, left out here).
  if (m.n_components > cols) return put_error(out, components_error(m.n_components, cols, "columns"));
  const std::uint64_t k = std::min({m.n_components, rows, cols});
  // From the SVD of the rows' QR triangle, not the eigenvectors of XᵀX: rows
  // far from zero put nearly all their weight on one component, and the
  // squares of the others would be lost beside its square.
  const RightSingular sv = right_singular(in.train_view(), {}, false);
  m.components.assign(sv.v.data.begin(), sv.v.data.begin() + std::ptrdiff_t(k * cols));
  m.singular_values.assign(sv.s.begin(), sv.s.begin() + std::ptrdiff_t(k));
  const Projected t = target_rows(in);
  const auto p = m.transform(t.values, t.rows, cols);
  const std::uint64_t kk = std::min<std::uint64_t>(m.singular_values.size(), m.n_components);
  out += "{\"components\":";
  matrix_to_rows(out, p, t.rows, kk);
  out += '}';
}

// Normal pairs from the chained generator; an odd count ends with u - 0.5.
std::vector<double> gaussian_sketch(std::uint64_t count) {
  SplitMix64 g(0x9E3779B97F4A7C15ULL);
  auto uniform = [&] { return double(g.next() >> 11) * 0x1p-53; };
  std::vector<double> o(count);
  std::uint64_t i = 0;
  for (; i + 1 < count; i += 2) {
    const double u1 = uniform(), u2 = uniform();
    const double r = std::sqrt(-2 * std::log(std::max(u1, 1e-300))), th = 6.283185307179586 * u2;
    o[i] = r * std::cos(th);
    o[i + 1] = r * std::sin(th);
  }
  if (i < count) o[i] = uniform() - 0.5;
  return o;
}

Matrix orthonormal(MatrixView a) { return qr_gram_schmidt(a).q; }

void ml_pca(std::string_view json, std::string& out) {
  MlInput in = ml_input_matrices(json);
  if (!in.error.empty()) return put_error(out, in.error);
  const std::uint64_t rows = in.n_train, cols = in.cols;
  const MatrixView x = in.train_view();
  PCA m;
  m.n_components = opt_count(in.request, "n_components", std::min<std::uint64_t>(cols, 2));
  if (m.n_components > std::min(rows, cols))
    return put_error(out, components_error(m.n_components, std::min(rows, cols),
                                           rows < cols ? "training rows" : "columns"));
  m.n_features = cols;
  const std::uint64_t k = std::min({m.n_components, rows, cols});
  const double a = double(std::max<std::uint64_t>(rows, 2) - 1);
  if (rows) {
    ColumnCentre centre = column_centre(x);
    m.mean = std::move(centre.shift);
    m.mean_residual = std::move(centre.residual);
  } else {
    m.mean.assign(cols, 0.0);
  }
  // The rows less the mean, exactly: less the rounded mean, then the residual.
  auto centred_rows = [&](std::vector<double>& z) {
    auto one = [&](std::uint64_t i) {
      for (std::uint64_t j = 0; j < cols; ++j) z[i * cols + j] = (in.train[i * cols + j] - m.mean[j]) - m.mean_residual[j];
    };
    if (rows * cols > 99999) par::parallel_for(std::uint64_t(0), rows, one);
    else
      for (std::uint64_t i = 0; i < rows; ++i) one(i);
  };
  // A share of a total that is 0 (every row alike) is 0.
  auto share = [](double part, double total) { return total > 0 ? part / total : 0.0; };
  m.explained_variance.assign(k, 0.0);
  m.explained_variance_ratio.assign(k, 0.0);
  m.singular_values.assign(k, 0.0);
  if (k > 0) {
    if (rows >= 4 * cols && cols >= 200 && 3 * k < cols) {
      std::vector<double> z(rows * cols);
      centred_rows(z);
      const MatrixView zv{z.data(), rows, cols};
      const std::uint64_t l = std::min({cols, rows, k + std::min<std::uint64_t>(cols - k, 10)});
      const int q = rows < 10 * cols ? 6 : 4;
      const std::vector<double> omega = gaussian_sketch(cols * l);
      Matrix y(rows, l);
      mat_mul(zv, MatrixView{omega.data(), cols, l}, y.data);
      Matrix w(cols, l);
      for (int it = 0; it < q; ++it) {
        const Matrix qy = orthonormal(y.view());
        mat_t_mul(zv, qy.view(), w.data);
        const Matrix q2 = orthonormal(w.view());
        mat_mul(zv, q2.view(), y.data);
      }
      const Matrix qy = orthonormal(y.view());
      Matrix b(l, cols);
      mat_t_mul(qy.view(), zv, b.data);
      const SvdResult s = power_iteration_svd(b.view(), k);
      m.components = s.v.data;
      m.singular_values = s.s;
      double total = 0;
      if (rows * cols < 200000)
        for (double v : z) total += v * v;
      else
        total = pca_total_sum_of_squares_par(z, cols);
      for (std::uint64_t i = 0; i < k; ++i) {
        m.explained_variance[i] = m.singular_values[i] * m.singular_values[i] / a;
        m.explained_variance_ratio[i] = share(m.explained_variance[i], total / a);
      }
    } else if (rows >= 4 * cols) {
      // The SVD of the centred rows' QR triangle (the rows less the rounded
      // mean, the residual taken out by the factorisation itself): neither
      // XᵀX − n·m·mᵀ nor squared singular values lose the small components.
      const RightSingular sv = right_singular(x, m.mean, true);
      double total = 0;
      for (double v : sv.s) total += v * v;
      m.components.assign(sv.v.data.begin(), sv.v.data.begin() + std::ptrdiff_t(k * cols));
      for (std::uint64_t i = 0; i < k; ++i) {
        m.singular_values[i] = sv.s[i];
        m.explained_variance[i] = sv.s[i] * sv.s[i] / a;
        m.explained_variance_ratio[i] = share(sv.s[i] * sv.s[i], total);
      }
    } else {
      std::vector<double> z(rows * cols);
      centred_rows(z);
      const SvdResult s = power_iteration_svd(MatrixView{z.data(), rows, cols}, k);
      m.components = s.v.data;
      m.singular_values = s.s;
      double total = 0;
      for (double v : z) total += v * v;
      for (std::uint64_t i = 0; i < k; ++i) {
        m.explained_variance[i] = m.singular_values[i] * m.singular_values[i] / a;
        m.explained_variance_ratio[i] = share(m.explained_variance[i], total / a);
      }
    }
  }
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

KORV_REGISTER_ML_CALL(ml_truncated_svd, korv::ml::ml_truncated_svd)
KORV_REGISTER_ML_CALL(ml_pca, korv::ml::ml_pca)
