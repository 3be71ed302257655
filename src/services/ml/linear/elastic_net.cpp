/*
 * Fits a linear model under a mixed L1 and L2 penalty by revising one weight at a time, sweeping
 * the columns until the largest change in a sweep drops below tol or max_iter sweeps are done. The
 * fit first builds a column-major copy of the data, standardised when there is an intercept, then
 * takes each weight's correlation either from precomputed column products or from a running
 * residual. Weights stay on the standardised scale until the last step, which converts them back
 * and derives the intercept. Prediction relies on the centre stored by the fit.
 */
#include "services/ml/linear/elastic_net.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/sync/parallel.hpp"
#include "services/common/moments.hpp"
#include "services/ml/linalg/centred.hpp"
#include "services/ml/linalg/chunks.hpp"
#include "services/ml/linalg/linalg.hpp"

namespace korv::ml {
namespace {

inline double dot4(const double* a, const double* b, std::uint64_t n) noexcept {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::uint64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

// Shrinks rho towards zero by l1 and returns exactly 0 inside [-l1, l1], which is what drops
// columns from the model. With l1 = 0.5, rho = 0.7 gives 0.2 and rho = -0.3 gives 0.
inline double soft(double rho, double l1) noexcept {
  if (rho > l1) return rho - l1;
  if (-l1 > rho) return rho + l1;
  return 0.0;
}

}  // namespace

// The Gram route costs p * p memory per chunk, hence the cap on p. At p = 200 it starts at n =
// 1000; a product that overflows saturates and still counts as large.
bool elastic_net_uses_gram(std::uint64_t n, std::uint64_t p) noexcept { return p <= 256 && sat_mul(n, p) >= 200000; }

FitStatus ElasticNet::fit(std::span<const double> x, std::uint64_t n, std::uint64_t p, std::span<const double> y) {
  if (y.size() < n) return FitStatus::too_few_targets;
  if (n == 0) return FitStatus::no_rows;
  // Dividing avoids overflow in n * p: 10 values at p = 3 hold 3 full rows, so n = 4 is refused.
  // Nothing in the record has been written yet.
  if (x.size() / std::max<std::uint64_t>(p, 1) < n && p > 0) return FitStatus::too_few_targets;
  const MatrixView xv{x.data(), n, p};
  const double inv_n = 1.0 / double(n);
  const double l1 = alpha * l1_ratio, l2 = (1 - l1_ratio) * alpha;
  std::vector<double> scale(p, 1.0);
  double ymean = 0;
  // Centred on two-part means and scaled by the columns' own deviations
  // (two passes; a constant column keeps scale 1 and comes out all zero), so
  // columns far from zero or in tiny units standardise to full precision.
  x_centre = fit_intercept ? column_centre(xv) : ColumnCentre{};
  if (fit_intercept) {
    double s = 0;
    for (std::uint64_t i = 0; i < n; ++i) s += y[i];
    ymean = s * inv_n;
    const Deviations dy = korv::deviations(y.data(), n, ymean);
    ymean = dy.mean(ymean, double(n));
  }
  // Column-major standardised copy; every entry is written below, so the
  // buffer starts unset (no serial first pass over many megabytes).
  const std::unique_ptr<double[]> zbuf(new double[n * p]);
  double* const z = zbuf.get();
  std::vector<double> sq(p);
  // Calls for different j may run concurrently, since each writes only its own column, scale[j]
  // and sq[j].
  auto prepare = [&](std::uint64_t j) {
    double* col = z + j * n;
    if (!fit_intercept) {
      for (std::uint64_t i = 0; i < n; ++i) col[i] = x[i * p + j];
    } else {
      // Two separate subtractions: adding residual to shift first could round the small part away.
      for (std::uint64_t i = 0; i < n; ++i) col[i] = (x[i * p + j] - x_centre.shift[j]) - x_centre.residual[j];
      const double sd = std::sqrt(korv::centred_sum_squares(col, n) * inv_n);
      scale[j] = sd > 0 ? sd : 1.0;
      const double inv = 1.0 / scale[j];
      for (std::uint64_t i = 0; i < n; ++i) col[i] *= inv;
    }
    // Taken after scaling, because the sweeps need the squared norm of the column as stored.
    sq[j] = dot4(col, col, n);
  };
  if (sat_mul(n, p) <= 99999)
    for (std::uint64_t j = 0; j < p; ++j) prepare(j);
  else
    par::parallel_for(std::uint64_t(0), p, prepare);
  std::vector<double> r(n);
  for (std::uint64_t i = 0; i < n; ++i) r[i] = y[i] - ymean;
  std::vector<double> w(p, 0.0);

  const bool gram = elastic_net_uses_gram(n, p);
  std::vector<double> g, c;
  if (gram) {
    g.assign(p * p, 0.0);
    c.assign(p, 0.0);
    const std::uint64_t chunk = std::min<std::uint64_t>(n, 4096);
    const std::size_t count = std::size_t((n + chunk - 1) / chunk);
    std::vector<std::vector<double>> pg(count), pc(count);
    for_each_chunk(n, chunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
      pg[k].assign(p * p, 0.0);
      pc[k].assign(p, 0.0);
      for (std::uint64_t j = 0; j < p; ++j) {
        const double* zj = z + j * n;
        // Only the upper triangle is summed; it is mirrored below because the sweep reads whole
        // rows of g.
        for (std::uint64_t l = j; l < p; ++l) pg[k][j * p + l] = dot4(zj + b, z + l * n + b, e - b);
        pc[k][j] = dot4(zj + b, r.data() + b, e - b);
      }
    });
    // Partial sums are added in chunk order, so rounding does not depend on which worker finished
    // first.
    for (std::size_t k = 0; k < count; ++k)
      for (std::uint64_t j = 0; j < p; ++j) {
        for (std::uint64_t l = j; l < p; ++l) g[j * p + l] += pg[k][j * p + l];
        c[j] += pc[k][j];
      }
    for (std::uint64_t j = 0; j < p; ++j)
      for (std::uint64_t l = j + 1; l < p; ++l) g[l * p + j] = g[j * p + l];
  }
  // Residual dot products and updates in fixed chunks from 50,000 rows.
  const bool par = n >= 50000;
  // Gives at most eight chunks: 50,000 rows make seven of up to 8192, and 80,000 make eight of
  // 10,000.
  const std::uint64_t rchunk = std::max<std::uint64_t>((n + 7) / 8, 8192);
  auto col_dot = [&](const double* zj) {
    if (!par) return dot4(zj, r.data(), n);
    std::vector<double> parts(std::size_t((n + rchunk - 1) / rchunk), 0.0);
    for_each_chunk(n, rchunk, [&](std::uint64_t k, std::uint64_t b, std::uint64_t e) {
      parts[k] = dot4(zj + b, r.data() + b, e - b);
    });
    double s = 0;
    for (double v : parts) s += v;
    return s;
  };
  auto update_r = [&](const double* zj, double change) {
    auto run = [&](std::uint64_t b, std::uint64_t e) {
      for (std::uint64_t i = b; i < e; ++i) r[i] -= change * zj[i];
    };
    if (!par) run(0, n);
    else for_each_chunk(n, rchunk, [&](std::uint64_t, std::uint64_t b, std::uint64_t e) { run(b, e); });
  };

  for (std::uint64_t s = 0; s < max_iter; ++s) {
    double biggest = 0;
    for (std::uint64_t j = 0; j < p; ++j) {
      const double d = gram ? g[j * p + j] : sq[j];
      // A column that is all zero after centring has nothing to fit; skipping it leaves its weight
      // at 0 and avoids a zero divisor when l2 is 0.
      if (d < 1e-15) continue;
      double rho;
      if (gram) {
        double acc = 0;
        // c[j] - acc equals column j times the current residual, so no residual is kept up to date
        // on this route. Adding d * w[j] puts back the column's own contribution.
        for (std::uint64_t k = 0; k < p; ++k) acc += g[j * p + k] * w[k];
        rho = (d * w[j] + (c[j] - acc)) * inv_n;
      } else {
        rho = (d * w[j] + col_dot(z + j * n)) * inv_n;
      }
      const double nw = soft(rho, l1) / (d * inv_n + l2);
      const double change = nw - w[j];
      if (std::fabs(change) > 1e-15) {
        w[j] = nw;
        // The residual must follow each accepted weight at once, as the next column's dot product
        // reads it. Changes too small to accept leave both w and r alone, so they stay in step.
        if (!gram) update_r(z + j * n, change);
        biggest = std::max(biggest, std::fabs(change));
      }
    }
    n_iter = s + 1;
    if (tol > biggest) break;
  }
  coef.assign(p, 0.0);
  if (fit_intercept) {
    // A weight on a column divided by scale[j] acts on raw units once divided by the same factor:
    // w = 3 at scale 2 becomes 1.5.
    for (std::uint64_t j = 0; j < p; ++j) coef[j] = w[j] / scale[j];
    y_mean = ymean;
    intercept = ymean - dot(coef, x_centre.means());
  } else {
    coef = w;
    intercept = 0;
  }
  return FitStatus::ok;
}

std::vector<double> ElasticNet::predict(MatrixView x) const {
  // After a fit with an intercept this path works from y_mean and the stored centre, not from
  // intercept. With no columns the code below returns the intercept for every row.
  if (x_centre.shift.size() == coef.size() && !coef.empty()) return predict_centred(x, coef, x_centre, y_mean);
  std::vector<double> out(x.rows);
  mat_vec(x, coef, out);
  for (double& v : out) v += intercept;
  return out;
}

}  // namespace korv::ml
